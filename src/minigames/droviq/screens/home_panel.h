#pragma once

#include <vector>

#include "engine/core/math.h"
#include "minigames/kit/streak_badge.h"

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

}  // namespace zembrel::minigames::droviq
