#pragma once

#include <set>
#include <string>

#include "social/ui/friends/friend_lists.h"
#include "social/ui/friends/invitations/activity_invite_friends_list_item.h"

namespace zembrel::social {

// The invitations received, the friends who can be invited and the suggested players. Each list is filled once, and a
// failed read ends only its own.
//
// Fields: invitations, friends, suggestions; nobody (shown until there is a first row).
class ActivityInviteFriendsView : public Component {
 public:
  static void Describe(Fields<ActivityInviteFriendsView>& f);

  void Init(InviteProvider provider);
  // An empty key shows all.
  void Search(const std::string& key);

 private:
  using Kind = ActivityInviteFriendsListItemType;

  Task<> InviteListInit();
  Task<> FriendListInit();
  Task<> SuggestListInit();
  Task<> OnRequestDenied(std::string userId);
  Task<FieldMap> GetInviters(std::string userId);
  bool UserFilter(const FriendUserInfo& player) const;
  // Skips a player who does not exist or is below the event's level.
  Task<> Append(Ref<FriendSection> list, Kind kind, std::string userId);

  Ref<FriendSection> invitations;
  Ref<FriendSection> friends;
  Ref<FriendSection> suggestions;
  Ref<Object> nobody;

  InviteProvider daoRef;
  std::set<std::string> friendIds;
};

}  // namespace zembrel::social
