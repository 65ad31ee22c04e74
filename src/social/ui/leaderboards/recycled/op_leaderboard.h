#pragma once

#include <memory>
#include <utility>

#include "social/ui/leaderboards/data/leader_board_view.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"

namespace zembrel::social {

// Fills a recycled view from a data source when it is first shown, and then follows the own row's value. A load that
// has failed is tried again by `Init`, and when the board is next shown. After a change of account it starts over.
//
// Fields: leaderBoardView (the source's class); leaderboardView (by default the view on the same object); loadingState,
// emptyState and failedState (optional objects, each shown while it applies); the three events. Method: Init.
template <class T>
class OpLeaderboard : public Component {
 public:
  static void Describe(Fields<OpLeaderboard>& f);

  // Does nothing while it loads, or once it has loaded. Never fails.
  Task<> Init();

  std::shared_ptr<ILeaderBoardView> leaderBoardView;
  Event<> onLeaderboardCreat;
  // Also for an empty board.
  Event<> onLeaderboardCreated;
  // The own row's index at the previous visit and now, if it has risen.
  Event<std::pair<int, int>> onHighlightIndexChanged;

 private:
  enum class State { New, Loading, Loaded, Failed, Outdated };

  void OnFirstFrame() override;
  void OnEnable() override;
  void OnDestroy() override { StopFollowing(); }

  void StartOver();
  void StopFollowing();
  Task<> RefreshListViewAsync(CancellationToken token);
  Task<> RefreshListViewWhenActive();
  void ShowData();
  void SetState(State value);

  Ref<RecycledOpLeaderboardView<T>> leaderboardView;
  Ref<Object> loadingState;
  Ref<Object> emptyState;
  Ref<Object> failedState;

  State state = State::New;
  std::vector<T> data;
  std::string highlightId;
  // Who was signed in when the load began.
  std::string accountId;
  CancellationSource load;
  Subscriptions watches;
  CancellationSource pendingRefresh;
};

extern template class OpLeaderboard<UserDataCache>;
extern template class OpLeaderboard<ClanDataCache>;

class OpUserLeaderboard : public OpLeaderboard<UserDataCache> {};
class OpClanLeaderboard : public OpLeaderboard<ClanDataCache> {};

}  // namespace zembrel::social
