#pragma once

#include "engine/scene/component.h"

namespace zembrel::social {

// The entrance of one podium slot, for when the player has risen onto the podium.
//
// Fields: avatar (with its frame), clanIcon, nameText, clanName. A child "UpgradeVFX" celebrates the player's own
// place.
class WeeklyMasterLeaderboardAnim : public Component {
 public:
  static void Describe(Fields<WeeklyMasterLeaderboardAnim>& f);

  // It runs on by itself. `isCurrent`: this is the player's slot.
  void PlayTopItemsInitAnimation(bool isCurrent);

 private:
  Task<> Hop(bool isCurrent);

  Ref<Object> avatar;
  Ref<Object> clanIcon;
  Ref<Object> nameText;
  Ref<Object> clanName;

  // Taken before the first entrance moves anything.
  struct RestPose {
    float avatarY;
    float avatarScale;
    float clanIconScale;
    float nameScale;
    float clanNameScale;
  };
  std::optional<RestPose> rest;
};

}  // namespace zembrel::social
