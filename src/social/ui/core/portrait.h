#pragma once

#include <string_view>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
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

// Shows the signed-in player's name and portrait from the record, now and after every change, over what a board's copy
// said. Until the subscription ends; the labels must outlive it.
Subscription FollowOwnLook(Text& nameText, Image& avatarImg, Image& frameImg);

}  // namespace zembrel::social
