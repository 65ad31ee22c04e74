#pragma once

#include <set>
#include <string>

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "social/ui/friends/cards/card_gift.h"
#include "social/ui/friends/friend_lists.h"
#include "ui/ui_panel.h"

namespace zembrel::social {

// Lists the friends who can spare a card, to ask them for it. It needs the container's card hook.
//
// Fields: friendsListView, searchField, clearSearchTextBtn, nobody (shown while no friend is listed).
class FriendCardRequestView : public ui::UIPanel, public ui::IParameterReceiver<CardId> {
 public:
  static void Describe(Fields<FriendCardRequestView>& f);

  void InputParameter(CardId card) override { cardIndex = card; }
  CardId CardIndex() const { return cardIndex; }
  void RemoveFriend(const std::string& friendId);

 private:
  Task<> OnEnter(CancellationToken token) override;
  virtual bool IsListed(int copies) const { return copies >= kCopiesToSpareOne; }

  Task<> WatchFriends();
  Task<> OnFriendAdded(FriendInfo entry);
  void Search(std::string text);
  void ShowMatches() const;

  Ref<FriendsLeaderboardListView> friendsListView;
  Ref<InputField> searchField;
  Ref<Button> clearSearchTextBtn;
  Ref<Object> nobody;

  CardId cardIndex;
  std::set<std::string> friendIds;
  std::string filter;
};

// Lists the friends who lack a card, to give it to them.
class FriendCardSendView : public FriendCardRequestView {
  bool IsListed(int copies) const override { return copies == 0; }
};

}  // namespace zembrel::social
