#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/async/observable.h"
#include "engine/canvas/pointer_events.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "minigames/spindrel/scope.h"
#include "ui/ui_panel.h"

namespace zembrel {
class AudioListener;
class Button;
class Camera;
class CanvasGroup;
class Image;
class Slider;
class Text;
class Toggle;
}  // namespace zembrel
namespace zembrel::shell {
class AdManager;
}

namespace zembrel::spindrel {

class AbstractBaseGamePlay;
class AbstractBaseLevelGamePlay;
class EndlessGamePlay;
class LevelGamePlay;
class MiniGame_Spindrel;
class PlayerModel;
class TurboEndlessGamePlay;
class TurboLevelGamePlay;
class RatePanelController;

// The in-game panel: bound to the one mode the menu enabled, it shows the level, its progress, the score and the
// best, and the result pop-ups; it paces interstitial ads over results and pays a revive with one.
class GamePanelController : public Component {
 public:
  static constexpr int kResultsPerInterstitial = 4;

  struct PlatformStrategyConfig {
    static void Describe(Fields<PlatformStrategyConfig>& f);
    int restartCnt = 3;
    int playDuration = 60;
  };

  static void Describe(Fields<GamePanelController>& f);

  // Takes the host's ads.
  void Init();
  const Ref<AbstractBaseGamePlay>& CurGamePlay() const { return curGamePlay; }
  void SetCurGamePlay(Ref<AbstractBaseGamePlay> value);

  void RestartCurGamePlay();
  void OnAdToReliveBtnClicked();
  void NextLevelCurGamePlay();
  void OnHomeBtnClick();
  int Score() const { return score.Get(); }
  // Whether the last result screen's interstitial attempt has ended.
  Task<bool> LastAdAttempt() const { return adAttempt; }
  // Whether the restarts since the last result have reached the strategy's count.
  bool IsRePlayToShowAd() const { return isRePlayToShowAd; }
  // Meant for the close of an interstitial after that many restarts: with the count reached it starts afresh and the
  // run goes on. No ad is shown for restarts yet, so nothing calls it.
  void OnRestartInterstitialClosed();

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;
  void OnDestroy() override;
  void OnPause(bool paused) override;

  // A win's level, raised as the ball lands and before the result; the result reads the raised one.
  void RaiseLevel();
  void OnWin();
  void OnFail();
  void OnGamePlayScore(int value, int comboCnt);
  void OnGamePlayResult();
  void UpdateLevelProgress();
  void UpdateLevelView();
  void UpdateBestScore(int value);
  void ShowBasePopups(bool flag);
  void HideRestartBtn();
  void ImmediateShowRestartBtn();
  Task<> RestartBtnFadeIn();
  Task<bool> TryShowAd();
  Task<> ReliveCurGamePlay();
  std::string BestScoreText(int best) const;
  bool IsLevelMode() const;
  bool IsTurboLevel() const;
  void OnDevKey(const std::string& key);

  float showRestartBtnDelaySeconds = 2;
  Ref<Image> curLevelBkgImg;
  Ref<Text> curLevelText;
  Ref<Image> nextLevelBkgImg;
  Ref<Text> nextLevelText;
  Ref<Slider> progressSlider;
  Ref<Text> scoreText;
  Ref<Text> resultScoreText;
  Ref<Text> bestScoreText;
  Ref<Button> reliveBtn;
  Ref<Button> restartBtn;
  Ref<Button> nextLevelBtn;
  Ref<Button> homeBtn;
  Ref<Button> backHomeBtn;
  Ref<Object> background;
  Ref<Object> mainPanel;
  // The headline over a fail's result, as the win's has one over Next level. A bundle of an earlier build has none.
  Ref<Object> failedNote;
  int ratePanelPopupLevel = 5;
  Ref<RatePanelController> ratePanel;
  PlatformStrategyConfig androidStrategy;
  PlatformStrategyConfig iosStrategy;

  std::shared_ptr<PlayerModel> playerModel;
  Ref<AbstractBaseGamePlay> curGamePlay;
  Property<int>* curBestScoreProperty = nullptr;
  std::string bestScoreTextTmpl;
  Property<int> score{0};
  Sprite nextLevelOriginBkg;
  PlatformStrategyConfig curStrategyCfg;
  int curReplayCnt = 0;
  double curTime = 0;
  bool isRePlayToShowAd = false;
  Ref<shell::AdManager> adManager;
  Subscriptions modeEvents;
  Subscription devKeys;
  CancellationSource restartFade;
  Task<bool> adAttempt;
};

// The main menu: the four modes, their locks and level labels, the sound switch and the way out.
class MainPanelController : public Component {
 public:
  static constexpr const char* SOUND_STATE_KEY = "sound_state";

  static void Describe(Fields<MainPanelController>& f);

  // The game-play object has come: its modes are taken, and a mode pressed while it was loading starts.
  void SetGamePlay(Ref<Object> value);
  const Ref<Object>& GamePlay() const { return gamePlay; }

  void OnLevelBtnClick();
  void OnEndlessBtnClick();
  void OnTurboBtnClick();
  void OnTurboEndlessBtnClick();
  void ExitMiniGame();
  int TimesOfEnterGamePlay() const { return timesOfEnterGamePlay; }

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  Task<> UpdateView();
  // The model's two levels on their buttons: level 1 while the progress is still on its way.
  void UpdateBtnText();
  void UpdateModeBtnLockState(const Ref<Button>& button, int limit);
  void EnterGamePlay(const Ref<AbstractBaseGamePlay>& mode);
  // Reads the mode's levels; when they are refused, tells the player and keeps the menu.
  bool LoadModeLevels(AbstractBaseGamePlay& mode);
  void ShowNotice(const std::string& text);
  void ResetNoticeBarState();
  bool ShowLevelLimitMsg(int limit);
  bool IsGamePlayReady(void (MainPanelController::*handler)());
  Task<> RunWhenLoaded();
  void OnSoundToggleValueChanged(bool isOn);

  int timesOfEnterGamePlay = 0;
  int endlessUnlockLevel = 3;
  int turboUnlockLevel = 5;
  int turboEndlessUnlockLevel = 8;
  Ref<Toggle> soundToggle;
  Ref<Toggle> settingToggle;
  Ref<Button> exitGameBtn;
  Ref<GamePanelController> gamePanel;
  Ref<Object> noticeBar;
  Ref<Button> endlessBtn;
  Ref<Button> turboBtn;
  Ref<Button> turboEndlessBtn;
  Ref<Object> loadingPanel;
  // On the loading overlay: why a press waits, while the service cannot be reached. A bundle of an earlier build has
  // none.
  Ref<Object> offlineNote;
  Ref<Text> levelBtnText;
  Ref<Text> turboBtnText;

  void (MainPanelController::*fromBtnCb)() = nullptr;
  Ref<Object> gamePlay;
  Ref<class Spindrel_UIPanel> spindrel_UIPanel;
  std::shared_ptr<PlayerModel> playerModel;
  Ref<LevelGamePlay> levelGamePlay;
  Ref<TurboLevelGamePlay> turboLevelGamePlay;
  Ref<EndlessGamePlay> endlessGamePlay;
  Ref<TurboEndlessGamePlay> turboEndlessGamePlay;
  Ref<Text> noticeText;
  std::string noticeTextTmpl;
  // The labels' texts as the template gives them, "{0}" standing for the level.
  std::string levelBtnTextTmpl = "LEVEL {0}";
  std::string turboBtnTextTmpl = "TURBO {0}";
  Vec2 noticeBarOriginPos{0};
  bool waitingForModel = false;
};

// The row of stars: a tap fills them up to the star tapped, and tells `onRate` the rating it gives.
class RateGroup : public Component, public IClickHandler {
 public:
  static void Describe(Fields<RateGroup>& f);

  // The new rating after each tap on a star; a template may bind its own calls to it.
  Event<int> onRate;

  int Rate() const { return rate; }
  void OnPointerClick(const PointerEvent& event) override;
  // Empty stars and no rating.
  void Reset();

 private:
  void OnFirstFrame() override;
  void Show();

  Sprite checkStateSprite;
  std::vector<Ref<Image>> images;
  Sprite originSprite;
  int rate = 0;
};

// Asks for a rating after a win at a given level; five stars open the store page.
class RatePanelController : public Component {
 public:
  static void Describe(Fields<RatePanelController>& f);
  void OnSubmitBtnClick();
  // Closes without a rating.
  void Dismiss();

 private:
  void OnCreate() override;
  void OnDisable() override;

  std::string rateAndroidUrl;
  std::string rateIosUrl;
  int rateLimit = 4;
  Ref<RateGroup> rateGroup;
  Ref<Button> submitBtn;
};

// The game's one panel on its own stack: the menu, the in-game panel, a loading overlay and the rate pop-up.
class Spindrel_UIPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<Spindrel_UIPanel>& f);

  Ref<MainPanelController> MainPanel;
  Ref<GamePanelController> GamePanel;
  Ref<Object> LoadingPanel;
  Ref<RatePanelController> RatePanel;
  Ref<MiniGame_Spindrel> miniGame;

  void Clear() {}

 protected:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
};

// Lets the game play's sound be heard while its toggle is on, by opening and closing the audio listener of the
// level game play that holds it. Without such a game play above it, or a listener in that, it warns and does nothing.
class SoundMonitoring : public Component {
 public:
  Ref<AudioListener> Listener() const { return listener; }

 private:
  void OnCreate() override;
  void OnToggleValueChanged(bool isChecked);

  Ref<AudioListener> listener;
};

// Passes pointer events on to other objects: each of `listeners`, in order, hears the event through its own handlers
// of that kind, as if the pointer had sent it there. A listener that has gone is skipped.
class EventHub : public Component {
 public:
  static void Describe(Fields<EventHub>& f);

  template <class Handler>
  void Execute(const PointerEvent& data, void (Handler::*function)(const PointerEvent&)) const {
    for (const Ref<Object>& listener : listeners) SendPointerEvent(listener, function, data);
  }

  std::vector<Ref<Object>> listeners;
};

// Shows one of two pictures for a toggle's state.
class SwitcherToggle : public Component {
 public:
  static void Describe(Fields<SwitcherToggle>& f);

 private:
  void OnCreate() override;
  void OnToggleValueChanged(bool isChecked);

  Ref<Object> unCheckedImg;
  Ref<Object> checkedImg;
};

// Each floor passed pops its score up where the ball is, rising 200 units in a second. It watches every mode of the
// game-play object, of which one runs at a time, but the turbo level, which keeps no score. A win or a fail clears the
// pop-ups still rising, so none stands over the result, and so does a mode's reset, so that none is left over the menu
// after Home or in the next run. The text stands just above the ball, so the ball stays in sight, in the first place
// above or beside it that keeps it clear of the pop-ups still rising for the whole of its rise: floors passed in quick
// succession put their scores side by side rather than one over the other. A pop-up stays above the ball whatever the
// camera does: a ball that comes up the screen faster than it rises, as it bounces while the camera settles on the
// floor it landed on, pushes it up, and it pushes up those standing on it. A pop-up pushed above its rise waits there
// until its rise has caught up, so that it ends no higher than the ball has sent it; none ever comes down.
class GamePlayScoreUIControler : public Component {
 public:
  static void Describe(Fields<GamePlayScoreUIControler>& f);

 private:
  // A pop-up on its way up: when it started, the ball's centre and where its text stood then, as a point and a rect
  // of the canvas's grid, and how far it has come up since, by its rise or pushed.
  struct Shown {
    Ref<Text> text;
    double start = 0;
    Vec2 point{0};
    Rect box;
    float height = 0;
  };

  void OnFirstFrame() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnGamePlayScore(int value);
  void Release(const Ref<Text>& text);
  void ClearAll();
  // Makes the pool's texts ahead of the first scores, one a frame, so that no frame pays for them all.
  Task<> Prepare();
  // A new copy of the template under the controller; the pool's one way of making a text.
  Ref<Text> CreateInstance();
  // An idle text, or a new one when none waits: a score never waits for the texts being prepared.
  Ref<Text> Rent();
  // Lets go of the pop-ups that have risen all the way, and moves the others up their rise, pushed clear of the ball
  // where it stands now and of one another.
  void Follow();
  // How far a pop-up stands above where it started: as far as it has risen, or been pushed.
  static float Raised(const Shown& popup, double now);
  // The ball's radius on the screen, seen at the screen point of its centre.
  float BallRadius(const Camera& camera, Vec3 screen) const;
  // Where a text of that size starting now above that point stays clear of the others for the whole rise.
  Rect Place(Vec2 point, Vec2 size, float ballRadius) const;

  Ref<Object> cameraObject;
  Ref<Text> bonusTextOrigin;
  Ref<Object> gamePlay;
  Ref<Object> ball;
  std::vector<Ref<Text>> idle;
  std::vector<Shown> shown;
  std::string format;
  Subscription following;
};

// Widens the game camera on screens taller than 16:9, and gives it back its own view on others. It fits again whenever
// the window takes another shape.
class CameraFit : public Component {
 public:
  static constexpr float kTallFieldOfView = 70;
  // The field of view for a screen of that size, `own` being the camera's own.
  static float FieldOfView(float own, float screenWidth, float screenHeight);

 private:
  void OnCreate() override;
  void OnLateUpdate() override;
  void Fit();

  Ref<class Camera> camera;
  float ownFieldOfView = 0;
  Vec2 fitted{0};
};

}  // namespace zembrel::spindrel
