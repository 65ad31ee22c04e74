#pragma once

#include "social/ui/profile/avatar.h"
#include "social/ui/profile/profile_panel.h"

namespace zembrel::social {

// The game's profile: its level is the number of adventure levels won.
class ProfilePanel_new : public ProfilePanel {
  int ShownLevel() const override { return SafeGetInt(data.stats, "level"); }
};

// The avatar button of the game's own screens. It waits for the statistics as long as any other call would.
class SelfProfileEntrance : public AvatarBtn {
  Task<> OnBtnClick() override;
  Task<> OpenProfile();
};

}  // namespace zembrel::social
