#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/canvas/toggle.h"
#include "social/ui/core/back_in_view.h"
#include "social/ui/friends/friend_lists.h"

namespace zembrel::social {

// The player's friends with the pending requests and, behind a second toggle, the suggested friends. The first list
// follows the database; the second is loaded when it is first shown on a day, and again after a failure when its tab
// is tapped or the view comes back into view. Showing the view also refills the day's life requests.
//
// Fields: friendsListView, friendsRequestsListView, suggestedFriendsListView and the two toggles (which switch the
// lists' objects themselves); friendsLoading, noFriends, suggestionsLoading, noSuggestions, suggestionsFailed;
// rejectAllRequests (a button among the requests, which asks first). Method: FindFriend.
class FriendsLeaderboardView : public Component {
 public:
  static void Describe(Fields<FriendsLeaderboardView>& f);

  // For the rows, whose answers show before the database reports them.
  void ConfirmRequest(FriendUserInfo player) { Place(std::move(player), false); }
  void RemovePlayer(const std::string& userId);
  void RemoveSuggestion(const std::string& userId);

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnDestroy() override { friendsWatch.Dispose(); }
  void StartOver();
  void FindFriend();
  Task<> RejectAllRequestsAsync();

  void ShowFriends();
  void OnFriendsChanged(const Snapshot& list);
  void ShowFriendsLoading() const;
  Task<> OnAddFriendAsync(FriendInfo entry);
  Task<> RetryWhenConnected(FriendInfo entry);
  Ref<FriendRow> FindRow(const std::string& userId) const;
  void Place(FriendUserInfo player, bool isRequest);

  void ShowSuggestions();
  void RetryFailedSuggestions();
  Task<> UpdateSuggestedFriendsList(CancellationToken token);
  // One of the three states of the suggestions, or none.
  void ShowSuggestionsState(const Ref<Object>& shown) const;

  Ref<FriendsLeaderboardListView> friendsListView;
  Ref<FriendsRequestsListView> friendsRequestsListView;
  Ref<FriendsLeaderboardListView> suggestedFriendsListView;
  Ref<Toggle> friendsListViewToggle;
  Ref<Toggle> suggestedFriendsViewToggle;
  Ref<Object> friendsLoading;
  Ref<Object> noFriends;
  Ref<Object> suggestionsLoading;
  Ref<Object> noSuggestions;
  Ref<Object> suggestionsFailed;
  Ref<Button> rejectAllRequests;

  // The friend list as last reported, by id.
  std::map<std::string, FriendInfo> entries;
  // The players whose records are being read, or wait for a connection.
  std::set<std::string> awaited;
  Subscription friendsWatch;
  // The day whose suggestions are shown or on their way.
  std::optional<DateTime> suggestionsDay;
  CancellationSource suggesting;
  // A page that never left is not one the player turned back to.
  BackInView backInView{false};
};

}  // namespace zembrel::social
