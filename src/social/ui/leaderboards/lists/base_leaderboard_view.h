#pragma once

#include <optional>
#include <string>
#include <vector>

#include "social/ui/leaderboards/data/leaderboard_info_ex.h"
#include "social/ui/leaderboards/data/leaderboard_view_mono_object.h"

namespace zembrel::social {

// A board of entries that are read from one node, by default this month's board, or are handed to it.
//
// Fields: orderBy ("level"); leaderboardCount (-1: the operator's limit); isPreloadData (true: it reads its entries at
// its first frame) for a player of at least preloadDataLevel (5).
template <class T>
class BaseLeaderboardView : public LeaderboardViewMonoObject {
 public:
  static void Describe(Fields<BaseLeaderboardView>& f);

  bool IsVisible() const override { return isVisible; }
  // Draws the entries, and reads them first if it has none. False while another `Show` runs, and for a view with
  // neither entries nor a node. A failure is logged, and the board then counts as shown.
  Task<bool> Show() override;
  bool HasFailed() const override { return hasFailed; }
  // Highest first. They are neither sorted nor built.
  void SetLeaderboardData(std::vector<T> entries) { leaderboardData = std::move(entries); }
  void Refresh() { RefreshViewAsync().Forget(); }

  bool isPreloadData = true;

 protected:
  virtual std::optional<DbRef> GetLeaderboardDataReferencePath();
  virtual Task<> RefreshViewAsync() = 0;
  // The player's id, or the player's clan's; empty if there is none.
  Task<std::string> GetHighlightIdAsync() const;

  void SetIsVisible(bool value) override { isVisible = value; }
  void OnDestroy() override { ownValueWatch.Dispose(); }

  std::optional<std::vector<T>> leaderboardData;
  Subscription ownValueWatch;

 private:
  void OnFirstFrame() override { PreloadLeaderboardData().Forget(); }

  Task<> PreloadLeaderboardData();
  // Joins the read that is under way, if there is one.
  Task<> LoadIfMissing();
  Task<> CreateLeaderboardData();
  Task<int> GetLeaderboardCount() const;
  void LogFailure(const std::exception& error) const;

  std::string orderBy = "level";
  int leaderboardCount = -1;
  int preloadDataLevel = 5;

  Task<> load;
  bool isLoading = false;
  bool isVisible = false;
  bool hasFailed = false;
};

extern template class BaseLeaderboardView<UserLeaderboardInfoEx>;
extern template class BaseLeaderboardView<ClanLeaderboardInfoEx>;

}  // namespace zembrel::social
