/*
 * Connects the panel's search field, team button and lists to the provider of the event that
 * pushed it. The provider has to arrive through InputParameter before OnEnter, which hands it on
 * to the view.
 */
#include "social/ui/friends/invitations/activity_invite_friends_panel.h"

#include "ui/close_when_on_top.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ActivityInviteFriendsPanel);

void ActivityInviteFriendsPanel::Describe(Fields<ActivityInviteFriendsPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(searchField))
      .Add(FIELD(clearSearchTextBtn))
      .Add(FIELD(inviteTeamBtn))
      .Add(FIELD(activityInviteFriendsView));
}

Task<> ActivityInviteFriendsPanel::OnEnter(CancellationToken token) {
  if (!daoProvider) throw InvalidArgument("The invitation panel must be pushed with its event's provider");
  OnNameSearch(*this, searchField, *clearSearchTextBtn,
               [this](const std::string& key) { activityInviteFriendsView->Search(key); });
  inviteTeamBtn->onClick.Subscribe(this, [this] { daoProvider->onSendClanInvitation.Emit(); });
  // Subscribed before the view starts to fill, so that no row can report a match while nobody
  // listens.
  daoProvider->onRequestAccepted.Subscribe(this, [this] { return ui::CloseWhenOnTop(this); });
  activityInviteFriendsView->Init(daoProvider);
  return UIPanel::OnEnter(std::move(token));
}

}  // namespace zembrel::social
