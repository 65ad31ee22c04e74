#include "minigames/droviq/play/boosters.h"

#include <algorithm>
#include <map>

#include "engine/async/wait.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/play/bursts.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/hud.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/play/sound_names.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/timer.h"
#include "minigames/kit/remote_writes.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kFreezeSeconds = 10;
constexpr int kPullGapMs = 200;

Random& Draws() { return Shared<Random>(); }

void Spend(DbRef stock) { SpendAsRead(std::move(stock)); }

void SortByHeight(std::vector<Ref<ClickableInGameItem>>& items) {
  std::erase_if(items, [](const Ref<ClickableInGameItem>& item) { return !item; });
  std::ranges::stable_sort(items, {}, [](const Ref<ClickableInGameItem>& item) { return item->Height(); });
}

}  // namespace

bool FieldBoosters::Usable() const { return remainingCooldown <= 0 && field.Level().info && !field.Level().won; }

void FieldBoosters::Magnet() {
  if (!Usable() || field.Level().counts.goals.empty()) return;
  PlayEffect("Magnet");
  remainingCooldown = kCooldown;
  GamePlayItemContainers* bar = field.Containers();
  if (!bar) return;
  const std::vector<Ref<ClickableInGameItem>> held = bar->GetItemList();
  const int free = Droviq_GamePlayerManager::kSlots - static_cast<int>(held.size());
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
    if (field.Level().counts.goals.contains(id) && count > maxGoalItemCount) {
      maxGoalKey = id;
      maxGoalItemCount = count;
    } else if (!field.Level().counts.goals.contains(id) && field.Level().counts.board.contains(id) &&
               count > maxBoardItemCount) {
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
      pullOf(field.Level().counts.goals, maxGoalKey, 2);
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
      pullOf(field.Level().counts.goals, maxGoalKey, maxGoalItemCount);
    } else if (maxBoardItemCount > 0) {
      pullOf(field.Level().counts.board, maxBoardKey, maxBoardItemCount);
    } else {
      return;
    }
  } else if (free >= 3) {
    if (maxGoalItemCount > 0) {
      pullOf(field.Level().counts.goals, maxGoalKey, maxGoalItemCount);
    } else {
      std::vector<std::string> goals;
      for (const auto& [id, count] : field.Level().counts.goals) goals.push_back(id);
      pull = Draws().Pick(goals);
      n = 3;
    }
  }
  if (pull.empty() || n == 0) return;
  std::vector<Ref<ClickableInGameItem>> targets;
  for (const Ref<ClickableInGameItem>& item : field.Level().items) {
    if (static_cast<int>(targets.size()) == n) break;
    if (item && item->id == pull && item->_isClickable && !item->inBar) targets.push_back(item);
  }
  // None of the kind within reach (thrown back and still flying, say): nothing is pulled, and nothing is paid.
  if (targets.empty()) return;
  Spend(PlayerDB_Droviq::magnetInv());
  PullItems(std::move(targets)).Forget();
}

Task<> FieldBoosters::PullItems(std::vector<Ref<ClickableInGameItem>> targets) {
  const auto keep = field.weak_from_this().lock();
  const CancellationToken token = field.Level().Token();
  // The level may have been cleared or won, or its time may be up, since the magnet chose: a pull after the time is up
  // would count behind the time-up panel, and could even win there.
  const auto over = [&] { return token.IsCancelled() || field.Level().won || !field._countingDown; };
  for (const Ref<ClickableInGameItem>& item : targets) {
    if (over()) co_return;
    // Under the question whether to quit, where the level still moves, the pulls wait for play to go on.
    if (!LevelInPlay()) co_await WaitUntil(LevelInPlay, token);
    if (over()) co_return;
    if (!item || !item->_isClickable || item->inBar) continue;
    field.Picking().Take(item);
    co_await DelayMs(kPullGapMs, token);
  }
}

void FieldBoosters::Undo() {
  if (!Usable()) return;
  // Picks that a three has cleared are gone; an undo that finds none left to give back is not paid for, as none is
  // before the first pick.
  std::vector<Ref<ClickableInGameItem>>& history = field.Level().history;
  while (!history.empty() && (!history.back() || history.back()->cleared)) history.pop_back();
  if (history.empty()) return;
  PlayEffect("Backward");
  Spend(PlayerDB_Droviq::undoInv());
  remainingCooldown = kCooldown;
  const float top = TopHeight();
  ReturnToField(field.Level().history.back(), top);
  field.Level().history.pop_back();
  if (IGoalsBar* goals = field.GoalsBar()) goals->UpdateAllGoals();
}

void FieldBoosters::ReturnAll() {
  GamePlayItemContainers* bar = field.Containers();
  if (!bar) return;
  const float top = TopHeight();
  for (const Ref<ClickableInGameItem>& item : bar->GetItemList()) ReturnToField(item, top);
  // With them the items that wait for their room: landing after the clear, they would be out of what undo gives back.
  for (const Ref<ClickableInGameItem>& item : bar->WaitingItems()) ReturnToField(item, top);
  field.Level().history.clear();
  if (IGoalsBar* goals = field.GoalsBar()) goals->UpdateAllGoals();
}

float FieldBoosters::TopHeight() const {
  std::vector<Ref<ClickableInGameItem>> sorted = field.Level().items;
  SortByHeight(sorted);
  return sorted.empty() ? 0 : sorted.back()->Height();
}

void FieldBoosters::ReturnToField(const Ref<ClickableInGameItem>& item, float topHeight) {
  if (!item) return;
  if (GamePlayItemContainers* bar = field.Containers()) bar->OnUndo(item);
  Object& object = item->GetObject();
  if (object.ChildCount() > 0) {
    if (const Ref<Collider> collider = object.Child(0)->Get<Collider>()) collider->SetEnabled(false);
  }
  field.Level().counts.Return(item->id);
  item->StopTween();
  item->StopMove();
  item->StopScale();
  item->isPuttingIntoContainer = false;
  item->SetInBar(false);
  if (const Ref<RigidBody> body = item->Body()) {
    body->SetUseGravity(true);
    body->SetKinematic(false);
  }
  // A whole wall's thickness and one more inside the walls: wider than where a level's items come in.
  const FieldWalls walls = field.Walls();
  const auto uniform = [](std::pair<float, float> range) {
    return range.first < range.second ? Draws().Range(range.first, range.second) : (range.first + range.second) / 2;
  };
  const float x = walls.left && walls.right ? uniform(walls.XRange(1, 1)) : 0;
  const float z = walls.near && walls.far ? uniform(walls.ZRange(1, 1)) : 0;
  item->isReturn = true;
  TweenY(&object, Space::World, topHeight + 0.8f, 1);
  TweenX(&object, Space::World, x, 1.2f);
  TweenZ(&object, Space::World, z, 1.2f);
  FinishReturn(item, ++item->returns, field.Level().Token()).Forget();
}

Task<> FieldBoosters::FinishReturn(Ref<ClickableInGameItem> item, int serial, CancellationToken token) {
  const auto keep = field.weak_from_this().lock();
  // Picked again before it has landed (a lightning that ends hands the pile back early), or thrown back once more: the
  // bar or the later return has it, and this one must not light it up, give it its colliders or swell it there.
  const auto over = [&] { return !item || item->inBar || item->returns != serial; };
  co_await DelayMs(200, token);
  if (over()) co_return;
  item->StartScale(field.defaultScale, 0.3f).Forget();
  co_await DelayMs(800, token);
  if (over()) co_return;
  if (!field.Level().won) item->_isClickable = true;
  item->_isDestroyable = true;
  Object& object = item->GetObject();
  if (const Ref<Collider> own = object.Get<Collider>()) own->SetEnabled(true);
  if (object.ChildCount() > 0) {
    if (const Ref<Collider> collider = object.Child(0)->Get<Collider>()) collider->SetEnabled(true);
  }
  if (const Ref<RigidBody> body = item->Body()) body->SetVelocity(body->Velocity() * 0.25f);
  co_await DelayMs(1000, token);
  if (item && item->returns == serial) item->isReturn = false;
}

void FieldBoosters::Shuffle() {
  if (!Usable()) return;
  PlayEffect("Re_Sort");
  // A special item that has acted is on its way out of the pile, and a blow would spin it as it goes.
  std::vector<Ref<ClickableInGameItem>> items;
  for (const Ref<ClickableInGameItem>& item : field.Level().items) {
    if (item && !item->inBar && !item->usedUp) items.push_back(item);
  }
  SortByHeight(items);
  Spend(PlayerDB_Droviq::shuffleInv());
  remainingCooldown = kCooldown;
  BlowAll(std::move(items), field.Level().Token()).Forget();
}

// The lowest fly hardest; every item but the three lowest goes at once, those three one by one.
Task<> FieldBoosters::BlowAll(std::vector<Ref<ClickableInGameItem>> items, CancellationToken token) {
  const auto keep = field.weak_from_this().lock();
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

void FieldBoosters::Freeze() {
  if (field.Level().freezing || CurrentGameState() == GameState::Freeze || !Usable()) return;
  PlayEffect("Freeze");
  Spend(PlayerDB_Droviq::freezeTimeInv());
  field.Level().freezing = true;
  remainingCooldown = kCooldown;
  const GameState before = CurrentGameState();
  if (const Timer* timer = Droviq_GamePlayerManager::LevelTimer())
    LogInfo("Freeze at {:.1f} s", timer->CurrentLevelTime);
  if (IEventBus* bus = field.Bus()) PublishGameState(*bus, GameState::Freeze);
  WriteGameState(before);
  EndFreeze(field.Level().Token()).Forget();
}

Task<> FieldBoosters::EndFreeze(CancellationToken token) {
  const auto keep = field.weak_from_this().lock();
  co_await Delay(kFreezeSeconds, token);
  if (token.IsCancelled()) co_return;
  field.Level().freezing = false;
  // The state as it is now: a pop-up may have opened during the freeze.
  const GameState now = CurrentGameState();
  if (IEventBus* bus = field.Bus()) PublishGameState(*bus, GameState::Defreeze);
  WriteGameState(now);
  if (const Timer* timer = Droviq_GamePlayerManager::LevelTimer())
    LogInfo("Freeze ends at {:.1f} s", timer->CurrentLevelTime);
}

void FieldBoosters::AddExtraTime(float seconds) {
  ITopBar* top = field.GamePanelTopBar();
  const Ref<Object> vfx = field.ExtraTimeVFX();
  if (vfx && top && top->TimeText()) Burst(vfx, top->TimeText()->WorldPosition(), 2)->SetLocalScale(2);
  PlayEffect(Draws().Range(1, 3) == 1 ? "gameplay_timer_increase_long" : "gameplay_timer_increase_short");
  if (Timer* timer = Droviq_GamePlayerManager::LevelTimer()) timer->CurrentLevelTime -= seconds;
}

std::vector<Ref<ClickableInGameItem>> FieldBoosters::GetLightningTargetItem(const std::string& id, int n) {
  std::vector<Ref<ClickableInGameItem>> taken;
  for (const Ref<ClickableInGameItem>& item : field.Level().items) {
    if (!item || !item->_isDestroyable || item->inBar || item->id != id) continue;
    if (std::ranges::find(struck, Ref<Object>(&item->GetObject())) != struck.end()) continue;
    struck.push_back(&item->GetObject());
    taken.push_back(item);
    if (static_cast<int>(taken.size()) == n) return taken;
  }
  return {};
}

Task<> FieldBoosters::Lightning(int groups) {
  const auto keep = field.weak_from_this().lock();
  const CancellationToken token = field.Level().Token();
  // A lightning item picked while the pre-level lightning strikes: the first to end leaves the pile out of reach, so
  // that no pick takes an item that the other has chosen and counted.
  const int serial = field.Level().serial;
  ++field.Level().lightnings;
  const Finally ended([this, serial] {
    if (field.Level().serial == serial) --field.Level().lightnings;
  });
  field.Level().SetAllClickable(false);
  if (IBottomBar* bar = field.GamePanelBottomBar()) bar->SetInteractable(false);
  for (int group = 0; group < groups; ++group) {
    // Behind the question whether to quit the groups still to strike wait, as a magnet's pulls do.
    if (!LevelInPlay()) co_await WaitUntil(LevelInPlay, token);
    // After the last goal there is nothing left to strike for.
    if (field.Level().won || field.Level().counts.goals.empty()) break;
    const bool fromBoard = !field.Level().counts.board.empty();
    const std::map<std::string, int>& source = fromBoard ? field.Level().counts.board : field.Level().counts.goals;
    std::vector<std::string> buckets[3];
    for (const auto& [id, count] : source) buckets[std::min(count, 3) - 1].push_back(id);
    int n = 3;
    while (n > 0 && buckets[n - 1].empty()) --n;
    if (n == 0) break;
    const std::string id = Draws().Pick(buckets[n - 1]);
    const std::vector<Ref<ClickableInGameItem>> targets = GetLightningTargetItem(id, n);
    for (std::size_t struck = 0; struck < targets.size(); ++struck) {
      const GoalCount::Taken taken =
          field.Level().counts.TakeFrom(fromBoard ? GoalCount::From::Board : GoalCount::From::Goals, id);
      if (taken.goal) {
        if (IEventBus* bus = field.Bus()) bus->Publish(OnGoalItemClickEvent{.count = taken.left, .id = id});
        if (field.Level().counts.Won()) {
          LogInfo("Victory!!!!");
          field.SetGameVictory().Forget();
        }
      }
    }
    for (const Ref<ClickableInGameItem>& target : targets) {
      if (!target) continue;
      if (const Ref<Object> vfx = field.ThunderSparkVFX()) {
        Burst(vfx, target->GetObject().WorldPosition() + Vec3(0, 0.1f, 0), 1);
      }
      const float r = Draws().Value();
      PlayEffect(r > 0.67f ? "LightningDestroy1" : r > 0.33f ? "LightningDestroy2" : "LightningDestroy3");
      target->GetObject().Destroy();
      co_await DelayMs(100, token);
    }
    co_await DelayMs(300, token);
    if (token.IsCancelled()) co_return;
  }
  if (token.IsCancelled() || field.Level().won || field.Level().lightnings > 1) co_return;
  field.Level().SetAllClickable(true);
  field.Picking().Clear();
  if (IBottomBar* bar = field.GamePanelBottomBar()) bar->SetInteractable(true);
}

void FieldBoosters::Step(float seconds) {
  if (remainingCooldown > 0) remainingCooldown -= seconds;
}

}  // namespace zembrel::minigames::droviq
