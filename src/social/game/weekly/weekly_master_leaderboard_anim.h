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
  // Lowers the avatar, and parks it and the clan's icon under `parking` until the top of the next entrance's hop.
  void ReSetPos(const Ref<Object>& parking);

 private:
  void RecordRestPose();
  void Unpark() const;
  Task<> Hop(bool isCurrent);

  Ref<Object> avatar;
  Ref<Object> clanIcon;
  Ref<Object> nameText;
  Ref<Object> clanName;

  // Taken before anything has been moved.
  struct RestPose {
    Ref<Object> parent;
    int avatarIndex;
    float avatarY;
    float avatarScale;
    float clanIconScale;
    float nameScale;
    float clanNameScale;
  };
  std::optional<RestPose> rest;
};

}  // namespace zembrel::social
