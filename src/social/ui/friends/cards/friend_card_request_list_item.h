#pragma once

#include "engine/canvas/button.h"
#include "social/ui/leaderboards/rows/user_rows.h"

namespace zembrel::social {

class FriendCardRequestView;

// A friend to ask for the card of the panel around it or, in a `FriendCardSendView`, to send it to.
//
// Fields, with those of PlayerListItem: sendBtn, requestBtn, requestGrayBtn (in its place once this friend has been
// asked or the day's requests are used up); requestCardErrorKey, notFriendsKey.
class FriendCardRequestListItem : public PlayerListItem<FriendUserInfo> {
 public:
  static void Describe(Fields<FriendCardRequestListItem>& f);

  void Refresh(int newIndex, const FriendUserInfo& player) override;

 private:
  void OnCreate() override;
  Ref<FriendCardRequestView> Panel() const;
  Task<> GreyIfAsked(CancellationToken token);
  void Grey() const;
  Task<> RequestCard();
  Task<> SendCard();

  Ref<Button> sendBtn;
  Ref<Button> requestBtn;
  Ref<Button> requestGrayBtn;
  std::string requestCardErrorKey = "cardCannotAsk";
  std::string notFriendsKey = "cardNotFriends";
};

}  // namespace zembrel::social
