/*
 * Drives one row of the invitation panel: an invitation received, a friend to invite or a
 * suggested player. Init chooses the buttons for the kind and keeps the provider, which the button
 * handlers need. They write to the event's invitation lists, report answers through the provider's
 * subjects and, except after inviting a friend, take the row out of its section.
 */
#include "social/ui/friends/invitations/activity_invite_friends_list_item.h"

#include "engine/core/finally.h"
#include "services/localization/localization.h"
#include "social/backend/commit.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/friends/friend_lists.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ActivityInviteFriendsListItem);

void ActivityInviteFriendsListItem::Describe(Fields<ActivityInviteFriendsListItem>& f) {
  using Row = ActivityInviteFriendsListItem;
  f.Base<PlayerListItem<FriendUserInfo>>()
      .Add(FIELD(invitationOkBtn))
      .Add(FIELD(invitationCancelBtn))
      .Add(FIELD(suggestionDismissBtn))
      .Add(FIELD(suggestionInviteBtn))
      .Add(FIELD(friendInviteBtn))
      .Add(FIELD(friendInvitedBtn))
      .Add(FIELD(matchFailedKey), LocalizationKeyAttribute{})
      .Method("Accept", &Row::Accept)
      .Method("Reject", &Row::Reject)
      .Method("Dismiss", &Row::Dismiss)
      .Method("InviteSuggested", &Row::InviteSuggested)
      .Method("InviteFriend", &Row::InviteFriend);
}

void ActivityInviteFriendsListItem::Init(ActivityInviteFriendsListItemType kind, InviteProvider provider) {
  using enum ActivityInviteFriendsListItemType;
  dao = std::move(provider);
  invitationOkBtn->SetActive(kind == Invitation);
  invitationCancelBtn->SetActive(kind == Invitation);
  suggestionDismissBtn->SetActive(kind == Suggestion);
  suggestionInviteBtn->SetActive(kind == Suggestion);
  friendInviteBtn->SetActive(kind == Friends);
  friendInvitedBtn->SetActive(false);
  if (kind == Friends) CheckInvited().Forget();
}

// Looks for the player's own id among the friend's invitations for the current cycle, so that an
// invitation sent earlier shows as sent when the row is built again.
Task<> ActivityInviteFriendsListItem::CheckInvited() {
  const Snapshot mine = co_await GetValueAsync(dao->InvitationsOf(Data().Id()).Child(User::Id()));
  if (mine.Exists()) ShowInvited();
}

void ActivityInviteFriendsListItem::ShowInvited() const {
  friendInviteBtn->SetActive(false);
  friendInvitedBtn->SetActive(true);
}

void ActivityInviteFriendsListItem::SendInvitation() const {
  SendUnawaited(SetValueAsync(dao->InvitationsOf(Data().Id()).Child(User::Id()), ""));
}

// The mirror of SendInvitation: if A invites B, A's row writes A under InvitationsOf(B), and B's
// row for A removes that same entry.
void ActivityInviteFriendsListItem::RemoveInvitation() const {
  SendUnawaited(RemoveValueAsync(dao->InvitationsOf(User::Id()).Child(Data().Id())));
}

void ActivityInviteFriendsListItem::Leave() const {
  GetObject().GetInParents<FriendSection>()->RemovePlayer(Data().Id());
}

Task<> ActivityInviteFriendsListItem::Accept() {
  if (std::exchange(isAccepting, true)) co_return;
  // Clears the flag however the coroutine ends. If the check throws, Leave is skipped and the row
  // can be tapped again.
  const Finally done([this] { isAccepting = false; });
  RemoveInvitation();
  if (co_await dao->CheckRequestAccepted(Data().Id(), dao->CycleKey())) {
    dao->onRequestAccepted.Emit(Data().Id());
  } else {
    Prompt().ShowMsg(services::Tr(matchFailedKey));
  }
  Leave();
}

void ActivityInviteFriendsListItem::Reject() {
  // An acceptance under way has already removed the invitation and takes the row out itself.
  if (isAccepting) return;
  RemoveInvitation();
  // The view listens for this and offers the denied player under friends, if they are one.
  dao->onRequestDenied.Emit(Data().Id());
  Leave();
}

void ActivityInviteFriendsListItem::Dismiss() {
  SendUnawaited(dao->DismissSuggestion(Data().Id()));
  Leave();
}

void ActivityInviteFriendsListItem::InviteSuggested() {
  SendInvitation();
  Leave();
}

void ActivityInviteFriendsListItem::InviteFriend() {
  SendInvitation();
  ShowInvited();
}

}  // namespace zembrel::social
