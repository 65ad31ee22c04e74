/*
 * Looks a player up by a typed id and lets the user ask for a friendship. A search reads the
 * player's record together with both sides' friend entries, then either fills the card or says
 * that nobody was found. The entries decide whether the add button is live or grey. The id kept
 * from the last player found is the one a request goes to, so a search must succeed before
 * AddFriend has a target.
 */
#include "social/ui/friends/add_friends_panel.h"

#include "services/localization/localization.h"
#include "shell/localization/live_text.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/friends.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/portrait.h"

namespace zembrel::social {
namespace {

struct SearchResult {
  // Has no fields if there is no such player.
  UserRecord player;
  // Either has asked the other, or they are friends.
  bool isKnown = false;
};

// A friendship that either of the two has ended leaves an entry too, which asks nothing and stands for no friendship.
bool StandsBetween(const Snapshot& entry) {
  // An entry with both flags off still exists but counts as nothing, so former friends can ask
  // each other again.
  const FriendInfo info(entry);
  return entry.Exists() && (info.isRequest || info.isStillFriend);
}

Task<SearchResult> FindPlayer(std::string id) {
  const std::string me = User::Id();
  // The typed id becomes part of a database path, so an invalid key is turned away before any
  // read. It gives an empty result, as the player's own id does, and the panel reports both as not
  // found.
  if (id == me || !realtime::IsValidKey(id)) co_return SearchResult();
  const auto record = GetValueAsync(DBCache::Users().Child(id));
  const auto theirEntry = GetValueAsync(User::FriendEntry(id, me));
  const auto ownEntry = GetValueAsync(User::FriendEntry(me, id));
  // Both directions are read because a request or friendship may stand in either player's list.
  // The three reads are awaited together, not one after another.
  co_await WhenAll(record, theirEntry, ownEntry);
  co_return SearchResult{UserRecord(record.Result()),
                         StandsBetween(theirEntry.Result()) || StandsBetween(ownEntry.Result())};
}

}  // namespace

ZEMBREL_COMPONENT(AddFriendsPanel);

void AddFriendsPanel::Describe(Fields<AddFriendsPanel>& f) {
  f.Base<DialogPanel>()
      .Add(FIELD(inputField))
      .Add(FIELD(clearBtn))
      .Add(FIELD(searchBtn))
      .Add(FIELD(userID))
      .Add(FIELD(userItem))
      .Add(FIELD(avatar))
      .Add(FIELD(frame))
      .Add(FIELD(userName))
      .Add(FIELD(addBtn))
      .Add(FIELD(addBtnGray))
      .Add(FIELD(userIdKey), LocalizationKeyAttribute{})
      .Add(FIELD(userNotFoundKey), LocalizationKeyAttribute{});
}

void AddFriendsPanel::OnCreate() {
  DialogPanel::OnCreate();
  shell::ShowTr(*userID, userIdKey, User::Id());
  clearBtn->onClick.Subscribe(this, [this] { inputField->SetTextWithoutNotify(""); });
  searchBtn->onClick.Subscribe(this, [this] { return SearchID(); });
  inputField->onSubmit.Subscribe(this, [this] { return SearchID(); });
  addBtn->onClick.Subscribe(this, [this] { AddFriend(); });
}

Task<> AddFriendsPanel::SearchID() {
  // Each search restarts the source, so a slow answer to an earlier one cannot replace the card of
  // a later one. Linking the exit token ends the search with the panel too.
  const CancellationToken token = CancellationSource::Linked(searching.Restart(), ExitToken()).Token();
  const auto found = co_await WithCancellation(TryWithPrompt(FindPlayer(inputField->GetText())), token);
  // No result means that the call failed, which TryWithPrompt handles, and the card stays as it
  // was. A player who does not exist is a result without fields, handled below.
  if (!found) co_return;
  const UserRecord& player = found->player;
  userItem->SetActive(static_cast<bool>(player.Dic()));
  if (!player.Dic()) co_return Prompt().ShowMsg(services::Tr(userNotFoundKey));

  // Kept with the card, so the request goes to the player shown even if the input field has been
  // edited since.
  friendID = player.Id();
  ShowPortrait(*avatar, *frame, player);
  userName->SetText(ToRTLString(player.Name()));
  ShowAddButton(!found->isKnown);
}

void AddFriendsPanel::AddFriend() {
  SendUnawaited(User::SendFriendRequest(friendID));
  // Greyed at once without waiting for the write, so a second tap cannot send the request again.
  ShowAddButton(false);
}

void AddFriendsPanel::ShowAddButton(bool canAdd) const {
  addBtn->GetObject().SetActive(canAdd);
  addBtnGray->SetActive(!canAdd);
}

}  // namespace zembrel::social
