// The boosters of the play field: magnet, undo, shuffle, freeze, lightning and extra time.

#include <algorithm>
#include <map>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/hud.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/timer.h"
#include "minigames/kit/remote_writes.h"
#include "shell/audio/audio_manager.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kFreezeSeconds = 10;
constexpr int kPullGapMs = 200;

void Play(const std::string& clip) {
  if (auto* audio = Service<shell::IAudioManager>()) audio->PlaySfx(clip);
}

Random& Draws() { return Shared<Random>(); }

void Spend(DbRef stock) { IncDataWithLvAsync(std::move(stock), -1); }

void SortByHeight(std::vector<Ref<ClickableInGameItem>>& items) {
  std::erase_if(items, [](const Ref<ClickableInGameItem>& item) { return !item; });
  std::ranges::stable_sort(items, {}, [](const Ref<ClickableInGameItem>& item) { return item->Height(); });
}

}  // namespace

void Droviq_GamePlayerManager::OnMagnetActivate() {
  if (_remainSkillCD > 0 || goalCount.goals.empty()) return;
  Play("Magnet");
  _remainSkillCD = kSkillCooldown;
  GamePlayItemContainers* bar = Containers();
  if (!bar) return;
  const std::vector<Ref<ClickableInGameItem>> held = bar->GetItemList();
  const int free = kSlots - static_cast<int>(held.size());
  std::vector<std::pair<std::string, int>> typeDic;
  for (const Ref<ClickableInGameItem>& item : held) {
    const auto found = std::ranges::find(typeDic, item->id, &std::pair<std::string, int>::first);
    if (found == typeDic.end()) {
      typeDic.emplace_back(item->id, 1);
    } else {
      ++found->second;
    }
  }
  std::string maxGoalKey, maxBoardKey;
  int maxGoalItemCount = 0, maxBoardItemCount = 0;
  for (const auto& [id, count] : typeDic) {
    if (goalCount.goals.contains(id) && count > maxGoalItemCount) {
      maxGoalKey = id;
      maxGoalItemCount = count;
    } else if (!goalCount.goals.contains(id) && goalCount.board.contains(id) && count > maxBoardItemCount) {
      maxBoardKey = id;
      maxBoardItemCount = count;
    }
  }
  const auto idsIn = [&](const std::map<std::string, int>& counts, int count) {
    std::vector<std::string> ids;
    for (const auto& [id, n] : typeDic) {
      if (counts.contains(id) && (count == 0 || n == count)) ids.push_back(id);
    }
    return ids;
  };
  std::string pull;
  int n = 0;
  const auto pullOf = [&](const std::map<std::string, int>& counts, const std::string& maxKey, int maxCount) {
    if (maxCount == 1) {
      pull = Draws().Pick(idsIn(counts, 1));
      n = 2;
    } else if (maxCount == 2) {
      pull = maxKey;
      n = 1;
    }
  };
  if (free == 1) {
    if (static_cast<int>(typeDic.size()) == 6) return;
    if (maxGoalItemCount == 2) {
      pullOf(goalCount.goals, maxGoalKey, 2);
    } else {
      std::vector<std::string> pairs;
      for (const auto& [id, count] : typeDic) {
        if (count == 2) pairs.push_back(id);
      }
      if (pairs.empty()) return;
      pull = Draws().Pick(pairs);
      n = 1;
    }
  } else if (free == 2) {
    if (maxGoalItemCount > 0) {
      pullOf(goalCount.goals, maxGoalKey, maxGoalItemCount);
    } else if (maxBoardItemCount > 0) {
      pullOf(goalCount.board, maxBoardKey, maxBoardItemCount);
    } else {
      return;
    }
  } else if (free >= 3) {
    if (maxGoalItemCount > 0) {
      pullOf(goalCount.goals, maxGoalKey, maxGoalItemCount);
    } else {
      std::vector<std::string> goals;
      for (const auto& [id, count] : goalCount.goals) goals.push_back(id);
      pull = Draws().Pick(goals);
      n = 3;
    }
  }
  if (pull.empty() || n == 0) return;
  Spend(PlayerDB_Droviq::magnetInv());
  std::vector<Ref<ClickableInGameItem>> targets;
  for (const Ref<ClickableInGameItem>& item : allObjList) {
    if (static_cast<int>(targets.size()) == n) break;
    if (item && item->id == pull && item->_isClickable && !item->inBar) targets.push_back(item);
  }
  PullItems(std::move(targets)).Forget();
}

Task<> Droviq_GamePlayerManager::PullItems(std::vector<Ref<ClickableInGameItem>> targets) {
  const CancellationToken token = LevelToken();
  for (const Ref<ClickableInGameItem>& item : targets) {
    // The level may have been cleared or won, or the item taken, since the magnet chose it.
    if (token.IsCancelled() || _isWon) co_return;
    GamePlayItemContainers* bar = Containers();
    if (!bar || !item || !item->_isClickable || item->inBar) continue;
    bar->OnItemClicked(item);
    co_await DelayMs(kPullGapMs, token);
  }
}

void Droviq_GamePlayerManager::OnReturnActivate() {
  if (_remainSkillCD > 0 || _itemAddedList.empty()) return;
  Play("Backward");
  Spend(PlayerDB_Droviq::undoInv());
  _remainSkillCD = kSkillCooldown;
  while (!_itemAddedList.empty() && (!_itemAddedList.back() || _itemAddedList.back()->cleared)) {
    _itemAddedList.pop_back();
  }
  if (_itemAddedList.empty()) return;
  std::vector<Ref<ClickableInGameItem>> sorted = allObjList;
  SortByHeight(sorted);
  const float top = sorted.empty() ? 0 : sorted.back()->Height();
  ReturnToField(_itemAddedList.back(), top);
  _itemAddedList.pop_back();
  if (IGoalsBar* goals = GoalsBar()) goals->UpdateAllGoals();
}

void Droviq_GamePlayerManager::ReturnAllItem() {
  GamePlayItemContainers* bar = Containers();
  if (!bar) return;
  std::vector<Ref<ClickableInGameItem>> sorted = allObjList;
  SortByHeight(sorted);
  const float top = sorted.empty() ? 0 : sorted.back()->Height();
  for (const Ref<ClickableInGameItem>& item : bar->GetItemList()) ReturnToField(item, top);
  _itemAddedList.clear();
  if (IGoalsBar* goals = GoalsBar()) goals->UpdateAllGoals();
}

void Droviq_GamePlayerManager::ReturnToField(Ref<ClickableInGameItem> item, float topHeight) {
  if (!item) return;
  if (GamePlayItemContainers* bar = Containers()) bar->OnUndo(item);
  Object& object = item->GetObject();
  if (object.ChildCount() > 0) {
    if (const Ref<Collider> collider = object.Child(0)->Get<Collider>()) collider->SetEnabled(false);
  }
  goalCount.Return(item->id);
  item->StopTween();
  item->StopMove();
  item->StopScale();
  item->isPuttingIntoContainer = false;
  item->SetInBar(false);
  if (const Ref<RigidBody> body = item->Body()) {
    body->SetUseGravity(true);
    body->SetKinematic(false);
  }
  const auto inner = [](const Ref<BoxCollider>& wall, bool minSide, bool alongX) {
    const Vec3 centre = wall->GetObject().WorldPosition();
    const Vec3 size = wall->Size();
    const float margin = (alongX ? size.x : size.z) + 1;
    return alongX ? centre.x + (minSide ? margin : -margin) : centre.z + (minSide ? margin : -margin);
  };
  const auto uniform = [](float a, float b) { return a < b ? Draws().Range(a, b) : (a + b) / 2; };
  const float x = collider2 && collider4 ? uniform(inner(collider2, true, true), inner(collider4, false, true)) : 0;
  const float z = collider1 && collider3 ? uniform(inner(collider1, true, false), inner(collider3, false, false)) : 0;
  item->isReturn = true;
  TweenY(&object, Space::World, topHeight + 0.8f, 1);
  TweenX(&object, Space::World, x, 1.2f);
  TweenZ(&object, Space::World, z, 1.2f);
  FinishReturn(item, LevelToken()).Forget();
}

Task<> Droviq_GamePlayerManager::FinishReturn(Ref<ClickableInGameItem> item, CancellationToken token) {
  co_await DelayMs(200, token);
  if (!item) co_return;
  item->StartScale(defaultScale, 0.3f).Forget();
  co_await DelayMs(800, token);
  if (!item) co_return;
  if (!_isWon) item->_isClickable = true;
  item->_isDestroyable = true;
  Object& object = item->GetObject();
  if (const Ref<Collider> own = object.Get<Collider>()) own->SetEnabled(true);
  if (object.ChildCount() > 0) {
    if (const Ref<Collider> collider = object.Child(0)->Get<Collider>()) collider->SetEnabled(true);
  }
  if (const Ref<RigidBody> body = item->Body()) body->SetVelocity(body->Velocity() * 0.25f);
  co_await DelayMs(1000, token);
  if (item) item->isReturn = false;
}

void Droviq_GamePlayerManager::OnBlowActivate() {
  if (_remainSkillCD > 0) return;
  Play("Re_Sort");
  std::vector<Ref<ClickableInGameItem>> items;
  for (const Ref<ClickableInGameItem>& item : allObjList) {
    if (item && !item->inBar) items.push_back(item);
  }
  SortByHeight(items);
  Spend(PlayerDB_Droviq::shuffleInv());
  _remainSkillCD = kSkillCooldown;
  BlowAll(std::move(items), LevelToken()).Forget();
}

// The lowest fly hardest; every item but the three lowest goes at once, those three one by one.
Task<> Droviq_GamePlayerManager::BlowAll(std::vector<Ref<ClickableInGameItem>> items, CancellationToken token) {
  if (items.empty()) co_return;
  const float maxY = items.back()->Height();
  const float forceValue = maxY - items.front()->Height();
  for (auto i = static_cast<std::ptrdiff_t>(items.size()) - 1; i >= 0; --i) {
    const Ref<ClickableInGameItem>& item = items[static_cast<std::size_t>(i)];
    if (!item) continue;
    // A pile of one height has no lowest item: each is blown as if it were.
    item->Blow(forceValue > 0 ? (maxY - item->Height()) / forceValue : 1);
    if (i <= 2) co_await Delay(0.2f, token);
  }
}

void Droviq_GamePlayerManager::OnFreezeActivate() {
  if (_isFreezing || CurrentGameState() == GameState::Freeze || _remainSkillCD > 0) return;
  Play("Freeze");
  Spend(PlayerDB_Droviq::freezeTimeInv());
  _isFreezing = true;
  _remainSkillCD = kSkillCooldown;
  const GameState before = CurrentGameState();
  if (const Timer* timer = LevelTimer()) LogInfo("Freeze at {:.1f} s", timer->CurrentLevelTime);
  if (IEventBus* bus = Bus()) PublishGameState(*bus, GameState::Freeze);
  WriteGameState(before);
  EndFreeze(LevelToken()).Forget();
}

Task<> Droviq_GamePlayerManager::EndFreeze(CancellationToken token) {
  co_await Delay(kFreezeSeconds, token);
  if (token.IsCancelled()) co_return;
  _isFreezing = false;
  // The state as it is now: a pop-up may have opened during the freeze.
  const GameState now = CurrentGameState();
  if (IEventBus* bus = Bus()) PublishGameState(*bus, GameState::Defreeze);
  WriteGameState(now);
  if (const Timer* timer = LevelTimer()) LogInfo("Freeze ends at {:.1f} s", timer->CurrentLevelTime);
}

void Droviq_GamePlayerManager::AddExtraTime(float seconds) {
  ITopBar* top = GamePanelTopBar();
  if (extraTimeVFX && top && top->TimeText()) {
    const Ref<Object> effect = Instantiate(extraTimeVFX);
    effect->SetWorldPosition(top->TimeText()->WorldPosition());
    effect->SetLocalScale(2);
    effect->DestroyAfter(2);
  }
  Play(Draws().Range(1, 3) == 1 ? "gameplay_timer_increase_long" : "gameplay_timer_increase_short");
  if (Timer* timer = LevelTimer()) timer->CurrentLevelTime -= seconds;
}

std::vector<Ref<ClickableInGameItem>> Droviq_GamePlayerManager::GetLightningTargetItem(const std::string& id, int n) {
  std::vector<Ref<ClickableInGameItem>> taken;
  for (const Ref<ClickableInGameItem>& item : allObjList) {
    if (!item || !item->_isDestroyable || item->inBar || item->id != id) continue;
    if (std::ranges::find(preLightningObj, Ref<Object>(&item->GetObject())) != preLightningObj.end()) continue;
    preLightningObj.push_back(&item->GetObject());
    taken.push_back(item);
    if (static_cast<int>(taken.size()) == n) return taken;
  }
  return {};
}

Task<> Droviq_GamePlayerManager::Lightning(int groups) {
  const CancellationToken token = LevelToken();
  SetAllClickable(false);
  if (IBottomBar* bar = GamePanelBottomBar()) bar->SetInteractable(false);
  for (int group = 0; group < groups; ++group) {
    // After the last goal there is nothing left to strike for.
    if (_isWon || goalCount.goals.empty()) break;
    const bool fromBoard = !goalCount.board.empty();
    const std::map<std::string, int>& source = fromBoard ? goalCount.board : goalCount.goals;
    std::vector<std::string> buckets[3];
    for (const auto& [id, count] : source) buckets[std::min(count, 3) - 1].push_back(id);
    int n = 3;
    while (n > 0 && buckets[n - 1].empty()) --n;
    if (n == 0) break;
    const std::string id = Draws().Pick(buckets[n - 1]);
    const std::vector<Ref<ClickableInGameItem>> targets = GetLightningTargetItem(id, n);
    for (std::size_t struck = 0; struck < targets.size(); ++struck) {
      const GoalCount::Taken taken =
          goalCount.TakeFrom(fromBoard ? GoalCount::From::Board : GoalCount::From::Goals, id);
      if (taken.goal) {
        OnGoalItemClickEvent& event = EventCache::Get().OnGoalItemClickEvent;
        event.count = taken.left;
        event.id = id;
        if (IEventBus* bus = Bus()) bus->Publish(event);
        if (goalCount.Won()) {
          LogInfo("Victory!!!!");
          SetGameVictory().Forget();
        }
      }
    }
    for (const Ref<ClickableInGameItem>& target : targets) {
      if (!target) continue;
      if (thunderSparkVFX) {
        const Ref<Object> spark = Instantiate(thunderSparkVFX);
        spark->SetWorldPosition(target->GetObject().WorldPosition() + Vec3(0, 0.1f, 0));
        spark->DestroyAfter(1);
      }
      const float r = Draws().Value();
      Play(r > 0.67f ? "LightningDestroy1" : r > 0.33f ? "LightningDestroy2" : "LightningDestroy3");
      target->GetObject().Destroy();
      co_await DelayMs(100, token);
    }
    co_await DelayMs(300, token);
    if (token.IsCancelled()) co_return;
  }
  if (token.IsCancelled() || _isWon) co_return;
  SetAllClickable(true);
  ClearSelection();
  if (IBottomBar* bar = GamePanelBottomBar()) bar->SetInteractable(true);
}

}  // namespace zembrel::minigames::droviq
