#pragma once

#include <functional>
#include <string>
#include <vector>

#include "social/backend/friend_records.h"
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"

namespace zembrel {
class Button;
class InputField;
}  // namespace zembrel

namespace zembrel::social {

using FriendRow = ListItem<FriendUserInfo>;

// The children of `parent` that are rows, in order.
std::vector<Ref<FriendRow>> FriendRowsOf(const Object& parent);
// Empty if that player has no row there.
Ref<FriendRow> FindFriendRow(const Object& parent, const std::string& userId);
// Shows only the rows whose player's name contains `text`, whatever its case. False if that leaves none.
bool FilterFriendRows(const Object& parent, const std::string& text);
// Calls `search` with the field's text when an edit ends, and with "" when the button empties the field.
void OnNameSearch(Component& owner, Ref<InputField> field, Button& clearBtn,
                  std::function<void(const std::string&)> search);

// A scrolling list of players that keeps the highest level first.
//
// Fields, with those of LeaderboardListView: indexOffset (how many children of the content come before the rows).
class FriendsLeaderboardListView : public LeaderboardListView<FriendUserInfo> {
 public:
  static void Describe(Fields<FriendsLeaderboardListView>& f);

  Ref<FriendRow> Append(const FriendUserInfo& player) override;
  void Refresh() override;
  // What comes before the rows stays.
  void Clear() override;
  // Does nothing for a player who has no row.
  void RemovePlayer(const std::string& userId);

 private:
  int indexOffset = 0;
};

// A heading with rows below it, as a part of a longer list. It is hidden while it shows no row, from its creation on:
// a template that leaves it active has all of it set up when the list is, whether rows come or not.
//
// Field: item (the rows' template).
class FriendSection : public Component {
 public:
  static void Describe(Fields<FriendSection>& f) { f.Add(FIELD(item)); }

  virtual Ref<FriendRow> Append(const FriendUserInfo& player);
  // Does nothing for a player who has no row.
  void RemovePlayer(const std::string& userId);
  // Also for the rows that come later. An empty text shows all.
  void SetFilter(std::string text);

 protected:
  void OnCreate() override { ShowMatches(); }

 private:
  void ShowMatches() const { GetObject().SetActive(FilterFriendRows(GetObject(), filter)); }

  Ref<FriendRow> item;
  std::string filter;
};

// The requests that wait for the player's answer, highest level first. Fields: pendingRequest (the heading), line.
class FriendsRequestsListView : public FriendSection {
 public:
  static void Describe(Fields<FriendsRequestsListView>& f);

  Ref<FriendRow> Append(const FriendUserInfo& player) override;

 private:
  Ref<Object> pendingRequest;
  Ref<Object> line;
};

}  // namespace zembrel::social
