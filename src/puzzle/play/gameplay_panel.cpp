#include "puzzle/play/gameplay_panel.h"

#include "engine/host/launch_options.h"
#include "puzzle/play/game_opening.h"
#include "puzzle/play/play_services.h"
#include "puzzle/play/player_progress.h"
#include "shell/gradient_background.h"
#include "shell/home_gate.h"
#include "ui/ui_stack.h"

namespace zembrel::puzzle {

ZEMBREL_COMPONENT(GameplayPanel);

void GameplayPanel::Describe(Fields<GameplayPanel>& f) {
  f.Base<UIPanel>();
  f.Add(FIELD(session)).Add(FIELD(opening));
  f.Add(FIELD(scores)).Add(FIELD(tray)).Add(FIELD(drag));
  f.Add(FIELD(tutorial)).Add(FIELD(board));
  f.Add(FIELD(homeMarker)).Add(FIELD(debugBtn));
  f.Add(FIELD(uisDebug));
  f.Method("SettingOnClick", &GameplayPanel::SettingOnClick).Method("DebugOnClick", &GameplayPanel::DebugOnClick);
  f.Method("BackOnClick", &GameplayPanel::BackOnClick).Method("VFXSelectOnClick", &GameplayPanel::VFXSelectOnClick);
}

void GameplayPanel::InitMatrix() {
  StopGame();
  board->CreateMatrix();
  tray->CreateMatrix();
  drag->CreateMatrix();
  tutorial->CreateMatrix();
}

void GameplayPanel::StartPaint() {
  Audio().StopBgm();
  Audio().PlayLoopBGM(kGameMusic);
  opening->Start().Forget();
}

void GameplayPanel::SavingStatus() {
  if (!HasEnded()) session->SavingStatus();
}

// A game given up keeps its running combo, which no later drop will end. It is stopped first: a deal that waits for a
// fill would save it again while the screen is on its way out. A game in which nothing fits any more is lost, though
// its end waited for the settings to close: it is recorded as its refused revive would record it (a classic game as a
// play with its score, a daily level as the end of the streak), and only here, as stopping it has cancelled that end.
void GameplayPanel::ConfigAndSaveForStartNew() {
  const Game& game = session->game;
  const bool isLost = HasEnded() && !IsWon(game) && CheckDead(game);
  StopGame();
  if (isLost) return RecordLoss(game);
  Progress().RaiseHighestCombo(game.gameData.combo).Forget();
  Dao().SaveWithoutBoard();
}

Task<> GameplayPanel::OnEnter(CancellationToken token) {
  InitMatrix();
  debugBtn->SetActive(Shared<LaunchOptions>().dev);
  co_await UIPanel::OnEnter(token);
  shell::GradientBackground::ApplyToMainCamera(shell::GradientBackground::kGameplay);
  StartPaint();
  RefreshHomeMarker();
}

Task<> GameplayPanel::OnExit(CancellationToken token) {
  StopGame();
  return UIPanel::OnExit(token);
}

Task<> GameplayPanel::OnEnterForeground(Ref<UIPanel>, CancellationToken) {
  RefreshHomeMarker();
  return {};
}

void GameplayPanel::StopGame() {
  scores->AwardPendingBonus();
  session->Abandon();
}

void GameplayPanel::RefreshHomeMarker() { homeMarker->SetActive(shell::CanToHome() && !Dao().btnHomeClicked); }

bool GameplayPanel::HasEnded() const { return session->game.gameData.isEnd; }

void GameplayPanel::SettingOnClick() {
  if (!HasEnded()) UiStack()->PushAsync("SettingPanel", false).Forget();
}

void GameplayPanel::DebugOnClick() {
  if (!HasEnded()) uisDebug->SetActive(!uisDebug->IsActive());
}

void GameplayPanel::BackOnClick() {
  if (HasEnded()) return;
  PlaySfx("SocialUi-Back");
  if (!Shared<TempRuntimeDate>().isAdventure) ConfigAndSaveForStartNew();
  Audio().StopBgm();
  Ads().HideBannerAd();
  UiStack()->ReplaceAsync("DailyChallengePixelPanel").Forget();
}

void GameplayPanel::VFXSelectOnClick() {
  if (HasEnded()) return;
  Ads().HideBannerAd();
  UiStack()->PushAsync("VFXSelectPanel", false).Forget();
}

}  // namespace zembrel::puzzle
