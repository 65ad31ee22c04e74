#pragma once

#include <vector>

#include "engine/assets/sprite.h"
#include "minigames/kit/streak_badge.h"
#include "minigames/pavlune/screens/city_panels.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::pavlune {

// The badge of the levels won in a row, on the home and victory panels (`WinningStreakBadge`): the title takes a text
// material a tier, and the info button opens "Pavlune_WinningStreakInfoPanel" on the city's stack.
class Pavlune_WinningStreakIItem : public minigames::WinningStreakBadge {
 public:
  static void Describe(Fields<Pavlune_WinningStreakIItem>& f);

 private:
  social::DbRef StreakNode() const override;
  void TintTitle(Text& title, int index) override;
  void ShowInfo() override;

  std::vector<std::string> materials;
};

// What the streak means; opened from the badge's info button.
class Pavlune_WinningStreakInfoPanel : public CityPanel {
 public:
  static void Describe(Fields<Pavlune_WinningStreakInfoPanel>& f);

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;

  Ref<Button> closeButton;
};

// The host's coins, live, while the label is shown.
class OwnedCoin_Pavlune : public Component {
 public:
  static void Describe(Fields<OwnedCoin_Pavlune>& f);

 private:
  void OnEnable() override;
  void OnDisable() override;

  Ref<Text> coinText;
  Subscriptions coinTextDispose;
};

// The city's first panel: the next level, the coins and the streak; play, settings and the way back to the host.
class HomePanel_Pavlune : public CityPanel {
 public:
  static void Describe(Fields<HomePanel_Pavlune>& f);

  Ref<Image> FadeInMask() const { return fadeInMask; }
  Task<> Init();
  Task<> FadeOutAndResetAsync();
  Task<> OnPlayButtonClicked();
  void OnSettingButtonClicked();
  void OnCloseButtonClicked();

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  void SetMapOffset();

  Ref<Button> playBtn;
  Ref<Button> exitBtn;
  Ref<Button> settingBtn;
  Ref<Text> levelText;
  Ref<Text> coinText;
  Ref<Pavlune_WinningStreakIItem> _winningStreakItem;
  Ref<Image> fadeInMask;
  Ref<Image> mask;
  Ref<Object> safeAreaTop;
  Ref<Object> safeAreaBottom;
  // A tap on play is being answered.
  bool choosing = false;
};

// Two buttons, one per game; each only closes the chooser, with the same slide as its close button.
class ModeSelectPanel_Pavlune : public CityPanel {
 public:
  static void Describe(Fields<ModeSelectPanel_Pavlune>& f);

  Task<> OnCloseButtonClicked();

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;

  Ref<Button> closeButton;
  Ref<Button> droviqModeButton;
  Ref<Button> cityModeButton;
  Ref<Text> droviqLevelText;
  Ref<Text> cityLevelText;
  Ref<Object> moveableUI;
  Ref<Image> backgroundMaskImage;
};

// Tells that the next level is not on the device; it rises and closes itself after 2 s, or, covered then, as soon as
// it is on top again.
class NoNetworkTipsPanel_Pavlune : public CityPanel {
 public:
  static void Describe(Fields<NoNetworkTipsPanel_Pavlune>& f);

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;

  Ref<Text> descriptionText;
  Ref<Button> closeButton;
};

}  // namespace zembrel::pavlune
