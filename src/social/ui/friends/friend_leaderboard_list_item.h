#pragma once

#include "social/ui/leaderboards/rows/user_rows.h"

namespace zembrel::social {

// A row of the friends view. Its record makes it a friend, a pending request (`IsRequest`) or a suggestion.
//
// Fields, with those of PlayerListItem: indexOffset (the first row's rank); rank, levelContainer, chatBtn, unreadGo and
// unreadCount (a friend); requestBtn (a request); addFriendBtn and mutualFriendsCount (a suggestion).
// Methods: OpenChatView, ConfirmRequest, RejectRequest, SendRequest, DismissSuggestedFriend.
class FriendLeaderboardListItem : public PlayerListItem<FriendUserInfo> {
 public:
  // The entries that make a record a suggestion.
  static constexpr const char* kSuggestedKey = "SuggestedFriend";
  static constexpr const char* kMutualFriendsKey = "mutualFriendsCount";

  static void Describe(Fields<FriendLeaderboardListItem>& f);

  void Refresh(int newIndex, const FriendUserInfo& player) override;
  // The level that the row shows. The friends and the requests are ranked by it.
  virtual std::int64_t ShownLevel() const { return Data().Level(); }

 private:
  void OnDestroy() override;
  void WatchUnread(const DbRef& count);
  // A friend may change clan while his row is shown.
  void WatchClan(const std::string& friendId);
  Task<> ShowClanAsync(std::string friendId, std::string clanId);

  void OpenChatView();
  void ConfirmRequest();
  void RejectRequest();
  void SendRequest();
  void DismissSuggestedFriend();

  int indexOffset = 1;
  Ref<Object> rank;
  Ref<Object> levelContainer;
  Ref<Object> chatBtn;
  Ref<Object> unreadGo;
  Ref<Text> unreadCount;
  Ref<Object> requestBtn;
  Ref<Object> addFriendBtn;
  Ref<Text> mutualFriendsCount;

  std::string watchedPath;
  Subscription unreadWatch;
  std::string watchedClanPath;
  // What the watch said last, which may not be drawn yet.
  std::string heardClanId;
  Subscription clanWatch;
};

}  // namespace zembrel::social
