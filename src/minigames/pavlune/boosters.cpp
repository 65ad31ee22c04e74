/*
 * Carries out the boosters on the book of goal and board items. Magnet, undo, compass and freeze
 * first check the cooldown, then spend one from the player's inventory and act. Magnet hands its
 * choice to a paced task that clicks the items one by one, while lightning strikes items directly
 * and books them itself. Both wait between items while play goes on, so each step checks again
 * that its item is still there.
 */
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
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
constexpr int kLightningStrikeMs = 200;
constexpr float kSparkRise = 0.1f;
constexpr float kSparkSeconds = 1;

}  // namespace

void GamePlay_Pavlune::Magnet() {
  // The check comes before the spend, so a tap during the cooldown or with no goals left costs
  // nothing.
  if (boosterClock.CoolingDown() || book.goals.IsEmpty()) return;
  minigames::SpendAsRead(PlayerDB_Pavlune::magnetInv());
  PlaySfx("Magnet");
  boosterClock.StartCooldown(kMagnetCooldown);

  IGamePanel* panel = GamePanel();
  std::vector<std::string> onBar;
  if (panel && panel->Containers()) {
    for (const auto& item : panel->Containers()->GetItemList()) onBar.push_back(item->id);
  }
  const MagnetPull pull = PlanMagnet(onBar, book.goals.Ids(), book.board.Ids(), kBarSlots);
  if (pull.choices.empty()) return;
  // Unless the plan asks for a draw, the order of its choices decides and the first is taken.
  const std::string id = pull.drawn ? Shared<Random>().Pick(pull.choices) : pull.choices.front();
  (pull.fromGoals ? PickTargetItem(id, pull.count) : PickBoardItem(id, pull.count)).Forget();
}

// Gathers up to count items that are on the map, fewer if the goal list runs short. The references
// are copied out before the first click, so the clicks do not depend on a list that may change
// under them.
Task<> GamePlay_Pavlune::PickTargetItem(std::string key, int count) {
  std::vector<Ref<ClickableItem_Pavlune>> items;
  if (auto* list = book.goals.Find(key)) {
    for (const auto& item : *list) {
      if (static_cast<int>(items.size()) < count && IsOnMap(item)) items.push_back(item);
    }
  }
  co_await PickItems(std::move(items));
}

// Selects as PickTargetItem does, but from the items that are not goals.
Task<> GamePlay_Pavlune::PickBoardItem(std::string key, int count) {
  std::vector<Ref<ClickableItem_Pavlune>> items;
  if (auto* list = book.board.Find(key)) {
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
    // The wait follows the last item too: three items take 300 ms, well within the magnet's
    // cooldown of 1.2 seconds.
    co_await DelayMs(kMagnetPullMs);
  }
}

// Cleans only the top of the history; an absent item further down stays until those above it have
// been popped.
void GamePlay_Pavlune::DropAbsentFromUndoTop() {
  while (!book.picked.empty() && !IsPresent(book.picked.back())) book.picked.pop_back();
}

void GamePlay_Pavlune::Undo() {
  if (boosterClock.CoolingDown()) return;
  // Done before the empty check, so a history of nothing but absent items spends no undo.
  DropAbsentFromUndoTop();
  if (book.picked.empty()) return;
  minigames::SpendAsRead(PlayerDB_Pavlune::undoInv());
  const Ref<ClickableItem_Pavlune> item = book.picked.back();
  book.picked.pop_back();
  if (IGamePanel* panel = GamePanel(); panel && panel->Containers()) panel->Containers()->OnUndo(item);
  // The goals bar is told only when Return answers true; otherwise the undo ends with the slot bar
  // and the book.
  if (!book.Return(item->id, item)) return;
  if (IGoalsBar* goals = GoalsBar()) goals->OnGoalItemUndo(item->id);
}

void GamePlay_Pavlune::Compass() {
  // A compass that is already pointing refuses the tap before anything is spent.
  if (boosterClock.CoolingDown() || compass.Pointing()) return;
  minigames::SpendAsRead(PlayerDB_Pavlune::compassInv());
  LogInfo("Compass!");
  compass.Point(book.goals.Lists(), kCompassItems);
}

void GamePlay_Pavlune::OnCompassItemClicked() { compass.MoveOn(); }

void GamePlay_Pavlune::ClearCompass() { compass.Clear(); }

void GamePlay_Pavlune::Freeze() {
  if (boosterClock.CoolingDown() || boosterClock.Freezing()) return;
  minigames::SpendAsRead(PlayerDB_Pavlune::freezeTimeInv());
  PlaySfx("Freeze");
  boosterClock.StartFreeze(kFreezeSeconds);
}

Task<> GamePlay_Pavlune::Lightning(int groupCount) {
  // The source is chosen once for the whole run: lightning that starts on the board does not turn
  // to the goals, even if the board empties midway.
  const bool onBoard = !book.board.IsEmpty();
  if (!onBoard && book.goals.IsEmpty()) co_return;
  const CancellationToken token = _cts ? _cts->Token() : CancellationToken();
  auto& random = Shared<Random>();
  for (int group = 0; group < groupCount; ++group) {
    ItemRegistry& source = onBoard ? book.board : book.goals;
    std::vector<std::pair<std::string, int>> onMap;
    // Counted anew for each group, so that the plan leaves out items struck or picked since the
    // last one.
    for (const auto& [id, items] : source.Lists()) {
      onMap.emplace_back(id, static_cast<int>(std::ranges::count_if(items, IsOnMap)));
    }
    const LightningGroup strike = PlanLightning(onMap);
    if (strike.choices.empty()) co_return;
    const std::string id = random.Pick(strike.choices);
    for (int struck = 0; struck < strike.strikes; ++struck) {
      if (token.IsCancelled()) co_return;
      // The list is read again before each strike: the player may have taken an item meanwhile.
      auto* items = source.Find(id);
      // Running out of items ends this group only, and the next is planned afresh; a cancelled
      // token or a plan without choices ends the whole run.
      if (!items) break;
      const auto target = std::ranges::find_if(*items, IsOnMap);
      if (target == items->end()) break;
      LightningCertainItem(*target);
      co_await DelayMs(kLightningStrikeMs, token);
    }
  }
}

// Books the strike first, then updates the goals bar and the compass, and destroys the object
// last, because its id, compass mark and position are still read on the way. An item that is no
// longer present is ignored, so it cannot be booked twice.
void GamePlay_Pavlune::LightningCertainItem(Ref<ClickableItem_Pavlune> clickableItem) {
  if (!IsPresent(clickableItem)) return;
  const std::string id = clickableItem->id;
  if (const Booked booked = book.Strike(id, clickableItem); booked.goal) {
    if (IGoalsBar* goals = GoalsBar()) goals->OnGoalItemClicked(id);
    if (booked.won) Victory();
  }
  if (clickableItem->isUnderCompass) {
    // Unmarked before the compass moves on, so that it does not meet the struck item still marked.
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
  // The thresholds make near thirds: 0.8 plays the first sound, 0.5 the second and 0.2 the third.
  PlaySfx(r > 0.67f ? "LightningDestroy1" : r > 0.33f ? "LightningDestroy2" : "LightningDestroy3");
  clickableItem->GetObject().Destroy();
}

}  // namespace zembrel::pavlune
