#include "social/game/profile/game_profile.h"

#include "social/ui/core/call_wrappers.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ProfilePanel_new);
ZEMBREL_COMPONENT(SelfProfileEntrance);

Task<> SelfProfileEntrance::OnBtnClick() {
  if (!userStatsProvider) co_return;
  try {
    co_await DefaultTimeout(OpenProfile());
  } catch (const Error&) {
    if (!IsDestroyed()) Prompt().ShowExceptionMsg(std::current_exception());
  }
}

Task<> SelfProfileEntrance::OpenProfile() {
  const FieldMap stats = co_await userStatsProvider->GetStatsAsync();
  co_await ToSelfProfilePanelAsync(Container::Instance()->MainUIStack(), stats);
}

}  // namespace zembrel::social
