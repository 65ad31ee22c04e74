/*
 * Shows a run of the tower game and turns its events into screens, stored progress and ads.
 * SetCurGamePlay binds one mode; from then on its score events feed the score and the progress
 * bar, its finish and end events store the player's level and best, and its win and fail events
 * bring up the result view. The buttons lead back from that view into the mode through Relive,
 * Replay or NextLevel, or home to the menu. The mode must be bound before a button handler runs,
 * since several of them use curGamePlay untested.
 */
#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/canvas/slider.h"
#include "engine/canvas/text.h"
#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/launch_options.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/panels.h"
#include "minigames/spindrel/player_model.h"
#include "services/localization/localization.h"
#include "shell/ads/ad_manager.h"

namespace zembrel::spindrel {
namespace {

constexpr float kRestartFadeSeconds = 0.4f;

}  // namespace

ZEMBREL_COMPONENT(GamePanelController);

void GamePanelController::PlatformStrategyConfig::Describe(Fields<PlatformStrategyConfig>& f) {
  f.Add(FIELD(restartCnt)).Add(FIELD(playDuration));
}

void GamePanelController::Describe(Fields<GamePanelController>& f) {
  f.Add(FIELD(showRestartBtnDelaySeconds))
      .Add(FIELD(curLevelBkgImg))
      .Add(FIELD(curLevelText))
      .Add(FIELD(nextLevelBkgImg))
      .Add(FIELD(nextLevelText))
      .Add(FIELD(progressSlider))
      .Add(FIELD(scoreText))
      .Add(FIELD(resultScoreText))
      .Add(FIELD(bestScoreText))
      .Add(FIELD(reliveBtn))
      .Add(FIELD(restartBtn))
      .Add(FIELD(nextLevelBtn))
      .Add(FIELD(homeBtn))
      .Add(FIELD(backHomeBtn))
      .Add(FIELD(background))
      .Add(FIELD(mainPanel))
      .Add(FIELD(ratePanelPopupLevel))
      .Add(FIELD(ratePanel))
      .Add(FIELD(androidStrategy))
      .Add(FIELD(iosStrategy))
      .Method("RestartCurGamePlay", &GamePanelController::RestartCurGamePlay)
      .Method("OnAdToReliveBtnClicked", &GamePanelController::OnAdToReliveBtnClicked)
      .Method("NextLevelCurGamePlay", &GamePanelController::NextLevelCurGamePlay)
      .Method("OnHomeBtnClick", &GamePanelController::OnHomeBtnClick);
}

void GamePanelController::Init() {
  adManager = FindShared<shell::AdManager>();
  if (!adManager) LogWarning("The host has no AdManager: the tower-drop game runs without ads and revives");
}

void GamePanelController::OnCreate() {
  if (!playerModel) playerModel = PlayerModel::Instance();
  failedNote = GetObject().Find("Failed");
  // Taken before BestScoreText's result is first written over the label. Without a label the bare
  // "{0}" gives the number alone.
  bestScoreTextTmpl = bestScoreText ? bestScoreText->GetText() : "{0}";
  score.Subscribe(this, [this](int value) {
    if (scoreText) scoreText->SetText(std::to_string(value));
  });
  if (Shared<LaunchOptions>().dev) {
    devKeys = Shared<Input>().OnKeyDown().Subscribe([this](const std::string& key) { OnDevKey(key); });
  }
}

void GamePanelController::OnFirstFrame() {
  // UpdateLevelProgress replaces this sprite when a level is full; OnDisable and
  // NextLevelCurGamePlay put the kept one back.
  if (nextLevelBkgImg) nextLevelOriginBkg = nextLevelBkgImg->GetSprite();
  UpdateLevelView();
  curStrategyCfg = androidStrategy;
}

void GamePanelController::OnDestroy() { restartFade.Cancel(); }

void GamePanelController::OnPause(bool paused) {
  if (!paused) curTime = Time::Seconds();
}

void GamePanelController::OnDevKey(const std::string& key) {
  if (!IsRunning()) return;
  if (key == "a") playerModel->curLevel.Set(SaturatedSum(playerModel->curLevel.Get(), 1));
  if (key == "s") playerModel->curLevel.Set(1);
  if (key == "space") playerModel->Log();
}

// With no mode bound the cast of a null pointer gives null, so the answer is false.
bool GamePanelController::IsLevelMode() const {
  return dynamic_cast<const AbstractBaseLevelGamePlay*>(curGamePlay.Get()) != nullptr;
}

bool GamePanelController::IsTurboLevel() const {
  return dynamic_cast<const TurboLevelGamePlay*>(curGamePlay.Get()) != nullptr;
}

void GamePanelController::SetCurGamePlay(Ref<AbstractBaseGamePlay> value) {
  if (!value) return;
  // The menu has read the mode's levels already and keeps the player when they are refused; this read is a no-op.
  value->LoadLevels();
  // The menu binds a mode before this panel is first shown.
  if (!playerModel) playerModel = PlayerModel::Instance();
  // Drops the subscriptions to the mode bound before, whose events would otherwise still change
  // this panel's score and the player's progress.
  modeEvents.Clear();
  modeEvents.Add(value->WinEv().Subscribe([this] { OnWin(); }));
  modeEvents.Add(value->FailEv().Subscribe([this] { OnFail(); }));
  // The best is kept as the run ends, not once the death sound or the camera is done: the game may be killed before.
  modeEvents.Add(value->EndEv().Subscribe([this] { UpdateBestScore(score.Get()); }));
  // So is the level won, as the ball lands on the destination, in one write with the best: a kill between the two
  // would keep one without the other.
  modeEvents.Add(value->FinishEv().Subscribe([this] {
    playerModel->InOneWrite([this] {
      UpdateBestScore(score.Get());
      RaiseLevel();
    });
  }));
  modeEvents.Add(value->ScoreEv().Subscribe([this](const ScoreEvent& e) { OnGamePlayScore(e.score, e.comboCnt); }));
  curGamePlay = value;
  // The turbo level mode keeps no best score: the null property makes UpdateBestScore return at
  // once and OnEnable leave the label alone. The last branch takes whatever the three casts did
  // not match.
  if (dynamic_cast<TurboLevelGamePlay*>(value.Get())) {
    curBestScoreProperty = nullptr;
  } else if (dynamic_cast<LevelGamePlay*>(value.Get())) {
    curBestScoreProperty = &playerModel->levelModeBestScore;
  } else if (dynamic_cast<EndlessGamePlay*>(value.Get())) {
    curBestScoreProperty = &playerModel->endlessModeBestScore;
  } else {
    curBestScoreProperty = &playerModel->turboEndlessModeBestScore;
  }
  UpdateLevelView();
}

// The labels follow the player's stored level, not the mode's own level id. A player on level 7
// sees 7 and 8; the modes without levels leave 0 and 1.
void GamePanelController::UpdateLevelView() {
  int level = 0;
  if (dynamic_cast<TurboLevelGamePlay*>(curGamePlay.Get())) {
    level = PlayableLevel(playerModel->curTurboLevel.Get());
  } else if (dynamic_cast<LevelGamePlay*>(curGamePlay.Get())) {
    level = PlayableLevel(playerModel->curLevel.Get());
  }
  if (curLevelText) curLevelText->SetText(std::to_string(level));
  if (nextLevelText) nextLevelText->SetText(std::to_string(SaturatedSum(level, 1)));
}

std::string GamePanelController::BestScoreText(int best) const {
  return services::FormatText(bestScoreTextTmpl, {std::to_string(best)});
}

void GamePanelController::OnEnable() {
  curTime = Time::Seconds();
  if (progressSlider) progressSlider->GetObject().SetActive(IsLevelMode());
  if (scoreText) scoreText->GetObject().SetActive(!IsTurboLevel());
  if (curBestScoreProperty && bestScoreText) bestScoreText->SetText(BestScoreText(curBestScoreProperty->Get()));
  if (ratePanel) ratePanel->GetObject().SetActive(false);
}

// Leaves the panel as a new run expects to find it. Setting the score to 0 also rewrites scoreText
// through the subscription made in OnCreate.
void GamePanelController::OnDisable() {
  score.Set(0);
  if (progressSlider) progressSlider->SetValue(0);
  if (nextLevelBkgImg && nextLevelOriginBkg) nextLevelBkgImg->SetSprite(nextLevelOriginBkg);
  if (reliveBtn) reliveBtn->GetObject().SetActive(false);
  if (nextLevelBtn) nextLevelBtn->GetObject().SetActive(false);
  if (failedNote) failedNote->SetActive(false);
  HideRestartBtn();
}

void GamePanelController::OnGamePlayScore(int value, int) {
  // Score events carry the points of one pass, not a total, so they are summed here. The sum stops
  // at the largest int instead of wrapping.
  score.Set(SaturatedSum(score.Get(), value));
  UpdateLevelProgress();
}

void GamePanelController::UpdateLevelProgress() {
  const auto* level = dynamic_cast<const AbstractBaseLevelGamePlay*>(curGamePlay.Get());
  if (!level || !progressSlider) return;
  const float progress = std::clamp(level->Percent(), 0.0f, 1.0f);
  progressSlider->SetValue(progress);
  // A full bar gives the next level's badge the look of the current one, to show that it has been
  // reached.
  if (progress >= 1 && nextLevelBkgImg && curLevelBkgImg) nextLevelBkgImg->SetSprite(curLevelBkgImg->GetSprite());
}

// True shows the result view, false the running game. Hiding goes further than showing: the best
// score and the failed note are switched off here, but switched on by OnGamePlayResult and OnFail,
// since not each result wants them. The turbo level mode's score labels are left as they are.
void GamePanelController::ShowBasePopups(bool flag) {
  LogInfo("ShowBasePopups: {}", flag ? "True" : "False");
  if (background) background->SetActive(flag);
  if (homeBtn) homeBtn->GetObject().SetActive(flag);
  if (backHomeBtn) backHomeBtn->GetObject().SetActive(!flag);
  if (!IsTurboLevel()) {
    if (scoreText) scoreText->GetObject().SetActive(!flag);
    if (resultScoreText) resultScoreText->GetObject().SetActive(flag);
  }
  if (!flag && bestScoreText) bestScoreText->GetObject().SetActive(false);
  if (!flag && failedNote) failedNote->SetActive(false);
}

void GamePanelController::RaiseLevel() {
  if (dynamic_cast<TurboLevelGamePlay*>(curGamePlay.Get())) {
    // PlayableLevel is applied before the step, so the next level is counted from the one that
    // UpdateLevelView showed and not from the raw stored number.
    playerModel->curTurboLevel.Set(SaturatedSum(PlayableLevel(playerModel->curTurboLevel.Get()), 1));
  } else if (dynamic_cast<LevelGamePlay*>(curGamePlay.Get())) {
    playerModel->curLevel.Set(SaturatedSum(PlayableLevel(playerModel->curLevel.Get()), 1));
  }
}

void GamePanelController::OnWin() {
  // The finish event has raised the stored level before the win event arrives. In the level mode a
  // ratePanelPopupLevel of 5 therefore opens the panel after level 4 is won.
  if (playerModel->curLevel.Get() == ratePanelPopupLevel && ratePanel) ratePanel->GetObject().SetActive(true);
  if (nextLevelBtn) nextLevelBtn->GetObject().SetActive(true);
  OnGamePlayResult();
}

void GamePanelController::OnFail() {
  // Whether an ad is ready decides both buttons. With one, revive is offered and Restart fades in
  // after a delay; without one, Restart is the way on and comes up at once.
  const bool canRevive = adManager && adManager->CanShowInterstitialAd();
  if (reliveBtn) reliveBtn->GetObject().SetActive(canRevive);
  if (failedNote) failedNote->SetActive(true);
  if (canRevive) {
    RestartBtnFadeIn().Forget();
  } else {
    ImmediateShowRestartBtn();
  }
  OnGamePlayResult();
}

void GamePanelController::OnGamePlayResult() {
  LogInfo("OnGamePlayResult");
  // The attempt is kept in a member and not awaited, so the result view goes up without waiting
  // for the ad to close.
  adAttempt = TryShowAd();
  if (!IsTurboLevel()) {
    if (bestScoreText) bestScoreText->GetObject().SetActive(true);
    // The end event has normally stored this score already, and the call then returns without a
    // second write.
    UpdateBestScore(score.Get());
  }
  if (resultScoreText) resultScoreText->SetText(std::to_string(score.Get()));
  ShowBasePopups(true);
  UpdateLevelProgress();
}

void GamePanelController::UpdateBestScore(int value) {
  // An equal score is no new best and causes no write.
  if (!curBestScoreProperty || curBestScoreProperty->Get() >= value) return;
  curBestScoreProperty->Set(value);
  if (bestScoreText) bestScoreText->SetText(BestScoreText(value));
}

// Counts results in the player's model, so the count carries over from mode to mode. If the limit
// were 3, the stored count would go 1, 2, 0, with the ad tried at the third result. The return
// value tells whether an ad was shown as far as the ad manager reports it; without a manager it is
// false.
Task<bool> GamePanelController::TryShowAd() {
  curReplayCnt = 0;
  curTime = Time::Seconds();
  auto& count = playerModel->numberOfCheckoutInterfaces;
  const int results = SaturatedSum(count.Get(), 1);
  const bool due = results >= kResultsPerInterstitial;
  // The result that tries the interstitial stores the count back at 0 in its one write, whether or not an ad shows, and
  // before it shows: a game killed during the ad, or at a write of the full count, would otherwise try another at the
  // very next result.
  count.Set(due ? 0 : results);
  if (!due) co_return false;
  if (!adManager) {
    LogWarning("No AdManager: the interstitial after {} results is skipped", kResultsPerInterstitial);
    co_return false;
  }
  co_return co_await adManager->ShowInterstitialAd(true);
}

void GamePanelController::HideRestartBtn() {
  // A fade still waiting out its delay would bring the button back after it was hidden.
  restartFade.Cancel();
  if (restartBtn) restartBtn->GetObject().SetActive(false);
}

void GamePanelController::ImmediateShowRestartBtn() {
  if (!restartBtn) return;
  // A cancelled fade may have left the button partly transparent.
  if (const Ref<CanvasGroup> group = restartBtn->Get<CanvasGroup>()) group->SetAlpha(1);
  restartBtn->GetObject().SetActive(true);
  LogInfo("_restartBtn: {} (Button)", restartBtn->GetObject().Name());
}

Task<> GamePanelController::RestartBtnFadeIn() {
  // Ends an earlier fade first, so that two do not work on the same button. The new source is
  // linked to this object's destruction, and its token governs both the wait and the tween:
  // HideRestartBtn can stop the fade at either stage.
  restartFade.Cancel();
  restartFade = CancellationSource::Linked(DestroyToken());
  const CancellationToken token = restartFade.Token();
  co_await Delay(showRestartBtnDelaySeconds, token);
  LogInfo("RestartBtnFadeIn");
  if (!restartBtn) co_return;
  const Ref<CanvasGroup> group = restartBtn->GetObject().GetOrAdd<CanvasGroup>();
  // Set before the button is switched on, or it would show at its old alpha before the tween
  // starts.
  group->SetAlpha(0);
  restartBtn->GetObject().SetActive(true);
  TweenAlpha(group, 1, kRestartFadeSeconds).KillOn(token);
}

void GamePanelController::OnAdToReliveBtnClicked() {
  LogInfo("OnAdToReliveBtnClicked");
  ReliveCurGamePlay().Forget();
}

Task<> GamePanelController::ReliveCurGamePlay() {
  if (!adManager) co_return;
  // The ad comes first and the screen changes after it, so a refused ad leaves the result view
  // standing with its way to restart.
  if (!co_await adManager->ShowInterstitialAd(true)) {
    // The ad that was ready at the fall has gone: the button would do nothing however often it is tapped.
    LogInfo("No interstitial to pay the revive: only Restart is left");
    if (reliveBtn) reliveBtn->GetObject().SetActive(false);
    // A button still waiting for its delayed fade is shown now, with that fade cancelled. One
    // already visible keeps the fade it is in.
    if (restartBtn && !restartBtn->GetObject().IsActive()) {
      restartFade.Cancel();
      ImmediateShowRestartBtn();
    }
    co_return;
  }
  HideRestartBtn();
  ShowBasePopups(false);
  if (reliveBtn) reliveBtn->GetObject().SetActive(false);
  curGamePlay->Relive().Forget();
}

void GamePanelController::RestartCurGamePlay() {
  ShowBasePopups(false);
  HideRestartBtn();
  if (reliveBtn) reliveBtn->GetObject().SetActive(false);
  score.Set(0);
  // Must come before the progress is read again: Replay's Reset sets the crossed floors to 0, and
  // the bar is computed from them.
  curGamePlay->Replay().Forget();
  // Else the bar would show the run that ended until the first floor is passed.
  UpdateLevelProgress();
  ++curReplayCnt;
  // TryShowAd zeroes curReplayCnt at each result, so the count compared here covers the restarts
  // since the last one. OnRestartInterstitialClosed uses the flag up.
  isRePlayToShowAd = curReplayCnt >= curStrategyCfg.restartCnt;
}

void GamePanelController::OnRestartInterstitialClosed() {
  if (!isRePlayToShowAd) return;
  // Cleared before Play, so that a second close without a new restart does nothing.
  isRePlayToShowAd = false;
  if (curGamePlay) curGamePlay->Play();
}

void GamePanelController::NextLevelCurGamePlay() {
  ShowBasePopups(false);
  if (nextLevelBtn) nextLevelBtn->GetObject().SetActive(false);
  if (ratePanel) ratePanel->GetObject().SetActive(false);
  if (auto* level = dynamic_cast<AbstractBaseLevelGamePlay*>(curGamePlay.Get())) {
    score.Set(0);
    // Moves the mode's own level id on by one and rebuilds the tower. The player's stored level
    // was raised when the ball reached the destination, so UpdateLevelView just reads it here.
    level->NextLevel();
    UpdateLevelView();
    UpdateLevelProgress();
    if (nextLevelBkgImg && nextLevelOriginBkg) nextLevelBkgImg->SetSprite(nextLevelOriginBkg);
  }
}

void GamePanelController::OnHomeBtnClick() {
  ShowBasePopups(false);
  if (curGamePlay) {
    curGamePlay->SetEnabled(false);
    // Must follow the switch-off: disabling the mode resets it, which recycles the floors and
    // hides the first one. This shows that floor again for the menu.
    curGamePlay->ShowFirstFloor();
  }
  GetObject().SetActive(false);
  if (mainPanel) mainPanel->SetActive(true);
}

}  // namespace zembrel::spindrel
