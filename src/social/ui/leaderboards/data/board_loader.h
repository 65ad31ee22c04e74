#pragma once

#include <memory>
#include <utility>

#include "engine/scene/scene.h"
#include "social/ui/leaderboards/data/leader_board_view.h"
#include "social/ui/leaderboards/data/ranking.h"

namespace zembrel::social {

// Fills a view from a data source when it is first shown, and then follows the own row's value. A load that has failed
// is tried again by `Init`, and when the board is next shown. After a change of account it starts over. A subclass
// supplies the view.
//
// Fields: leaderBoardView (the source's class); loadingState, emptyState, aloneState (the own row is all there is) and
// failedState (optional objects, each shown while it applies); the three events. Method: Init.
template <class T>
class BoardLoader : public Component {
 public:
  static void Describe(Fields<BoardLoader>& f);

  // Does nothing while it loads, or once it has loaded. Never fails.
  Task<> Init();

  std::shared_ptr<ILeaderBoardView> leaderBoardView;
  Event<> onLeaderboardCreat;
  // Also for an empty board.
  Event<> onLeaderboardCreated;
  // The own row's index at the previous visit and now, if it has risen; now is -1 if it has left the board.
  Event<std::pair<int, int>> onHighlightIndexChanged;

 protected:
  virtual Ref<Component> View() const = 0;
  // `ownIndex` is -1 without an own row.
  virtual void Fill(const std::vector<T>& entries, int ownIndex) = 0;
  // The ids that the view has dropped because they do not exist any more.
  virtual Observable<std::string> OnEntryRemoved() const = 0;

  void OnFirstFrame() override;
  // Empties the board, and reads it again now or when it is next shown.
  void StartOver();
  // Before the board starts over for another account.
  virtual void OnAccountChanged() {}

 private:
  enum class State { New, Loading, Loaded, Failed, Outdated };

  void OnEnable() override;
  void OnDestroy() override { StopFollowing(); }

  void StopFollowing();
  Task<> RefreshListViewAsync(CancellationToken token);
  Task<> RefreshListViewWhenActive();
  void ShowData();
  void SetState(State value);

  Ref<Object> loadingState;
  Ref<Object> emptyState;
  Ref<Object> aloneState;
  Ref<Object> failedState;

  // Whose board it is.
  std::string accountId;
  State state = State::New;
  std::vector<T> data;
  std::string highlightId;
  CancellationSource load;
  Subscriptions watches;
  CancellationSource pendingRefresh;
};

extern template class BoardLoader<UserDataCache>;
extern template class BoardLoader<ClanDataCache>;

}  // namespace zembrel::social
