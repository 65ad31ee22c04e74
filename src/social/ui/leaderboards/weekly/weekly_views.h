#pragma once

#include <functional>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "social/ui/leaderboards/lists/list_leaderboard_view.h"
#include "social/ui/leaderboards/lists/master_leaderboard_view.h"

namespace zembrel::social {

// A podium that shows only what it is handed.
class WeeklyUserMasterLeaderboardView : public MasterLeaderboardView<UserLeaderboardInfoEx> {
 private:
  std::optional<DbRef> GetLeaderboardDataReferencePath() override { return std::nullopt; }
};

// The list that goes with a podium: it leaves an own entry in the first three places to that.
class WeeklyUserLeaderboardViewEx : public ListLeaderboardView<UserLeaderboardInfoEx> {
 protected:
  static constexpr const char* kRefreshError = "weekly Refresh error !!!";

  // A row that refuses its entry is logged, and ends the fill.
  void FillList(const std::vector<UserLeaderboardInfoEx>& entries) override;

 private:
  int FirstFollowedIndex() const override { return kPodiumSize; }
};

// Pins the own row only if it is further down than the first one below the podium.
class WeeklyUserLeaderboardListViewEx : public LeaderboardListView<UserLeaderboardInfoEx> {
 public:
  // Optional; nothing is pinned while either answers true.
  std::function<bool()> getAnimationState;
  std::function<bool()> overrideOnScrollRectValueChanged;

 private:
  bool MayPinRow() const override;
};

// On a row below a podium: it writes the rank, without a badge.
//
// Fields: tmpText (the rank), rankBgImg, offsetIndex (added to the row's index).
class WeeklyCustomRankStyle : public Component {
 public:
  static void Describe(Fields<WeeklyCustomRankStyle>& f);

 private:
  void OnCreate() override;
  void UpdateView() const;

  Ref<Text> tmpText;
  Ref<Image> rankBgImg;
  int offsetIndex = 0;
};

}  // namespace zembrel::social
