#include "social/ui/friends/invitations/activity_invite_friends_panel.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ActivityInviteFriendsPanel);

void ActivityInviteFriendsPanel::Describe(Fields<ActivityInviteFriendsPanel>& f) {
  f.Base<UIPanel>()
      .Add("searchField", &ActivityInviteFriendsPanel::searchField)
      .Add("clearSearchTextBtn", &ActivityInviteFriendsPanel::clearSearchTextBtn)
      .Add("inviteTeamBtn", &ActivityInviteFriendsPanel::inviteTeamBtn)
      .Add("activityInviteFriendsView", &ActivityInviteFriendsPanel::activityInviteFriendsView);
}

Task<> ActivityInviteFriendsPanel::OnEnter(CancellationToken token) {
  if (!daoProvider) throw InvalidArgument("The invitation panel must be pushed with its event's provider");
  searchField->onEndEdit.Subscribe(this, [this](const std::string& key) { activityInviteFriendsView->Search(key); });
  clearSearchTextBtn->onClick.Subscribe(this, [this] {
    searchField->SetTextWithoutNotify("");
    activityInviteFriendsView->Search("");
  });
  inviteTeamBtn->onClick.Subscribe(this, [this] { daoProvider->onSendClanInvitation.Emit(); });
  daoProvider->onRequestAccepted.Subscribe(this, [this] { return OnPlayerMatchSuccess(); });
  activityInviteFriendsView->Init(daoProvider);
  return UIPanel::OnEnter(std::move(token));
}

// The answer can come while a profile is open above this panel, and that is not the one to close.
Task<> ActivityInviteFriendsPanel::OnPlayerMatchSuccess() {
  co_await WaitUntil([this] { return UiStack()->TopPanel() == this; }, ExitToken());
  Close();
}

}  // namespace zembrel::social
