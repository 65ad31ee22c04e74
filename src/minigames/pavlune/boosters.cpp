#include <map>

#include "engine/async/tween.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/scene.h"
#include "engine/scene/templates.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/slot_bar.h"

// The play engine's boosters: magnet, undo, compass and freeze during a level, lightning and extra time at its start.
namespace zembrel::pavlune {
namespace {

constexpr float kMagnetCooldown = 1.2f;
constexpr int kBarSlots = 7;
constexpr int kMagnetPullMs = 100;
constexpr int kCompassItems = 3;
constexpr Vec3 kNeedleOffset{0, -1, -10};
constexpr float kNeedleBob = -0.5f;
constexpr float kNeedleBobSeconds = 0.3f;
constexpr int kLightningStrikeMs = 200;
constexpr float kSparkRise = 0.1f;
constexpr float kSparkSeconds = 1;

bool IsPresent(const Ref<ClickableItem_Pavlune>& item) { return item && !item->isGone; }

// Still on the map, where the player or a booster may take it.
bool IsOnMap(const Ref<ClickableItem_Pavlune>& item) { return IsPresent(item) && item->clickable && !item->isOnBar; }

}  // namespace

void GamePlay_Pavlune::Magnet() {
  if (_remainSkillCD > 0 || goalItemDic.IsEmpty()) return;
  minigames::IncDataAsync(PlayerDB_Pavlune::magnetInv(), -1);
  PlaySfx("Magnet");
  _remainSkillCD = kMagnetCooldown;

  IGamePanel* panel = GamePanel();
  const auto onBar =
      panel && panel->Containers() ? panel->Containers()->GetItemList() : std::vector<Ref<ClickableItem_Pavlune>>();
  std::vector<std::pair<std::string, int>> counts;
  for (const auto& item : onBar) {
    const auto found = std::ranges::find_if(counts, [&](const auto& entry) { return entry.first == item->id; });
    if (found == counts.end()) {
      counts.emplace_back(item->id, 1);
    } else {
      ++found->second;
    }
  }
  std::string bestGoal;
  int bestGoalCount = 0;
  std::string bestBoard;
  int bestBoardCount = 0;
  for (const auto& [id, count] : counts) {
    if (goalItemDic.Has(id)) {
      if (count > bestGoalCount) std::tie(bestGoal, bestGoalCount) = std::tie(id, count);
    } else if (boardItemDic.Has(id) && count > bestBoardCount) {
      std::tie(bestBoard, bestBoardCount) = std::tie(id, count);
    }
  }
  const int vacant = kBarSlots - static_cast<int>(onBar.size());
  auto& random = Shared<Random>();
  if (vacant == 1) {
    if (static_cast<int>(counts.size()) == kBarSlots - 1) return;
    if (bestGoalCount == 2) {
      PickTargetItem(bestGoal, 1).Forget();
      return;
    }
    std::vector<std::string> pairs;
    for (const auto& [id, count] : counts) {
      if (count == 2) pairs.push_back(id);
    }
    if (!pairs.empty()) PickBoardItem(random.Pick(pairs), 1).Forget();
  } else if (vacant == 2) {
    if (bestGoalCount > 0) {
      PickTargetItem(bestGoal, 3 - bestGoalCount).Forget();
    } else if (bestBoardCount > 0) {
      PickBoardItem(bestBoard, 3 - bestBoardCount).Forget();
    }
  } else if (vacant >= 3) {
    if (bestGoalCount > 0) {
      PickTargetItem(bestGoal, 3 - bestGoalCount).Forget();
    } else {
      PickTargetItem(random.Pick(goalItemDic.Lists()).first, 3).Forget();
    }
  }
}

Task<> GamePlay_Pavlune::PickTargetItem(std::string key, int count) {
  std::vector<Ref<ClickableItem_Pavlune>> items;
  if (auto* list = goalItemDic.Find(key)) {
    for (const auto& item : *list) {
      if (static_cast<int>(items.size()) < count && IsOnMap(item)) items.push_back(item);
    }
  }
  co_await PickItems(std::move(items));
}

Task<> GamePlay_Pavlune::PickBoardItem(std::string key, int count) {
  std::vector<Ref<ClickableItem_Pavlune>> items;
  if (auto* list = boardItemDic.Find(key)) {
    for (const auto& item : *list) {
      if (static_cast<int>(items.size()) < count && IsOnMap(item)) items.push_back(item);
    }
  }
  co_await PickItems(std::move(items));
}

Task<> GamePlay_Pavlune::PickItems(std::vector<Ref<ClickableItem_Pavlune>> items) {
  for (const auto& item : items) {
    // A strike of the lightning may have taken it since.
    if (IsOnMap(item)) OnItemClicked(item);
    co_await DelayMs(kMagnetPullMs);
  }
}

void GamePlay_Pavlune::DropAbsentFromUndoTop() {
  while (!undoStack.empty() && !IsPresent(undoStack.back())) undoStack.pop_back();
}

void GamePlay_Pavlune::Undo() {
  if (_remainSkillCD > 0) return;
  DropAbsentFromUndoTop();
  if (undoStack.empty()) return;
  minigames::IncDataAsync(PlayerDB_Pavlune::undoInv(), -1);
  const Ref<ClickableItem_Pavlune> item = undoStack.back();
  undoStack.pop_back();
  if (IGamePanel* panel = GamePanel(); panel && panel->Containers()) panel->Containers()->OnUndo(item);
  if (auto* goals = goalItemDic.Find(item->id)) {
    goals->push_back(item);
    if (IGoalsBar* goalsBarLink = GoalsBar()) goalsBarLink->OnGoalItemUndo(item->id);
  } else if (auto* boards = boardItemDic.Find(item->id)) {
    boards->push_back(item);
  }
}

void GamePlay_Pavlune::Compass() {
  if (_remainSkillCD > 0 || _isCompassing) return;
  minigames::IncDataAsync(PlayerDB_Pavlune::compassInv(), -1);
  LogInfo("Compass!");
  compassQueue.clear();
  for (const auto& [id, items] : goalItemDic.Lists()) {
    int queuedOfId = 0;
    for (const auto& item : items) {
      if (static_cast<int>(compassQueue.size()) >= kCompassItems || queuedOfId >= kCompassItems) break;
      if (!IsOnMap(item)) continue;
      compassQueue.push_back(item);
      ++queuedOfId;
    }
    if (static_cast<int>(compassQueue.size()) >= kCompassItems) break;
  }
  OnCompassItemClicked();
}

void GamePlay_Pavlune::OnCompassItemClicked() {
  // Items that were picked or struck while they waited in the queue are passed over.
  while (!compassQueue.empty() && !IsOnMap(compassQueue.front())) compassQueue.pop_front();
  if (compassQueue.empty()) {
    ParkNeedle();
    return;
  }
  const Ref<ClickableItem_Pavlune> next = compassQueue.front();
  compassQueue.pop_front();
  PointNeedleAt(*next);
}

void GamePlay_Pavlune::PointNeedleAt(ClickableItem_Pavlune& item) {
  item.isUnderCompass = true;
  compassTarget = &item;
  _isCompassing = true;
  if (!compassNeedle) return;
  KillTweens(compassNeedle);
  compassNeedle->SetActive(true);
  compassNeedle->SetWorldPosition(item.GetObject().WorldPosition() + kNeedleOffset);
  compassNeedle->SetParent(item.GetObject(), KeepPose::World);
  TweenY(compassNeedle, Space::Local, kNeedleBob, kNeedleBobSeconds)
      .SetEase(Ease::InOutSine)
      .SetLoops(kLoopForever, LoopType::Yoyo);
}

void GamePlay_Pavlune::ParkNeedle() {
  if (compassTarget) compassTarget->isUnderCompass = false;
  compassTarget = nullptr;
  _isCompassing = false;
  if (!compassNeedle) return;
  KillTweens(compassNeedle);
  compassNeedle->SetParent(GetObject(), KeepPose::World);
  compassNeedle->SetActive(false);
}

void GamePlay_Pavlune::ClearCompass() {
  ParkNeedle();
  compassQueue.clear();
}

void GamePlay_Pavlune::Freeze() {
  if (_remainSkillCD > 0 || _isFreezing) return;
  minigames::IncDataAsync(PlayerDB_Pavlune::freezeTimeInv(), -1);
  PlaySfx("Freeze");
  _isFreezing = true;
  _freezeCountdown = kFreezeSeconds;
}

Task<> GamePlay_Pavlune::Lightning(int groupCount) {
  const bool onBoard = !boardItemDic.IsEmpty();
  if (!onBoard && goalItemDic.IsEmpty()) co_return;
  const CancellationToken token = _cts ? _cts->Token() : CancellationToken();
  auto& random = Shared<Random>();
  for (int group = 0; group < groupCount; ++group) {
    ItemRegistry& source = onBoard ? boardItemDic : goalItemDic;
    std::map<int, std::vector<std::string>> classes;
    for (const auto& [id, items] : source.Lists()) {
      const int count = static_cast<int>(std::ranges::count_if(items, IsOnMap));
      if (count > 0) classes[std::min(count, 3)].push_back(id);
    }
    if (classes.empty()) co_return;
    const auto& [strikes, ids] = *classes.rbegin();
    const std::string id = random.Pick(ids);
    for (int strike = 0; strike < strikes; ++strike) {
      if (token.IsCancelled()) co_return;
      // The list is read again before each strike: the player may have taken an item meanwhile.
      auto* items = source.Find(id);
      if (!items) break;
      const auto target = std::ranges::find_if(*items, IsOnMap);
      if (target == items->end()) break;
      LightningCertainItem(*target);
      co_await DelayMs(kLightningStrikeMs, token);
    }
  }
}

void GamePlay_Pavlune::LightningCertainItem(Ref<ClickableItem_Pavlune> clickableItem) {
  if (!IsPresent(clickableItem)) return;
  const std::string id = clickableItem->id;
  if (!boardItemDic.Remove(id, *clickableItem, false) && goalItemDic.Remove(id, *clickableItem, false)) {
    // A struck goal item counts as collected, as a picked one does.
    if (IGoalsBar* goals = GoalsBar()) goals->OnGoalItemClicked(id);
    goalItemDic.DropIfEmpty(id);
    if (goalItemDic.IsEmpty()) Victory();
  }
  if (clickableItem->isUnderCompass) {
    clickableItem->isUnderCompass = false;
    OnCompassItemClicked();
  }
  clickableItem->isGone = true;
  const Vec3 where = clickableItem->GetObject().WorldPosition() + Vec3(0, kSparkRise, 0);
  if (_templateCenter) {
    const auto& effects = _templateCenter->GetVFXTemplateDic();
    if (const auto spark = effects.find("ThunderSpark"); spark != effects.end()) {
      const Ref<Object> effect = Instantiate(spark->second, levelContainer, "pavlune");
      effect->SetWorldPosition(where);
      effect->DestroyAfter(kSparkSeconds);
    }
  }
  const float r = Shared<Random>().Value();
  PlaySfx(r > 0.67f ? "LightningDestroy1" : r > 0.33f ? "LightningDestroy2" : "LightningDestroy3");
  clickableItem->GetObject().Destroy();
}

}  // namespace zembrel::pavlune
