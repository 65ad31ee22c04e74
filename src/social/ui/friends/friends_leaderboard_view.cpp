/*
 * Fills the two tabs of the friends view, friends with pending requests on one and suggestions on
 * the other, each loaded when its tab is first shown. The friend list is watched as a whole, and
 * every report is compared with `entries` and the rows on display. A friend without a row is read
 * first, with his id in `awaited` meanwhile, and then placed by what `entries` says at that point.
 * Suggestions are loaded once a day, or again after a failure. A reload request from the container
 * drops this state and starts both tabs afresh.
 */
#include "social/ui/friends/friends_leaderboard_view.h"

#include "engine/canvas/button.h"
#include "engine/core/log.h"
#include "services/localization/localization.h"
#include "social/backend/db_cache.h"
#include "social/backend/friends.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/container.h"
#include "social/ui/core/global_prompt.h"
#include "social/ui/friends/cards/card_gift.h"
#include "social/ui/friends/daily_allowances.h"
#include "social/ui/friends/friend_leaderboard_list_item.h"
#include "social/ui/friends/user_recommend.h"
#include "ui/ui_stack.h"

namespace zembrel::social {

using services::Tr;

namespace {

// Without the players whose records have gone.
Task<std::vector<FriendUserInfo>> LoadSuggestions() {
  const auto offers = co_await FriendOffers::LoadAsync();
  std::vector<FriendUserInfo> players;
  for (const UserRecommendData& offer : offers) {
    // Read one after another, which keeps the order of the offers.
    const FriendUserInfo player = co_await FriendInfoExt::Build(offer.userId);
    if (player.Id().empty()) continue;
    // The row tests only that this entry exists, not what it holds.
    player.Dic().Set(FriendLeaderboardListItem::kSuggestedKey, "");
    player.Dic().Set(FriendLeaderboardListItem::kMutualFriendsKey, offer.mutualFriendsCount);
    players.push_back(player);
  }
  co_return players;
}

}  // namespace

ZEMBREL_COMPONENT(FriendsLeaderboardView);

void FriendsLeaderboardView::Describe(Fields<FriendsLeaderboardView>& f) {
  using View = FriendsLeaderboardView;
  f.Add(FIELD(friendsListView))
      .Add(FIELD(friendsRequestsListView))
      .Add(FIELD(suggestedFriendsListView))
      .Add(FIELD(friendsListViewToggle))
      .Add(FIELD(suggestedFriendsViewToggle))
      .Add(FIELD(friendsLoading))
      .Add(FIELD(noFriends))
      .Add(FIELD(suggestionsLoading))
      .Add(FIELD(noSuggestions))
      .Add(FIELD(suggestionsFailed))
      .Add(FIELD(rejectAllRequests))
      .Method("FindFriend", &View::FindFriend);
}

void FriendsLeaderboardView::OnCreate() {
  friendsListViewToggle->onValueChanged.Subscribe(this, [this](bool isOn) {
    // A toggle also reports being turned off, which needs nothing here.
    if (!isOn) return;
    friendsListView->SetNormalizedPosition(1);
    ShowFriends();
  });
  suggestedFriendsViewToggle->onValueChanged.Subscribe(this, [this](bool isOn) {
    if (!isOn) return;
    suggestedFriendsListView->SetNormalizedPosition(1);
    ShowSuggestions();
  });
  // A tap on the tab that is already on raises no change.
  suggestedFriendsViewToggle->onClick.Subscribe(this, [this] { RetryFailedSuggestions(); });
  Container::Instance()->OnRequireReload().Subscribe(this, [this] { StartOver(); });
  AddOnClickAsyncListener(rejectAllRequests, [this] { return RejectAllRequestsAsync(); });
}

void FriendsLeaderboardView::OnEnable() {
  // Both calls can be repeated: the first returns if the watch is up, the second if today's
  // suggestions were already asked for.
  if (friendsListViewToggle->IsOn()) ShowFriends();
  if (suggestedFriendsViewToggle->IsOn()) ShowSuggestions();
  InitFriendAskLife().Forget();
  CollectWaitingCards();
}

// The home screen's pages stay active while they are turned away.
void FriendsLeaderboardView::OnUpdate() {
  // A page that stayed active gets no new `OnEnable`, so its return is looked for here and part of
  // the same work is done then.
  if (!backInView.Arrived(GetObject())) return;
  RetryFailedSuggestions();
  CollectWaitingCards();
}

// Another account may be signed in now.
void FriendsLeaderboardView::StartOver() {
  // While the old watch stood, `ShowFriends` would return at once and the former list would go on
  // reporting.
  friendsWatch.Dispose();
  for (const auto& [id, entry] : std::exchange(entries, {})) RemovePlayer(id);
  // A load still under way could otherwise fill in the former suggestions.
  suggesting.Cancel();
  // Without this, a reload on the same day would count as already loaded.
  suggestionsDay.reset();
  if (IsRunning()) OnEnable();
}

void FriendsLeaderboardView::FindFriend() {
  Container::Instance()->MainUIStack()->PushAsync("AddFriendsPanel", false).Forget();
}

// The rows go when the list reports the write, which it does at once.
Task<> FriendsLeaderboardView::RejectAllRequestsAsync() {
  if (!co_await Prompt().ShowOkCancelPanelAsync(Tr("friendRejectAllTitle"), Tr("friendRejectAllMessage"))) co_return;
  co_await TryWithPrompt(User::RejectAllFriendRequestsAsync());
}

void FriendsLeaderboardView::ShowFriends() {
  if (friendsWatch) return;
  friendsLoading->SetActive(true);
  noFriends->SetActive(false);
  // The whole list, because a request can turn into a friendship, and back, without an entry coming or going.
  friendsWatch = OnValueChangedAsObservable(ChildByKey(DBCache::FriendsList(), User::Id()))
                     .Subscribe([this](const Snapshot& list) { OnFriendsChanged(list); });
}

// Brings the rows in line with the new list. If it held A and B and now holds B and C, the row of
// A goes, B changes lists only if his entry turned from request to friend or back, and C is read
// and then gets a row.
void FriendsLeaderboardView::OnFriendsChanged(const Snapshot& list) {
  const auto before = std::exchange(entries, {});
  std::vector<FriendInfo> reported = ToArray<FriendInfo>(list);
  // A friendship that the other player ended is no longer one of the player's friends. Its entry stays, so that an
  // open chat can still say why a text does not go.
  std::erase_if(reported, [](const FriendInfo& entry) { return !entry.isRequest && !entry.isStillFriend; });
  // Filled before any row is touched, because a read that finishes looks here to learn whether its
  // player is still wanted and in which list.
  for (const FriendInfo& entry : reported) entries[entry.friendId] = entry;
  noFriends->SetActive(entries.empty());

  for (const auto& [id, entry] : before) {
    if (!entries.contains(id)) RemovePlayer(id);
  }
  for (const FriendInfo& entry : reported) {
    if (const Ref<FriendRow> row = FindRow(entry.friendId)) {
      if (row->Data().IsRequest() != entry.isRequest) Place(row->Data(), entry.isRequest);
    } else if (awaited.insert(entry.friendId).second) {
      // An id already in `awaited` has a read on its way that will use the newest entry, so no
      // second one is started.
      OnAddFriendAsync(entry).Forget();
    }
  }
  ShowFriendsLoading();
}

// The sign shows only until the first row is there: with three friends to read, it goes when one
// of them is placed.
void FriendsLeaderboardView::ShowFriendsLoading() const {
  const bool hasRow = std::ranges::any_of(entries, [this](const auto& entry) { return !!FindRow(entry.first); });
  friendsLoading->SetActive(!hasRow && !entries.empty() && !awaited.empty());
}

Task<> FriendsLeaderboardView::OnAddFriendAsync(FriendInfo entry) {
  FriendUserInfo player;
  try {
    player = co_await WithCancellation(FriendInfoExt::Build(entry), DestroyToken());
  } catch (const Offline&) {
    // The id stays in `awaited` during the wait, so that further reports do not start a second
    // read of the same friend.
    RetryWhenConnected(entry).Forget();
    co_return;
  } catch (const platform::ServiceError& error) {
    LogWarning("A friend could not be read: {}", error.what());
  }
  // From here on, a later report may read this friend again, as it should after a failed read.
  awaited.erase(entry.friendId);
  // The entry may have changed or gone during the read. A deleted player has no id.
  const auto current = entries.find(player.Id());
  if (current != entries.end() && !FindRow(player.Id())) Place(player, current->second.isRequest);
  ShowFriendsLoading();
}

Task<> FriendsLeaderboardView::RetryWhenConnected(FriendInfo entry) {
  // If the connection is lost again during the new read, that read leads back here.
  co_await WaitUntil([] { return platform::RealtimeClient().IsConnected(); }, DestroyToken());
  OnAddFriendAsync(entry).Forget();
}

// A player has a row in one of the two lists at most, because `Place` clears both before it adds
// one.
Ref<FriendRow> FriendsLeaderboardView::FindRow(const std::string& userId) const {
  const Ref<FriendRow> request = FindFriendRow(friendsRequestsListView->GetObject(), userId);
  return request ? request : FindFriendRow(*friendsListView->Content(), userId);
}

// The player is taken by value, because the data may come from the very row that is removed first.
void FriendsLeaderboardView::Place(FriendUserInfo player, bool isRequest) {
  RemovePlayer(player.Id());
  player.Dic().Set("isRequest", isRequest);
  if (isRequest) {
    friendsRequestsListView->Append(player);
  } else {
    friendsListView->Append(player);
    // Someone who has become a friend should not be suggested any longer.
    RemoveSuggestion(player.Id());
  }
}

void FriendsLeaderboardView::RemovePlayer(const std::string& userId) {
  friendsRequestsListView->RemovePlayer(userId);
  friendsListView->RemovePlayer(userId);
}

void FriendsLeaderboardView::ShowSuggestions() {
  // Today is stored in the same step as it is checked, so a second call returns even while the
  // first load is still running. On a later day the stored date differs and the list is loaded
  // again.
  if (std::exchange(suggestionsDay, NetworkToday()) == NetworkToday()) return;
  // The restart ends the load before this one, and the linked token also ends this one when the
  // view is destroyed.
  UpdateSuggestedFriendsList(CancellationSource::Linked(suggesting.Restart(), DestroyToken()).Token()).Forget();
}

void FriendsLeaderboardView::RetryFailedSuggestions() {
  // The failure has cleared `suggestionsDay`, so the check of the day does not stop this new try.
  if (suggestedFriendsViewToggle->IsOn() && suggestionsFailed->IsActive()) ShowSuggestions();
}

Task<> FriendsLeaderboardView::UpdateSuggestedFriendsList(CancellationToken token) {
  suggestedFriendsListView->Clear();
  ShowSuggestionsState(suggestionsLoading);
  try {
    const auto players = co_await WithCancellation(LoadSuggestions(), token);
    suggestedFriendsListView->AppendAll(players);
    ShowSuggestionsState(players.empty() ? noSuggestions : nullptr);
  } catch (const Cancelled&) {
    // A cancelled load leaves the day and the state alone, since a newer load may already have set
    // them.
    throw;
  } catch (const Error& error) {
    LogWarning("The suggested friends could not be loaded: {}", error.what());
    // Lets the next call of `ShowSuggestions` try again on the same day.
    suggestionsDay.reset();
    ShowSuggestionsState(suggestionsFailed);
  }
}

void FriendsLeaderboardView::RemoveSuggestion(const std::string& userId) {
  // Stopping here also protects the state: while suggestions are loading the list is empty too,
  // and going on would replace the loading sign with `noSuggestions`.
  if (!FindFriendRow(*suggestedFriendsListView->Content(), userId)) return;
  suggestedFriendsListView->RemovePlayer(userId);
  if (suggestedFriendsListView->Count() == 0) ShowSuggestionsState(noSuggestions);
}

void FriendsLeaderboardView::ShowSuggestionsState(const Ref<Object>& shown) const {
  for (const Ref<Object>& state : {suggestionsLoading, noSuggestions, suggestionsFailed}) {
    // At most one state is shown; a null `shown` matches none of them and hides all three, which
    // leaves the view to the rows.
    state->SetActive(state == shown);
  }
}

}  // namespace zembrel::social
