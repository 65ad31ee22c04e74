#pragma once

#include "social/ui/leaderboards/data/board_loader.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"

namespace zembrel::social {

// The loader of a recycled view. After a change of account it starts over from the top.
//
// Fields, with those of BoardLoader: leaderboardView (by default the view on the same object).
template <class T>
class OpLeaderboard : public BoardLoader<T> {
 public:
  static void Describe(Fields<OpLeaderboard>& f);

 private:
  Ref<Component> View() const override { return leaderboardView; }
  void Fill(const std::vector<T>& entries, int ownIndex) override;
  Observable<std::string> OnEntryRemoved() const override { return leaderboardView->onEntryRemoved; }

  void OnFirstFrame() override;
  void OnAccountChanged() override;

  Ref<RecycledOpLeaderboardView<T>> leaderboardView;
};

extern template class OpLeaderboard<UserDataCache>;
extern template class OpLeaderboard<ClanDataCache>;

class OpUserLeaderboard : public OpLeaderboard<UserDataCache> {};
class OpClanLeaderboard : public OpLeaderboard<ClanDataCache> {};

}  // namespace zembrel::social
