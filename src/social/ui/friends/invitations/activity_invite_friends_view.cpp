/*
 * Fills the three lists of the invitation panel from the event's provider and the database. Init
 * starts one coroutine for each list, and these run independently, but all add their rows through
 * Append, which drops unsuitable players. Later a denied invitation can add one more row to the
 * friends.
 */
#include "social/ui/friends/invitations/activity_invite_friends_view.h"

#include "social/backend/friends.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ActivityInviteFriendsView);

void ActivityInviteFriendsView::Describe(Fields<ActivityInviteFriendsView>& f) {
  f.Add(FIELD(invitations)).Add(FIELD(friends)).Add(FIELD(suggestions)).Add(FIELD(nobody));
}

void ActivityInviteFriendsView::Init(InviteProvider provider) {
  daoRef = std::move(provider);
  InviteListInit().Forget();
  FriendListInit().Forget();
  SuggestListInit().Forget();
  daoRef->onRequestDenied.Subscribe(this, [this](const std::string& userId) { return OnRequestDenied(userId); });
}

void ActivityInviteFriendsView::Search(const std::string& key) {
  for (const Ref<FriendSection>& list : {friends, suggestions, invitations}) list->SetFilter(key);
}

Task<> ActivityInviteFriendsView::InviteListInit() {
  const FieldMap inviters = co_await GetInviters(User::Id());
  // Each row is awaited before the next is begun, which keeps the rows in the order of the ids.
  for (const auto& [id, unused] : inviters) co_await Append(invitations, Kind::Invitation, id);
}

Task<> ActivityInviteFriendsView::FriendListInit() {
  const FieldMap inviters = co_await GetInviters(User::Id());
  const auto entries = co_await User::GetFriendsListAsync();
  // An ended friendship keeps its entry and its chat, but the other player is no longer a friend to invite.
  for (const FriendInfo& entry : entries) {
    // Friends who have invited the player are kept here too, though the loop below passes over
    // them: OnRequestDenied needs to know them as friends.
    if (entry.isStillFriend) friendIds.insert(entry.friendId);
  }
  const auto excluded = co_await daoRef->GetExcludeList();
  for (const std::string& id : friendIds) {
    if (!inviters.Contains(id) && std::ranges::count(excluded, id) == 0) co_await Append(friends, Kind::Friends, id);
  }
}

Task<> ActivityInviteFriendsView::SuggestListInit() {
  const auto ids = co_await daoRef->GetSuggestionList();
  for (const std::string& id : ids) {
    const FieldMap inviters = co_await GetInviters(id);
    // Here the inviters are the suggested player's, not the player's own, so this skips those the
    // player has already invited.
    if (!inviters.Contains(User::Id())) co_await Append(suggestions, Kind::Suggestion, id);
  }
}

Task<> ActivityInviteFriendsView::OnRequestDenied(std::string userId) {
  // A friend whose invitation was pending had no row among the friends, so denying it adds one. A
  // denied stranger gets none.
  if (friendIds.contains(userId)) co_await Append(friends, Kind::Friends, userId);
}

Task<FieldMap> ActivityInviteFriendsView::GetInviters(std::string userId) {
  co_return ToDictionary(co_await WithCancellation(GetValueAsync(daoRef->InvitationsOf(userId)), DestroyToken()));
}

bool ActivityInviteFriendsView::UserFilter(const FriendUserInfo& player) const {
  // The unlock level itself is enough: with 10, a player at level 10 is listed and one at 9 is
  // not.
  return player.Level() >= daoRef->GetUnlockLevel();
}

Task<> ActivityInviteFriendsView::Append(Ref<FriendSection> list, Kind kind, std::string userId) {
  const FriendUserInfo player = co_await WithCancellation(FriendInfoExt::Build(userId), DestroyToken());
  if (player.Id().empty() || !UserFilter(player)) co_return;
  // The row gets its player from the list's Append before Init runs, since Init for a friend reads
  // that player's id at once.
  list->Append(player).As<ActivityInviteFriendsListItem>()->Init(kind, daoRef);
  nobody->SetActive(false);
}

}  // namespace zembrel::social
