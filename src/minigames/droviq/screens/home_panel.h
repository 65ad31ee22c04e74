#pragma once

#include <vector>

#include "engine/core/math.h"
#include "minigames/kit/streak_badge.h"
#include "shell/information_panel.h"

namespace zembrel::minigames::droviq {

// The player's wins in a row, on the home screen and the victory panel (`WinningStreakBadge`): the title takes a colour
// a tier, and the info button opens "Droviq_WinningStreakInfoPanel".
//
// Fields: the badge's, and materials (the title's colour a tier).
class Droviq_WinningStreakIItem : public WinningStreakBadge {
 public:
  static void Describe(Fields<Droviq_WinningStreakIItem>& f);

 private:
  social::DbRef StreakNode() const override;
  void TintTitle(Text& title, int index) override;
  void ShowInfo() override;

  std::vector<Color> materials;
};

// The streak's page: what a streak brings, in groups that pop in one after another; it closes once all are there.
//
// Fields: the information pop-up's.
class Droviq_InformationPanel : public shell::InformationPanel {
 public:
  static void Describe(Fields<Droviq_InformationPanel>& f);
};

// A tab's icon, raised and enlarged while its page is shown. The very first selection of a run does not punch.
//
// Fields: _icon, its position and scale selected and unselected, and _targetScreen (the tab's page).
class TabButtonHandler : public Component {
 public:
  static void Describe(Fields<TabButtonHandler>& f);

  // Selects the icon when the shown page, by its index among its siblings, is the tab's own.
  void OnFocusTab(int index);
  void Select();
  void UnSelect();

 private:
  struct First {
    bool value = true;
  };
  static constexpr float kPunch = 0.3f;
  static constexpr float kPunchSeconds = 0.3f;

  Ref<Object> _icon;
  Vec2 _selectedIconPos{0};
  Vec2 _unselectedIconPos{0};
  float _selectedIconScale = 1.3f;
  float _unselectedIconScale = 1;
  Ref<Object> _targetScreen;
};

}  // namespace zembrel::minigames::droviq
