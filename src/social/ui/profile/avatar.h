#pragma once

#include <memory>

#include "engine/canvas/image.h"
#include "social/ui/core/hooks.h"

namespace zembrel::social {

// Shows the signed-in player's avatar and frame as they change. Fields: avatarImg, frameImg.
class Avatar : public Component {
 public:
  static void Describe(Fields<Avatar>& f);

 protected:
  void OnFirstFrame() override;

 private:
  Ref<Image> avatarImg;
  Ref<Image> frameImg;
};

// Beside a `Button`: a tap opens the player's own profile. Field: userStatsProvider.
class AvatarBtn : public Avatar {
 public:
  static void Describe(Fields<AvatarBtn>& f);

 protected:
  void OnFirstFrame() override;
  virtual Task<> OnBtnClick();

  std::shared_ptr<IUserStatsProvider> userStatsProvider;

 private:
  Task<> OpenProfile();
};

}  // namespace zembrel::social
