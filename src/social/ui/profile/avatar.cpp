/*
 * Keeps the signed-in player's picture and frame on screen and, in the button variant, opens the
 * player's own profile on a tap. Each image follows a stored name for the account that is signed
 * in, and the container turns that name into a sprite. A tap fetches the stats first and then
 * opens the panel with them.
 */
#include "social/ui/profile/avatar.h"

#include "engine/canvas/button.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/follow_account.h"
#include "social/ui/profile/open_profile.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(Avatar);

void Avatar::Describe(Fields<Avatar>& f) { f.Add(FIELD(avatarImg)).Add(FIELD(frameImg)); }

void Avatar::OnFirstFrame() {
  const auto avatars = FollowAccount([] { return OnStrValueChangedAsObservable(User::Avatar()); });
  avatars.Subscribe(this,
                    [this](const std::string& name) { avatarImg->SetSprite(Container::Instance()->GetAvatar(name)); });
  const auto frames = FollowAccount([] { return OnStrValueChangedAsObservable(User::Frame()); });
  frames.Subscribe(this,
                   [this](const std::string& name) { frameImg->SetSprite(Container::Instance()->GetFrame(name)); });
}

ZEMBREL_COMPONENT(AvatarBtn);

void AvatarBtn::Describe(Fields<AvatarBtn>& f) { f.Base<Avatar>().Add(FIELD(userStatsProvider)); }

void AvatarBtn::OnFirstFrame() {
  Avatar::OnFirstFrame();
  // Without a Button beside it, this still shows the images but takes no taps.
  if (const Ref<Button> button = Get<Button>()) AddOnClickAsyncListener(button, [this] { return OnBtnClick(); });
}

// A tap that cannot open the profile says so, as the game's own button does.
Task<> AvatarBtn::OnBtnClick() { co_await TryWithToast(OpenProfile()); }

Task<> AvatarBtn::OpenProfile() {
  constexpr float kStatsTimeout = 2;
  // Read before the wait, so the panel is given the account that tapped even if another signs in
  // meanwhile.
  const std::string account = User::Id();
  const FieldMap stats = co_await Timeout(userStatsProvider->GetStatsAsync(), kStatsTimeout);
  co_await ToSelfProfilePanelAsync(GetMainUIStack(*this), stats, account);
}

}  // namespace zembrel::social
