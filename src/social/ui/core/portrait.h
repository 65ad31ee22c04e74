#pragma once

#include <string_view>

#include "engine/canvas/image.h"
#include "social/backend/records.h"
#include "social/ui/core/container.h"

namespace zembrel::social {

// Shows a player's avatar in its frame. An empty or unknown name shows the default.
inline void ShowPortrait(Image& avatarImg, Image& frameImg, std::string_view avatar, std::string_view frame) {
  avatarImg.SetSprite(Container::Instance()->GetAvatar(avatar));
  frameImg.SetSprite(Container::Instance()->GetFrame(frame));
}

inline void ShowPortrait(Image& avatarImg, Image& frameImg, const IUserInfo& player) {
  ShowPortrait(avatarImg, frameImg, player.Avatar(), player.Frame());
}

}  // namespace zembrel::social
