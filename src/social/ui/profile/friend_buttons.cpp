#include "social/ui/profile/friend_buttons.h"

#include "services/localization/localization.h"
#include "social/backend/commit.h"
#include "social/backend/friends.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"

namespace zembrel::social {

using services::Tr;

ZEMBREL_COMPONENT(FriendButtons);

void FriendButtons::Describe(Fields<FriendButtons>& f) {
  f.Add(FIELD(addFriend))
      .Add(FIELD(requestBtn))
      .Add(FIELD(removeFriend))
      .Add(FIELD(requestMsgKey), LocalizationKeyAttribute{})
      .Add(FIELD(removeTitleMsgKey), LocalizationKeyAttribute{})
      .Add(FIELD(removeContentMsgKey), LocalizationKeyAttribute{});
}

void FriendButtons::OnCreate() {
  ShowOnly(nullptr);
  addFriend->onClick.Subscribe(this, [this] { OnAdd(); });
  requestBtn->onClick.Subscribe(this, [this] { SayRequested(); });
  removeFriend->onClick.Subscribe(this, [this] { return OnRemove(); });
}

Task<> FriendButtons::ShowFor(std::string userId, std::string userName) {
  id = std::move(userId);
  name = std::move(userName);
  const FieldMap entry = ToDictionary(co_await GetValueAsync(User::FriendEntry(id, User::Id())));
  // An ended friendship leaves an entry too, but unlike a request it has a chat.
  const bool pending = entry.Contains("isStillFriend") && SafeGetStr(entry, "chatKey").empty();
  ShowOnly(SafeGetBool(entry, "isStillFriend") ? removeFriend : pending ? requestBtn : addFriend);
}

void FriendButtons::ShowOnly(const Ref<Button>& shown) const {
  for (const Ref<Button>& button : {addFriend, requestBtn, removeFriend})
    button->GetObject().SetActive(button == shown);
}

void FriendButtons::SayRequested() const { Prompt().ShowMsg(Tr(requestMsgKey)); }

void FriendButtons::OnAdd() {
  SayRequested();
  SendUnawaited(User::SendFriendRequest(id));
  ShowOnly(requestBtn);
}

Task<> FriendButtons::OnRemove() {
  if (!co_await Prompt().ShowOkCancelPanelAsync(Tr(removeTitleMsgKey), Tr(removeContentMsgKey, name))) co_return;
  // The friendship is read before it is ended, which offline fails where the device does not hold it: then the
  // friend stays, and so does the button, and the player is told.
  if ((co_await TryWithPrompt(User::DeleteFriend(id))).has_value()) ShowOnly(addFriend);
}

}  // namespace zembrel::social
