#pragma once

#include <memory>
#include <utility>

#include "social/ui/leaderboards/data/leader_board_view.h"
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"

namespace zembrel::social {

// Fills a plain list from a data source once, at its first frame, and then follows the own row's value. A failed load
// is logged and leaves the list empty.
//
// Fields: leaderBoardView (the source's class), listView; loadingState and failedState (optional objects, each shown
// while it applies); the three events. Method: Retry, after a failure.
template <class T>
class Leaderboard : public Component {
 public:
  static void Describe(Fields<Leaderboard>& f);

  std::shared_ptr<ILeaderBoardView> leaderBoardView;
  Event<> onLeaderboardCreat;
  // Also for an empty board.
  Event<> onLeaderboardCreated;
  // The own row's index at the previous visit and now, if it has risen; now is -1 if it has left the board.
  Event<std::pair<int, int>> onHighlightIndexChanged;

 private:
  enum class State { Loading, Loaded, Failed };

  void OnFirstFrame() override { Init().Forget(); }

  Task<> Init();
  Task<> RefreshListViewAsync();
  void SetState(State value);

  Ref<LeaderboardListView<T>> listView;
  Ref<Object> loadingState;
  Ref<Object> failedState;

  std::vector<T> data;
};

extern template class Leaderboard<UserDataCache>;
extern template class Leaderboard<ClanDataCache>;

class UserLeaderboard : public Leaderboard<UserDataCache> {};
class ClanLeaderboard : public Leaderboard<ClanDataCache> {};

class CacheUserLeaderboardListView : public LeaderboardListView<UserDataCache> {};
class CacheClanLeaderboardListView : public LeaderboardListView<ClanDataCache> {};

}  // namespace zembrel::social
