#pragma once

#include "engine/assets/sprite.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/play/hud.h"
#include "minigames/droviq/screens/offers.h"
#include "realtime/client/reference.h"
#include "ui/ui_panel.h"

namespace zembrel {
class Button;
class Image;
class InputField;
class Text;
}  // namespace zembrel

namespace zembrel::minigames {
class StarController;
}  // namespace zembrel::minigames

namespace zembrel::minigames::droviq {

class DroviqGamePlayConfig;
class GameDataManager_Droviq;
class GoalsBar;
class Timer;

// The level's title, its countdown with the star meter, the goal cards, the pause button and the cookies collected.
//
// Fields: timeText, _starController, _goalsBar, LevelText, pauseButton, eventItemInfo, eventItemCount,
// interactableMask, and nextLevelBtn and inputField (shown only to developers).
class TopBar : public Component, public ITopBar {
 public:
  static void Describe(Fields<TopBar>& f);

  void Init();
  void Clear();
  void SetInteractable(bool value) override;
  Ref<Object> TimeText() const override;
  Task<> UpdateLevelText();

  Ref<Text> timeText;
  Ref<StarController> _starController;
  Ref<GoalsBar> _goalsBar;

 private:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;
  void UpdatePanelInfo(const OnGameStateChangedEvemt& event);
  void OnItemClicked(const OnEventItemClicked& event);
  void OnSettingButtonClicked();
  void OnNextLevelButtonClicked();
  void OnTestLevelChanged(const std::string& text);

  Ref<Text> LevelText;
  Ref<Button> pauseButton;
  Ref<Object> eventItemInfo;
  Ref<Text> eventItemCount;
  Ref<Button> nextLevelBtn;
  Ref<InputField> inputField;
  Ref<Object> interactableMask;
  bool _interactable = true;
  bool gameStart = false;
  // The countdown last written, by its whole seconds, so that it is written out again only when they change.
  long long countdownSeconds = -1;
  std::string countdown;
  Subscriptions devWatches;
  Subscription pauseWatch;
};

// The four boosters of a level: each shows its stock, a lock until its level, and offers a pack when it runs out.
//
// Fields: magnetBtn, undoBtn, shuffleBtn, freezeBtn (each with its icon, count, offer mark and lock as its first four
// children), magnetCountText, undoCountText, shuffleCountText, freezeCountText, interactableMask, and pauseBtn (shown
// only to developers).
class BottomBar : public Component, public IBottomBar {
 public:
  struct Booster;

  static void Describe(Fields<BottomBar>& f);

  void Init();
  void Clear();
  void SetInteractable(bool value) override;
  // Shows the button's children for the booster's state, and lets it take taps only while unlocked.
  static void SetBtnAndMarkActive(Object& button, bool unlocked, bool outOfStock);
  // Pushes the pause pop-up, then publishes `Pause`.
  void OnPauseButtonClicked();

  Ref<Button> magnetBtn, undoBtn, shuffleBtn, freezeBtn;

 private:
  Subscription SubscribeToView(realtime::DbRef stock, Ref<Text> countText, int unlockLevel, Ref<Object> button);
  void OnGameRestartOrStart(const OnGameStateChangedEvemt& event);
  Task<> RefreshAll();
  Task<> OnBoosterButtonClicked(int index);

  Ref<Text> magnetCountText, undoCountText, shuffleCountText, freezeCountText;
  void OnEnable() override;
  void OnDisable() override;

  Ref<Object> interactableMask;
  Ref<Button> pauseBtn;
  bool _interactable = true;
  Subscriptions stockWatches;
  Subscriptions clickWatches;
  Subscriptions devWatches;
};

// The panel over the pile while a level runs: its two bars and the slot bar.
//
// Fields: cookieImage, _topBar, _bottomBar, containers, image_BottomBG, bg_RocketClose.
class RuntimeGamePlayPanel : public ui::UIPanel, public IRuntimeGamePlayPanel {
 public:
  static void Describe(Fields<RuntimeGamePlayPanel>& f);

  void Init();
  void Clear();
  void Refresh();
  void CheckIfChangeBottomBG();

  Ref<GamePlayItemContainers> Containers() const override { return containers; }
  Ref<Object> CookieImage() const override;

  Ref<TopBar> _topBar;
  Ref<BottomBar> _bottomBar;

 private:
  void OnCreate() override;
  void OnEnable() override { CheckIfChangeBottomBG(); }
  void OnDestroy() override { Clear(); }

  Ref<Image> cookieImage;
  Ref<GamePlayItemContainers> containers;
  Ref<Image> image_BottomBG;
  Sprite bg_RocketClose;
  bool _isInitialized = false;
};

}  // namespace zembrel::minigames::droviq
