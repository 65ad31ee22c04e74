/*
 * Finds, filters and orders the rows that lie among the children of an object, and builds the
 * friend lists on that. Children that are not rows, such as a heading, are passed over, so a row's
 * number and its place among the children can differ. The scrolling list and the list of requests
 * sort again after each row they add, while a plain section leaves its rows in the order they
 * came.
 */
#include "social/ui/friends/friend_lists.h"

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/core/unicode.h"
#include "social/ui/friends/friend_leaderboard_list_item.h"

namespace zembrel::social {
namespace {

// A game may show a level of its own in place of the player's.
std::int64_t ShownLevel(const FriendRow& row) {
  // The rows of the card panels, for example, are not of this type and rank by the player's own
  // level.
  const Ref<FriendLeaderboardListItem> friendRow = row.GetObject().Get<FriendLeaderboardListItem>();
  return friendRow ? friendRow->ShownLevel() : row.Data().Level();
}

// By the level that the rows show; equal levels keep their order. The rows are numbered from 0, wherever the first of
// them lies.
void OrderByLevel(const Object& parent, int firstSibling) {
  auto rows = FriendRowsOf(parent);
  std::ranges::stable_sort(rows, std::greater(), [](const Ref<FriendRow>& row) { return ShownLevel(*row); });
  // With `firstSibling` 1, three rows take the sibling places 1, 2 and 3 but the numbers 0, 1 and
  // 2. The loop runs over a separate vector, so moving the children does not disturb it.
  for (int place = 0; place < std::ssize(rows); ++place) {
    rows[place]->GetObject().SetSiblingIndex(firstSibling + place);
    // A row that keeps its number is not drawn again.
    if (rows[place]->Index() != place) rows[place]->RefreshAt(place);
  }
}

}  // namespace

std::vector<Ref<FriendRow>> FriendRowsOf(const Object& parent) {
  std::vector<Ref<FriendRow>> rows;
  for (const Ref<Object>& child : parent.Children()) {
    if (const auto row = child->Get<FriendRow>()) rows.push_back(row);
  }
  return rows;
}

Ref<FriendRow> FindFriendRow(const Object& parent, const std::string& userId) {
  for (const Ref<FriendRow>& row : FriendRowsOf(parent)) {
    if (row->Data().Id() == userId) return row;
  }
  return nullptr;
}

// Rows that do not match are hidden, not removed, so they can still be found and sorted, and a
// later text can bring them back.
bool FilterFriendRows(const Object& parent, const std::string& text) {
  bool anyShown = false;
  for (const Ref<FriendRow>& row : FriendRowsOf(parent)) {
    const bool matches = ContainsIgnoreCase(row->Data().Name(), text);
    row->GetObject().SetActive(matches);
    anyShown |= matches;
  }
  return anyShown;
}

void OnNameSearch(Component& owner, Ref<InputField> field, Button& clearBtn,
                  std::function<void(const std::string&)> search) {
  field->onEndEdit.Subscribe(&owner, search);
  clearBtn.onClick.Subscribe(&owner, [field, search] {
    // Setting the text this way raises no event, so the search is called by hand.
    field->SetTextWithoutNotify("");
    search("");
  });
}

ZEMBREL_COMPONENT(FriendsLeaderboardListView);

void FriendsLeaderboardListView::Describe(Fields<FriendsLeaderboardListView>& f) {
  f.Base<LeaderboardListView<FriendUserInfo>>().Add(FIELD(indexOffset));
}

Ref<FriendRow> FriendsLeaderboardListView::Append(const FriendUserInfo& player) {
  const Ref<FriendRow> row = LeaderboardListView::Append(player);
  Refresh();
  return row;
}

void FriendsLeaderboardListView::Refresh() { OrderByLevel(*Content(), indexOffset); }

// Removes from the end, so the indices still to go do not shift: with a count of 5 and an offset
// of 1, indices 4 to 1 go and 0 stays.
void FriendsLeaderboardListView::Clear() {
  while (Count() > indexOffset) Remove(Count() - 1);
}

void FriendsLeaderboardListView::RemovePlayer(const std::string& userId) {
  const Ref<FriendRow> row = FindFriendRow(*Content(), userId);
  if (!row) return;
  // The place among the children is needed here, not the row's number, which leaves out what comes
  // before the rows.
  Remove(row->GetObject().SiblingIndex());
  Refresh();
}

ZEMBREL_COMPONENT(FriendSection);

Ref<FriendRow> FriendSection::Append(const FriendUserInfo& player) {
  const Ref<FriendRow> row = Instantiate(item, GetObject());
  row->RefreshWith(player);
  // Applies the filter to the new row as well, and shows the section if any row now matches.
  ShowMatches();
  return row;
}

void FriendSection::RemovePlayer(const std::string& userId) {
  if (const auto row = FindFriendRow(GetObject(), userId)) row->GetObject().Destroy();
  ShowMatches();
}

void FriendSection::SetFilter(std::string text) {
  filter = std::move(text);
  ShowMatches();
}

ZEMBREL_COMPONENT(FriendsRequestsListView);

void FriendsRequestsListView::Describe(Fields<FriendsRequestsListView>& f) {
  f.Base<FriendSection>().Add(FIELD(pendingRequest)).Add(FIELD(line));
}

Ref<FriendRow> FriendsRequestsListView::Append(const FriendUserInfo& player) {
  const Ref<FriendRow> row = FriendSection::Append(player);
  // The sort moves the rows to place 0 and on, ahead of the heading, so the heading and the line
  // have to be put back at the two ends afterwards.
  OrderByLevel(GetObject(), 0);
  pendingRequest->SetAsFirstSibling();
  line->SetAsLastSibling();
  return row;
}

}  // namespace zembrel::social
