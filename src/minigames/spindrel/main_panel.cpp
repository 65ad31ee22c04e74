/*
 * Runs the main menu: it shows the player's level on the buttons, opens the locks, and starts the
 * chosen mode. A press goes through IsGamePlayReady, then for the locked modes a level check, then
 * EnterGamePlay, which loads the levels and swaps the menu for the game panel. Two things arrive
 * on their own time, the game-play object and the player's progress; a press made before both are
 * there is kept in fromBtnCb, and whichever arrives last runs it.
 */
#include "engine/async/wait.h"
#include "engine/audio/mixer.h"
#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/text.h"
#include "engine/canvas/toggle.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "engine/scene/object_tweens.h"
#include "minigames/spindrel/ball.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/mini_game_spindrel.h"
#include "minigames/spindrel/panels.h"
#include "minigames/spindrel/player_model.h"
#include "platform/database.h"
#include "services/localization/localization.h"

namespace zembrel::spindrel {
namespace {

constexpr float kNoticeSeconds = 2.2f;
// From where the notice stands to just below the title's line, which it is never drawn over.
constexpr float kNoticeRise = 45;

}  // namespace

ZEMBREL_COMPONENT(MainPanelController);

// offlineNote and noticeText are not registered here: OnCreate finds them by child name under
// loadingPanel and noticeBar, so those names in the template matter.
void MainPanelController::Describe(Fields<MainPanelController>& f) {
  f.Add(FIELD(endlessUnlockLevel))
      .Add(FIELD(turboUnlockLevel))
      .Add(FIELD(turboEndlessUnlockLevel))
      .Add(FIELD(soundToggle))
      .Add(FIELD(settingToggle))
      .Add(FIELD(exitGameBtn))
      .Add(FIELD(gamePanel))
      .Add(FIELD(noticeBar))
      .Add(FIELD(endlessBtn))
      .Add(FIELD(turboBtn))
      .Add(FIELD(turboEndlessBtn))
      .Add(FIELD(loadingPanel))
      .Add(FIELD(levelBtnText))
      .Add(FIELD(turboBtnText))
      .Method("OnLevelBtnClick", &MainPanelController::OnLevelBtnClick)
      .Method("OnEndlessBtnClick", &MainPanelController::OnEndlessBtnClick)
      .Method("OnTurboBtnClick", &MainPanelController::OnTurboBtnClick)
      .Method("OnTurboEndlessBtnClick", &MainPanelController::OnTurboEndlessBtnClick)
      .Method("ExitMiniGame", &MainPanelController::ExitMiniGame);
}

void MainPanelController::OnCreate() {
  playerModel = PlayerModel::Instance();
  if (loadingPanel) offlineNote = loadingPanel->Find("Offline");
  if (noticeBar) {
    if (const Ref<Object> text = noticeBar->Find("Text")) noticeText = text->Get<Text>();
    // Taken before the first notice, since ShowNotice overwrites the text and ShowLevelLimitMsg
    // needs the pattern each time.
    if (noticeText) noticeTextTmpl = noticeText->GetText();
    // Kept against its anchor: the menu is not laid out yet, and where the anchor falls changes with the screen.
    noticeBarOriginPos = noticeBar->AnchoredPosition();
  }
  // A bundle fetched before these labels were patterns gives a plain "LEVEL 1", which keeps the English pattern.
  const auto takePattern = [](const Ref<Text>& text, std::string& pattern) {
    if (text && text->GetText().find("{0}") != std::string::npos) pattern = text->GetText();
  };
  takePattern(levelBtnText, levelBtnTextTmpl);
  takePattern(turboBtnText, turboBtnTextTmpl);
  const int soundState = Shared<StoredSettings>().GetInt(SOUND_STATE_KEY, 1);
  // The toggle is a mute switch: on means silent, while the stored value is 1 for sound. A missing
  // setting counts as 1. The state is set silently, and before the subscription below, so that
  // restoring it does not save it again.
  if (soundToggle) soundToggle->SetIsOnSilently(soundState != 1);
  Shared<Mixer>().SetListenerVolume(soundState == 1 ? 1.0f : 0.0f);
  if (soundToggle) soundToggle->onValueChanged.Subscribe(this, [this](bool isOn) { OnSoundToggleValueChanged(isOn); });
}

void MainPanelController::OnSoundToggleValueChanged(bool isOn) {
  Shared<Mixer>().SetListenerVolume(isOn ? 0.0f : 1.0f);
  Shared<StoredSettings>().SetInt(SOUND_STATE_KEY, isOn ? 0 : 1);
  Shared<StoredSettings>().Save();
}

void MainPanelController::OnEnable() {
  LogInfo("Spindrel main menu shown");
  UpdateView().Forget();
}

// The labels are filled twice: at once from whatever the model holds, and again when the progress
// is in. Locks wait for the progress, because a level read too early would leave them shut. The
// local copy of the pointer keeps the model alive for as long as the wait polls it.
Task<> MainPanelController::UpdateView() {
  UpdateBtnText();
  const std::shared_ptr<PlayerModel> model = playerModel;
  co_await WaitUntil([model] { return model->DateLoaded(); }, RunningToken());
  UpdateModeBtnLockState(endlessBtn, endlessUnlockLevel);
  UpdateModeBtnLockState(turboBtn, turboUnlockLevel);
  UpdateModeBtnLockState(turboEndlessBtn, turboEndlessUnlockLevel);
  UpdateBtnText();
}

void MainPanelController::UpdateBtnText() {
  const auto label = [](const Ref<Text>& text, const std::string& pattern, int level) {
    if (text) text->SetText(services::FormatText(pattern, {std::to_string(PlayableLevel(level))}));
  };
  label(levelBtnText, levelBtnTextTmpl, playerModel->curLevel.Get());
  label(turboBtnText, turboBtnTextTmpl, playerModel->curTurboLevel.Get());
}

void MainPanelController::UpdateModeBtnLockState(const Ref<Button>& button, int limit) {
  // Locks are opened here and never closed, so a button below its limit keeps the look the
  // template gave it. With a limit of 3, level 2 returns here and level 3 goes on.
  if (!button || PlayableLevel(playerModel->curLevel.Get()) < limit) return;
  if (const Ref<Object> lock = button->GetObject().Find("lock")) lock->SetActive(false);
  if (const Ref<Object> label = button->GetObject().Find("Text")) label->SetOffsets(Vec2(0), Vec2(0));
}

void MainPanelController::OnDisable() {
  ResetNoticeBarState();
  if (settingToggle) settingToggle->SetIsOn(false);
}

// Puts the notice back, invisible, at its starting place. The tweens on both targets, the bar's
// position and the group's alpha, are stopped before the values are set, or a running one would
// write over them on its next step.
void MainPanelController::ResetNoticeBarState() {
  if (!noticeBar) return;
  KillTweens(noticeBar);
  if (const Ref<CanvasGroup> group = noticeBar->Get<CanvasGroup>()) {
    KillTweens(group);
    group->SetAlpha(0);
  }
  noticeBar->SetAnchoredPosition(noticeBarOriginPos);
}

void MainPanelController::ShowNotice(const std::string& text) {
  if (!noticeBar) return;
  // The rise below is relative to where the bar stands, so without this a second notice during the
  // first would start partway up and climb too far.
  ResetNoticeBarState();
  if (noticeText) noticeText->SetText(text);
  const Ref<CanvasGroup> group = noticeBar->GetOrAdd<CanvasGroup>();
  group->SetAlpha(1);
  TweenMoveBy(noticeBar, Space::Local, Vec3(0, kNoticeRise, 0), kNoticeSeconds);
  // Fully visible for the first 1.1 of the 2.2 seconds, then faded out over the other 1.1 while it
  // still rises.
  TweenAlpha(group, 0, kNoticeSeconds / 2).SetDelay(kNoticeSeconds / 2);
}

// True means the mode is locked and the caller must stop. With a limit of 5, a player at level 4
// gets a notice naming level 5; at level 5 the answer is false and nothing is shown.
bool MainPanelController::ShowLevelLimitMsg(int limit) {
  if (PlayableLevel(playerModel->curLevel.Get()) >= limit) return false;
  ShowNotice(services::FormatText(noticeTextTmpl, {std::to_string(limit)}));
  return true;
}

void MainPanelController::SetGamePlay(Ref<Object> value) {
  gamePlay = value;
  levelGamePlay = value->Get<LevelGamePlay>();
  turboLevelGamePlay = value->Get<TurboLevelGamePlay>();
  endlessGamePlay = value->Get<EndlessGamePlay>();
  turboEndlessGamePlay = value->Get<TurboEndlessGamePlay>();
  // While RunWhenLoaded is still waiting for the progress, the overlay and the kept press are left
  // to it. The press is cleared before it is called, because the handler passes through
  // IsGamePlayReady again and may store itself anew.
  if (loadingPanel && loadingPanel->IsActive() && !waitingForModel) {
    loadingPanel->SetActive(false);
    if (const auto handler = std::exchange(fromBtnCb, nullptr)) (this->*handler)();
  }
}

// A press before the game play or the player's progress is there waits under the loading overlay.
bool MainPanelController::IsGamePlayReady(void (MainPanelController::*handler)()) {
  if (gamePlay && playerModel->DateLoaded()) return true;
  // A later press replaces an earlier one, so at most one mode starts when the wait ends.
  fromBtnCb = handler;
  if (loadingPanel) loadingPanel->SetActive(true);
  // The flag allows one waiting task at a time, however many presses come. When only the game-play
  // object is missing, no task is needed: SetGamePlay runs the press.
  if (!playerModel->DateLoaded() && !waitingForModel) RunWhenLoaded().Forget();
  return false;
}

Task<> MainPanelController::RunWhenLoaded() {
  waitingForModel = true;
  const std::shared_ptr<PlayerModel> model = playerModel;
  // The progress comes once the service can be reached again; until then the overlay says what it waits for.
  co_await WaitUntil(
      [this, model] {
        // Set on every poll, so the note comes and goes with the connection during the wait.
        if (offlineNote) offlineNote->SetActive(!platform::RealtimeClient().IsConnected());
        return model->DateLoaded();
      },
      DestroyToken());
  if (offlineNote) offlineNote->SetActive(false);
  waitingForModel = false;
  // The progress came first: the overlay stays up and the press stays kept. With waitingForModel
  // now false, SetGamePlay will finish both.
  if (!gamePlay) co_return;
  if (loadingPanel) loadingPanel->SetActive(false);
  if (const auto handler = std::exchange(fromBtnCb, nullptr)) (this->*handler)();
}

void MainPanelController::OnLevelBtnClick() {
  if (!IsGamePlayReady(&MainPanelController::OnLevelBtnClick)) return;
  // A refused level file stops here, before the mode is given a level id.
  if (!LoadModeLevels(*levelGamePlay)) return;
  levelGamePlay->SetCurLevelId(PlayableLevel(playerModel->curLevel.Get()));
  LogInfo("curLevelId: {}", levelGamePlay->CurLevelId());
  EnterGamePlay(levelGamePlay);
}

void MainPanelController::OnEndlessBtnClick() {
  if (!IsGamePlayReady(&MainPanelController::OnEndlessBtnClick)) return;
  // Checked after readiness, never before: the limit is compared with the player's level, which
  // means nothing until the progress has loaded.
  if (ShowLevelLimitMsg(endlessUnlockLevel)) return;
  EnterGamePlay(endlessGamePlay);
}

void MainPanelController::OnTurboBtnClick() {
  if (!IsGamePlayReady(&MainPanelController::OnTurboBtnClick)) return;
  if (ShowLevelLimitMsg(turboUnlockLevel)) return;
  turboLevelGamePlay->SetCurLevelId(PlayableLevel(playerModel->curTurboLevel.Get()));
  EnterGamePlay(turboLevelGamePlay);
}

void MainPanelController::OnTurboEndlessBtnClick() {
  if (!IsGamePlayReady(&MainPanelController::OnTurboEndlessBtnClick)) return;
  if (ShowLevelLimitMsg(turboEndlessUnlockLevel)) return;
  EnterGamePlay(turboEndlessGamePlay);
}

// Turns an Error from loading into a log line, a notice and false, so a click handler need only
// return. Other exception types pass through.
bool MainPanelController::LoadModeLevels(AbstractBaseGamePlay& mode) {
  try {
    mode.LoadLevels();
    return true;
  } catch (const Error& error) {
    // The player's progress is untouched; a whole file on a later visit plays.
    LogError("The tower-drop game cannot open a mode: {}", error.what());
    ShowNotice(services::Tr("spindrelModeDamaged"));
    return false;
  }
}

void MainPanelController::EnterGamePlay(const Ref<AbstractBaseGamePlay>& mode) {
  // Nothing has been switched yet, so a refusal leaves the menu as it was.
  if (!LoadModeLevels(*mode)) return;
  gamePlay->SetActive(true);
  // The panel is given its mode before it is activated, so it does not come up without one. The
  // menu goes last, and its OnDisable then clears any notice still rising.
  gamePanel->SetCurGamePlay(mode);
  gamePanel->GetObject().SetActive(true);
  mode->SetEnabled(true);
  GetObject().SetActive(false);
  // Counts entries into all modes together: the first leaves the ball as it is, and from the
  // second on the ball of the mode entered is reset.
  if (++timesOfEnterGamePlay >= 2) mode->GetBall()->Reset();
}

void MainPanelController::ExitMiniGame() {
  // Looked up on the first exit and kept. Its miniGame link is set by the host side once the panel
  // has been pushed.
  if (!spindrel_UIPanel) spindrel_UIPanel = GetObject().GetInParents<Spindrel_UIPanel>();
  if (!spindrel_UIPanel || !spindrel_UIPanel->miniGame) {
    LogError("Spindrel_UIPanel not found");
    return;
  }
  spindrel_UIPanel->miniGame->ExitGame().Forget();
}

}  // namespace zembrel::spindrel
