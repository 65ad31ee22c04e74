#include "puzzle/play/game_ending.h"

#include "effects/board/board_fill.h"
#include "puzzle/play/classic_result.h"
#include "puzzle/play/play_services.h"
#include "puzzle/play/player_progress.h"
#include "puzzle/play/uncovered.h"
#include "shell/home_gate.h"
#include "ui/stepped_animations.h"
#include "ui/ui_stack.h"

namespace zembrel::puzzle {
namespace {

constexpr int kDeadDealShownMs = 300;
constexpr int kBeforeCelebrationMs = 1000;
constexpr float kFillRowSeconds = 0.1f;
constexpr float kNoSpaceFadeSeconds = 1.2f;
constexpr int kClassicLossShownMs = 3000;
constexpr int kLevelLossShownMs = 1800;
constexpr float kAdFailFadeSeconds = 0.5f;
constexpr int kAdFailShownMs = 2900;

}  // namespace

ZEMBREL_COMPONENT(GameEnding);

void GameEnding::Describe(Fields<GameEnding>& f) {
  f.Add(FIELD(panel)).Add(FIELD(session)).Add(FIELD(scores));
  f.Add(FIELD(tray)).Add(FIELD(revive)).Add(FIELD(board));
  f.Add(FIELD(levelEffects)).Add(FIELD(parentNoLeftSpace));
  f.Add(FIELD(parentAdFail));
}

Task<> GameEnding::DealDead() {
  Game& game = session->game;
  game.gameData.isEnd = true;
  game.gameData.enableDrag = false;
  Audio().StopLoopBGM(kGameMusic);
  scores->AwardPendingBonus();
  session->SavingStatus();

  co_await WaitUntilUncovered(panel, session->Token());
  if (OffersRevive(game, Dao().classicPlayCount, Dao().classicBestScore)) {
    --game.gameData.leftReviveTimes;
    if (co_await PayForRevive(co_await revive->RevivePanel(panel, session->Token()))) co_return Revive();
  }
  co_await ToPanelOver();
}

Task<> GameEnding::DealEnd() {
  const Game& game = session->game;
  const CancellationToken token = session->Token();
  // Before the celebration: quitting during it must not cost the win.
  co_await WithCancellation(RecordDailyWin(game), token);

  co_await DelayMs(kBeforeCelebrationMs, token);
  Audio().StopLoopBGM(kGameMusic);
  co_await (game.scoreModeData ? levelEffects->AnimScoreModeWin(game.scoreModeData->targetScore)
                               : levelEffects->AnimGemModeWin());
  co_await WithCancellation(Ads().ShowInterstitialAd(), token);
  co_await WaitUntilUncovered(panel, token);
  ToPanelAdventureOver();
}

Task<> GameEnding::CheckDeadAfterDeal() {
  if (!CheckDead(session->game)) co_return;
  session->game.gameData.isEnd = true;
  co_await DelayMs(kDeadDealShownMs, session->Token());
  co_await DealDead();
}

Task<bool> GameEnding::PayForRevive(ReviveChoice choice) {
  if (choice == ReviveChoice::None) co_return false;
  if (choice == ReviveChoice::Coins) co_return co_await PayCoinsForRevive();
  const bool watched = co_await WithCancellation(Ads().ShowInterstitialAd(true), session->Token());
  if (watched) {
    DealRevive();
  } else {
    ShowAdFailure().Forget();
  }
  co_return watched;
}

// The revived game is on disk before the coins are taken, as a purchase's goods go before its price: a kill between
// the two may give the revive for nothing, but never takes the coins and brings back the game in which nothing fits. A
// save that the disk refuses (a full disk) leaves the revive unpaid for the same reason: the game goes on in memory,
// and a kill then brings back the last save that reached the disk, the game at its offer.
Task<bool> GameEnding::PayCoinsForRevive() {
  // Decided on this device's copy of the coins, and never below zero. The copy may have fallen below the price since
  // the offer showed it (another device spent them while this one read): then nothing is dealt or saved.
  if (co_await Progress().Read(social::Counter::Coins) < kReviveCoinCost) co_return false;
  const Game dead = session->game;
  DealRevive();
  if (!Dao().WaitForSaves()) co_return true;
  // Ended in memory until the take answers, though the file holds the revived game: the play screen's buttons stay shut
  // meanwhile, and only a yes lets the game go on.
  session->game.gameData.isEnd = true;
  // Refused when the copy no longer holds the price (another device's spend came in since the read), when a read that
  // the spend needs fails, or when another account signs in while the spend waits its turn. The game then ends as it
  // does when the offer is declined, and the end's own save takes out the revived game.
  if (co_await Progress().TrySpend(social::Counter::Coins, kReviveCoinCost)) co_return true;
  // What the revive has counted of a game that came back at its offer stays counted, under the revive's id.
  const std::optional<ClassicData> counted = session->game.classicData;
  session->game = dead;
  if (counted) {
    session->game.classicData->gameId = counted->gameId;
    session->game.classicData->scoreCounted = counted->scoreCounted;
  }
  co_return false;
}

// Deals the revive's pieces and saves the game with them. A game that came back at its offer may have had its end
// counted before the app closed: its score so far is counted now, once, and the revive goes on under a new id. The
// total that counts it is on the disk, with that id, before the cloud hears of it: a kill then brings back the revived
// game, never the one to count again.
void GameEnding::DealRevive() {
  const bool counted = std::exchange(session->openedAtItsEnd, false);
  if (counted) RecordRevive(session->game);
  session->game.gameData.isEnd = false;
  session->RefreshBottomShapes(kReviveDealScore);
  if (counted) RaiseTotalScore(Dao().WaitForSaves());
}

void GameEnding::Revive() {
  Game& game = session->game;
  game.gameData.isEnd = false;
  game.gameData.enableDrag = true;
  tray->Offer(game, session->Token());
  PlaySfx("Revive");
  Audio().PlayLoopBGM(kGameMusic);
  CheckDeadAfterDeal().Forget();
}

Task<> GameEnding::ShowAdFailure() {
  ui::FadeIn(parentAdFail, kAdFailFadeSeconds);
  co_await DelayMs(kAdFailShownMs, session->Token());
  parentAdFail->SetActive(false);
}

Task<> GameEnding::ToPanelOver() {
  const bool isClassic = session->game.classicData.has_value();
  const CancellationToken token = session->Token();
  RecordLoss(session->game);

  PlaySfx(isClassic ? "GameOver" : "Fail");
  session->HoldDuring(effects::AnimMainMatrixFillAllThenReturn(board, kFillRowSeconds, false, 0, token)).Forget();
  ui::FadeIn(parentNoLeftSpace, kNoSpaceFadeSeconds);
  co_await DelayMs(isClassic ? kClassicLossShownMs : kLevelLossShownMs, token);

  if (shell::CanToHome()) co_await WithCancellation(Ads().ShowInterstitialAd(), token);
  co_await WaitUntilUncovered(panel, token);
  if (isClassic) {
    ToPanelClassicOver();
  } else {
    ToPanelAdventureOver();
  }
}

void GameEnding::ToPanelClassicOver() {
  const Game& game = session->game;
  TempRuntimeDate& next = Shared<TempRuntimeDate>();
  next.toGameOver = !game.classicData->newRecord;
  next.normalScore = game.gameData.normalScore;
  panel->UiStack()->ReplaceAsync<ClassicResult>("ClassicOverPanel", {next.toGameOver, next.normalScore}).Forget();
}

void GameEnding::ToPanelAdventureOver() {
  const Game& game = session->game;
  TempRuntimeDate& next = Shared<TempRuntimeDate>();
  next.toGemModeOver = game.gemModeData.has_value();
  next.gemModeData = game.gemModeData;
  next.scoreModeData = game.scoreModeData;
  next.normalScore = game.gameData.normalScore;
  panel->UiStack()->ReplaceAsync("AdventureOverPanel").Forget();
}

}  // namespace zembrel::puzzle
