#pragma once

#include "social/ui/friends/invitations/invite_provider.h"
#include "social/ui/leaderboards/rows/user_rows.h"

namespace zembrel::social {

enum class ActivityInviteFriendsListItemType { Suggestion, Invitation, Friends };

// A player in the invitation panel. Its writes are not awaited.
//
// Fields, with those of PlayerListItem: invitationOkBtn, invitationCancelBtn, suggestionDismissBtn,
// suggestionInviteBtn, friendInviteBtn, friendInvitedBtn; matchFailedKey.
// Methods: Accept, Reject, Dismiss, InviteSuggested, InviteFriend.
class ActivityInviteFriendsListItem : public PlayerListItem<FriendUserInfo> {
 public:
  static void Describe(Fields<ActivityInviteFriendsListItem>& f);

  // Shows the buttons of that kind. Call it once, after the row has been given its player.
  void Init(ActivityInviteFriendsListItemType kind, InviteProvider provider);

 private:
  Task<> CheckInvited();
  void ShowInvited() const;
  void SendInvitation() const;
  void RemoveInvitation() const;
  void Leave() const;

  Task<> Accept();
  void Reject();
  void Dismiss();
  void InviteSuggested();
  void InviteFriend();

  Ref<Object> invitationOkBtn;
  Ref<Object> invitationCancelBtn;
  Ref<Object> suggestionDismissBtn;
  Ref<Object> suggestionInviteBtn;
  Ref<Object> friendInviteBtn;
  Ref<Object> friendInvitedBtn;
  std::string matchFailedKey = "inviteMatchFailed";

  InviteProvider dao;
  bool isAccepting = false;
};

}  // namespace zembrel::social
