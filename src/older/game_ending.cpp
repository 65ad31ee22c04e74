/*
 * Takes a finished game to its result screen, by one of two ways. A lost game goes through
 * `DealDead`, which either opens a revive offer or starts the timed `ResultRoad`; a won daily
 * level is booked by `CountWin` and shown by `DealEnd`. The methods work on the screen's current
 * game and on the global state, and hand their results to the next panel through the global pool,
 * which must be filled before the panel is pushed.
 */
#include "older/game_ending.h"

#include "frame/audio_system.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "older/board_fill.h"
#include "older/goal_count.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/scope.h"
#include "older/tray_dealer.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr int kReviveDealScore = 50;
// Both waits outlast the notice's fade-in, so it is fully visible before it is hidden again.
constexpr float kClassicResultWait = 3;
constexpr float kAdventureResultWait = 1.8f;
constexpr float kNoSpaceFadeIn = 1.2f;

}  // namespace

ZEMBREL_COMPONENT(GameEnding);

void GameEnding::Describe(Fields<GameEnding>& f) { f.Add(FIELD(screen)); }

void GameEnding::DealDead() {
  screen->DebugMenu().TurnOff();
  SavedGame& game = screen->Game();
  game.gameData.isEnd = true;
  game.gameData.enableDrag = false;
  frame::AudioSystem::Its().PauseMainBgm();
  AttrGameGlobal& state = State();
  // The count from before this game serves twice: it decides whether the score earns a revive, and
  // `Revive` puts it back. The raised count is set before the offer opens, so a game abandoned
  // there still counts as played.
  const int counted = state.classicPlayCount;
  if (game.classicData) state.classicPlayCount = counted + 1;
  PanelGame::ConfigAndSaveForStartNew();
  screen->Save();

  if (!OffersRevive(game.gameData, game.classicData.has_value(), counted, state.classicBestScore)) {
    ToPanelOver();
    // `OffersRevive` has just made sure that at least one is left, so this cannot go below zero.
    // In a classic game, each one used also lowers the score that `ClassicDealScore` gives.
    return;
  }
  // The offer itself uses a revive up, whatever the player does with it.
  --game.gameData.leftReviveTimes;
  // Beside the ad revive, a revive for coins when the switch offers it.
  screen->Revival().Open(
      state.ShowBgInter == 1,
      {.revive = [this, counted] { Revive(counted); },
       .decline = [this] { ToPanelOver(); },
       .stillOffered = [at = screen, serial = screen->Serial()] { return at && serial == at->Serial(); },
       .coins = [this] { return screen->Values().Coins(); }});
}

void GameEnding::Revive(int classicPlayCountBefore) {
  GameData& data = screen->Game().gameData;
  // Cleared before the deal, because the deal may set it again when no new piece fits, and the
  // test further down relies on that.
  data.isEnd = false;
  State().gameRunning = true;
  screen->Dealer().RefreshBottomShapes(kReviveDealScore);
  data.enableDrag = true;
  frame::AudioSystem::Its().PlaySound("Revive");
  // Put back before the test for a dead deal: if the board ends again, `DealDead` raises the count
  // from the old value, and the game is counted once, not twice.
  State().classicPlayCount = classicPlayCountBefore;
  frame::AudioSystem::Its().ContinueMainBgm();
  if (data.isEnd) return;  // The deal left nothing that fits: the board gives up shortly, once.
  screen->Save();
}

void GameEnding::ToPanelOver() {
  MyAdManager::Its().CloseNativeAD();
  frame::MyAsync::Its()
      .StartThrottling("ToPanelOver", [this](CancellationSource cts) { return ResultRoad(cts); })
      .Forget();
}

Task<> GameEnding::ResultRoad(CancellationSource cts) {
  const bool adventure = screen->GemMode() || screen->ScoreMode();
  frame::AudioSystem::Its().PlaySound(adventure ? "Fail" : "GameOver");
  // Not awaited: the board fills while the notice fades in, and the delay below alone sets how
  // long both are shown.
  screen->Fill().FillBoard(cts).Forget();
  const Ref<Object> notice = screen->NoSpaceNotice();
  notice->SetActive(true);
  ui::AllUiFromClearToOriginColor(notice, kNoSpaceFadeIn, cts);
  co_await frame::MyAsync::Delay(adventure ? kAdventureResultWait : kClassicResultWait, cts.Token());
  notice->SetActive(false);
  if (CanToHome()) co_await MyAdManager::Its().ShowInterstitialAd(false);
  if (cts.IsCancelled()) co_return;  // A new game began while the ad ran.
  if (adventure) {
    ToPanelAdventureOver();
    co_return;
  }
  const SavedGame& game = screen->Game();
  frame::Global& global = frame::Global::Its();
  // True when there is no new record: only a classic game that set one puts false here.
  global.ToPool(GlobalKeys::ToGameOver, !(game.classicData && game.classicData->newRecord));
  global.ToPool(GlobalKeys::NormalScore, game.gameData.normalScore);
  frame::UiFrame::Push(std::string(UiGroups::PanelClassicOver), true);
}

// The day's picture gains a cell.
void GameEnding::CountWin() {
  SavedGame& game = screen->Game();
  game.gameData.isEnd = true;
  game.gameData.enableDrag = false;
  AttrGameGlobal& state = State();
  // Comes before the day is used, since the day is an index into the played year's counts.
  state.TurnCompletesTo(PlayedYear());
  const int day = frame::Global::Its().IntFromPool(GlobalKeys::DaysFromCurrYear);
  // Days count from 1 and the list from 0, so day 1 raises entry 0. A day outside the list adds no
  // completion, though the gems below still count.
  if (day >= 1 && day <= static_cast<int>(state.completes->size())) ++state.completes[day - 1];
  if (game.gemModeData) state.gemCollectCount += GemsAsked(*game.gemModeData);
  PanelGame::ConfigAndSaveForStartNew();
  screen->Save();
}

// The result says that the day's picture has gained a cell.
void GameEnding::DealEnd() {
  frame::MyAsync::Its()
      .StartThrottling("ToPanelAdventureOver", [this](CancellationSource cts) { return AdventureOverRoad(cts); })
      .Forget();
}

Task<> GameEnding::AdventureOverRoad(CancellationSource cts) {
  co_await MyAdManager::Its().ShowInterstitialAd(false);
  ToPanelAdventureOver();
}

void GameEnding::ToPanelAdventureOver() {
  const SavedGame& game = screen->Game();
  frame::Global& global = frame::Global::Its();
  // Tells the result panel which kind of level ended, as both kinds of data are passed on and one
  // may be empty.
  global.ToPool(GlobalKeys::ToGemModeOver, game.gemModeData.has_value());
  global.ToPool(GlobalKeys::GemModeData, game.gemModeData);
  global.ToPool(GlobalKeys::ScoreModeData, game.scoreModeData);
  global.ToPool(GlobalKeys::NormalScore, game.gameData.normalScore);
  frame::UiFrame::Push(std::string(UiGroups::PanelAdventureOver), true);
}

}  // namespace zembrel::older
