/*
 * Runs the start page's coin count, streak badge, bouncing buttons and taps. The first frame
 * connects the data and may push the play panel at once, while each enable starts a new pulse. The
 * classic button pushes that same panel, but clears the adventure marks first.
 */
#include "screens/home/home_start.h"

#include "engine/canvas/text.h"
#include "puzzle/play/play_services.h"
#include "screens/home/winning_streak_item.h"
#include "shell/cloud/data_cache.h"
#include "shell/cloud/player_db.h"
#include "shell/home_gate.h"
#include "social/backend/writers.h"
#include "social/ui/core/container.h"
#include "ui/stepped_animations.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

using puzzle::Dao;

constexpr float kPulseDelaySeconds = 0.2f;
constexpr float kAdventureDelaySeconds = 0.3f;

ui::UIStack& Stack() { return Provided<ui::UIStack>(); }

// An unfinished classic game counts only when both its matrix and its classic data are present. A
// closed home gate leads into play whatever the save holds.
bool StartsInPlay() { return Dao().firstPlay || (Dao().mainMatrixData && Dao().classicData) || !shell::CanToHome(); }

}  // namespace

ZEMBREL_COMPONENT(HomeStart);

void HomeStart::Describe(Fields<HomeStart>& f) {
  f.Add(FIELD(coins))
      .Add(FIELD(winningStreakIItem))
      .Add(FIELD(pulsing))
      .Method("OnClassicBtnClick", &HomeStart::OnClassicBtnClick)
      .Method("OnAdventureBtnClick", &HomeStart::OnAdventureBtnClick)
      .Method("OnSettingBtnClick", &HomeStart::OnSettingBtnClick);
}

void HomeStart::OnFirstFrame() {
  WatchCoins();
  // After a reload the coin count is looked up again, and coinsWatch holds the new subscription in
  // place of the old one.
  social::Container::Instance()->OnRequireReload().Subscribe(this, [this] { WatchCoins(); });
  winningStreakIItem->Init();
  // Only a start time of 0 is filled in with an estimate; a recorded one is left alone.
  if (Dao().timeStampStartGame == 0) Dao().EstimateStartDate(Provided<shell::DataCache>().loginDays);
  if (StartsInPlay()) Stack().PushAsync("GameplayPanel").Forget();
}

void HomeStart::OnDisable() {
  // A bounce that is cut short could leave a button at some scale in between.
  for (const Ref<Object>& button : pulsing) button->SetLocalScale(1);
}

void HomeStart::WatchCoins() {
  coinsWatch = social::OnIntValueChangedAsObservable(shell::PlayerDB::Coins()).Subscribe([label = coins](int count) {
    // The callback holds the label and not the page, and skips a count that arrives once the label
    // is gone.
    if (label) label->SetText(std::to_string(count));
  });
}

Task<> HomeStart::Pulse(CancellationToken token) {
  co_await Delay(kPulseDelaySeconds, token);
  for (const Ref<Object>& button : pulsing) {
    // Not awaited, so the buttons bounce together and not in turn.
    ui::ExpandTwice(button, 0.8f, 1.1f, 0.1f, 1, 0.06f, CancellationSource::Linked(token));
  }
}

void HomeStart::OnClassicBtnClick() {
  // The save record and the runtime data each carry an adventure mark. Both are cleared before the
  // push, so that they agree when the play panel opens.
  Dao().isIntoAdventure = false;
  Shared<puzzle::TempRuntimeDate>().isAdventure = false;
  Stack().PushAsync("GameplayPanel").Forget();
  // Sent without waiting, so a slow write does not hold up the game.
  social::SendUnawaited(social::IncAsync(shell::PlayerDB::ClassicTotalClickCount(), 1));
}

Task<> HomeStart::OnAdventureBtnClick() {
  // A second tap during the wait would open a second screen. The push gives the input back.
  Stack().SetInteractable(false);
  co_await Delay(kAdventureDelaySeconds);
  co_await Stack().PushAsync("DailyChallengePixelPanel");
}

void HomeStart::OnSettingBtnClick() { Stack().PushAsync("HomeSettingPanel", false).Forget(); }

}  // namespace zembrel::screens
