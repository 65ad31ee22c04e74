#pragma once

#include <optional>

#include "social/ui/leaderboards/weekly/weekly_group.h"
#include "social/ui/leaderboards/weekly/weekly_views.h"

namespace zembrel::social {

// The weekly event's list. It holds a row for every member, and hides those who stand on the podium.
class WeeklyEventListView : public WeeklyUserLeaderboardListViewEx {
 public:
  Ref<ListItem<UserLeaderboardInfoEx>> Append(const UserLeaderboardInfoEx& value) override;
};

// The weekly event's entries. It logs a group that is too small to fill the podium.
class WeeklyLeaderboardView : public WeeklyUserLeaderboardViewEx {
 private:
  void FillList(const std::vector<UserLeaderboardInfoEx>& entries) override;
};

// The podium and the list of one week. Ranks count from 1.
//
// Fields: masterLeaderboardView, leaderboardView; fewPlayers (shown when the list has no row to show); centerItem (a
// spare row, which carries the player's up the list).
class WeekBoard : public Component {
 public:
  static void Describe(Fields<WeekBoard>& f);

  void Show(const WeeklyGroup& group);
  // Centres that row as far as the list allows, with a whole row at the top. Does nothing for a place on the podium.
  void MoveViewToCurrentRanking(int rank) const;
  void ScrollToTop() const;
  void SetScrollable(bool value) const;
  // The podium and the first rows, top first.
  std::vector<Ref<Object>> SlidingItems() const;

  // The board already shows the player at `rank`. Cancelling leaves it so.
  Task<> PlayRankUpBelowPodium(int lastRank, int rank, CancellationToken token);
  Task<> PlayRankUpOntoPodium(int rank);

 private:
  void OnCreate() override;
  void OnRectChanged() override { FitListToWholeRows(); }
  Ref<ScrollView> Scroll() const { return leaderboardView->List()->ScrollRect(); }
  // The list gives up the height of a part row, above it, so that it rests on whole rows on any screen.
  void FitListToWholeRows() const;
  // From a row's top to the next one's.
  float RowPitch() const;

  Ref<WeeklyUserMasterLeaderboardView> masterLeaderboardView;
  Ref<WeeklyLeaderboardView> leaderboardView;
  Ref<Object> fewPlayers;
  Ref<ListItem<UserLeaderboardInfoEx>> centerItem;

  bool isClimbing = false;
  // The list's top edge from the board's, as laid out: known once the board has a size.
  mutable std::optional<float> listTop;
};

// The last week's items leave to the left, one after another, and the new week's come in from the right. `between` runs
// once the first have set off. Afterwards `from` is switched off. However it ends, every item is back in its place.
Task<> PlayChangeWeekAnim(Ref<WeekBoard> from, Ref<WeekBoard> to, std::function<void()> between,
                          CancellationToken token);

}  // namespace zembrel::social
