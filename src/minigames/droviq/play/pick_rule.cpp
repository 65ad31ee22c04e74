#include "minigames/droviq/play/pick_rule.h"

#include "minigames/droviq/droviq.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/play/sound_names.h"
#include "minigames/droviq/quote_helper.h"

namespace zembrel::minigames::droviq {
namespace {

// An item picked lifts this way, and a little towards the far side.
constexpr Vec3 kLiftDirection{0, 1, 0.01f};

bool IsCoinLevelState(GameState state) {
  return state == GameState::StartCoinLevel || state == GameState::CoinLevelTimeUp ||
         state == GameState::CoinLevelOutOfSpace || state == GameState::CoinLevelVictory;
}

Ref<ClickableInGameItem> ItemOf(const Ref<Object>& object) {
  return object ? object->GetInParents<ClickableInGameItem>() : nullptr;
}

void PlayDrop() { PlayEffect("DropOBJ"); }

}  // namespace

void PickRule::DropSelection() {
  if (!selection) return;
  selection->CloseOutLine();
  selection->StopDrag();
  PlayDrop();
  selection = nullptr;
}

void PickRule::Clear() {
  // The item held up lets go and falls back to the pile: a level won or struck, or a pop-up that opened, while a finger
  // held it would leave it hanging lit above the others.
  if (selection) {
    selection->CloseOutLine();
    selection->StopDrag();
  }
  selection = nullptr;
  under = nullptr;
}

void PickRule::Touch(const Ref<Object>& object) {
  if (object && object == under) return;
  under = object;
  touched = true;
  if (!LevelInPlay()) return;
  const Ref<ClickableInGameItem> item = ItemOf(object);
  if (!item) return DropSelection();
  if (item == selection) return;
  DropSelection();
  if (!item->_isClickable) return;
  selection = item;
  item->ActiveOutLine();
  item->StartDrag(kLiftDirection);
}

void PickRule::Lift(const Ref<Object>& object) {
  if (!touched) return;
  touched = false;
  // Under a pop-up that opened while the finger was down nothing is picked; what the finger was over is forgotten all
  // the same, or a tap on that item after play goes on would be taken for the same touch and do nothing.
  if (!LevelInPlay()) return Clear();
  GamePlayItemContainers* bar = field.Containers();
  const int held = bar ? static_cast<int>(bar->GetItemList().size()) : 0;
  if (held >= Droviq_GamePlayerManager::kSlots || !object) {
    DropSelection();
    return Clear();
  }
  if (selection) {
    selection->CloseOutLine();
    selection->StopDrag();
  }
  // The item under the lifting finger is picked, whichever was highlighted.
  const Ref<ClickableInGameItem> item = ItemOf(object);
  if (item && item->_isClickable) {
    selection = item;
    bool hand = true;
    if (item->id != kLightBallId) {
      item->StopMove();
      // An item without its outline is never handed to the bar.
      hand = item->HasOutline();
      if (hand) {
        item->SetOutlineWidth(0);
        item->CloseOutLine();
      }
    }
    if (hand) Take(item);
  }
  Clear();
}

void PickRule::Take(const Ref<ClickableInGameItem>& item) {
  GamePlayItemContainers* bar = field.Containers();
  // Handed to the bar already: it stays pickable on the pile for the frame it waits beside its equals for its room.
  if (!item || item->inBar || item->usedUp || !bar || bar->IsFull()) return;
  if (item->id == kLightningId) return item->OnLightningItemClicked();
  if (item->id == kExtraTimeId) return item->OnExtraTimeItemClicked();
  if (item->id == kEventItemId) return item->OnEventItemItemClicked();
  item->inBar = true;
  // A pick that collects the last goal wins, whatever room is left.
  if (bar->FillsWithoutThree(*item) && !field.Level().counts.CompletesLevel(item->id)) {
    if (CurrentGameState() == GameState::StartCoinLevel) {
      if (IEventBus* bus = field.Bus()) PublishGameState(*bus, GameState::CoinLevelOutOfSpace);
    } else {
      field.OnOutOfSpace();
    }
  }
  if (!IsCoinLevelState(CurrentGameState())) Count(item);
  bar->OnItemClicked(item);
}

void PickRule::Count(const Ref<ClickableInGameItem>& item) {
  GamePlayItemContainers* bar = field.Containers();
  if (!item || (bar && bar->GetItemList().size() >= Droviq_GamePlayerManager::kSlots)) return;
  FieldLevel& level = field.Level();
  const GoalCount::Taken taken = level.counts.Take(item->id);
  if (taken.counted) level.history.push_back(item);
  if (!taken.goal) return;
  if (IEventBus* bus = field.Bus()) bus->Publish(OnGoalItemClickEvent{.count = taken.left, .id = item->id});
  if (level.counts.Won()) field.SetGameVictory().Forget();
}

}  // namespace zembrel::minigames::droviq
