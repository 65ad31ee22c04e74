#pragma once

#include <array>

#include "engine/canvas/toggle.h"
#include "social/ui/leaderboards/data/leaderboard_info_ex.h"
#include "social/ui/leaderboards/data/leaderboard_viewer.h"
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"

namespace zembrel::social {

// The world, local and country boards of one kind behind three toggles. A board is read when its toggle is switched on
// while its list is empty, and then follows the own row's value. After a change of account every board is read again.
//
// Fields: listView (the world's; the others are copies of it), worldToggle, localToggle, countryToggle (optional),
// orderBy ("level"), maxRegionNameLength (50), worldLdKey, countryLdKey, localLdKey; failedState
// (optional; shown in place of a board that could not be read). Method: Retry.
template <class T>
class LeaderboardView : public Component {
 public:
  static void Describe(Fields<LeaderboardView>& f);

 private:
  struct Board {
    BoardScope scope;
    Ref<Toggle> toggle;
    Ref<LeaderboardListView<T>> list;
    bool isLoading = false;
    DbRef node;
    std::string ownId;
    std::vector<T> entries;
    // The query's rows, highest first, shown or not, and how many it may give.
    std::vector<std::string> ranked;
    size_t limit = 0;
    Subscription ownValueWatch;
  };

  void OnFirstFrame() override;
  void OnDestroy() override;

  Task<> OnToggleValueChanged(Board* board, bool isOn);
  void Retry();
  void OnReload();
  Task<> Read(Board* board);
  void Show(Board* board);
  Task<> OnOwnValueChanged(Board* board, int value);
  // Puts the own row, which is not on the board, where the query would now place it.
  static void TakeOwnPlace(Board& board, const T& own);
  // None for a record that is not found.
  Task<std::optional<T>> IdToItem(Snapshot row);

  Ref<LeaderboardListView<T>> listView;
  Ref<Toggle> worldToggle;
  Ref<Toggle> localToggle;
  Ref<Toggle> countryToggle;
  Ref<Object> failedState;
  std::string orderBy = "level";
  int maxRegionNameLength = 50;
  std::string worldLdKey = "World";
  std::string countryLdKey = "Country";
  std::string localLdKey = "Local";

  std::array<Board, 3> boards;
  // Whose boards they are.
  std::string accountId;
};

extern template class LeaderboardView<UserLeaderboardInfoEx>;
extern template class LeaderboardView<ClanLeaderboardInfoEx>;

class UserLeaderboardView : public LeaderboardView<UserLeaderboardInfoEx> {};
class ClanLeaderboardView : public LeaderboardView<ClanLeaderboardInfoEx> {};

}  // namespace zembrel::social
