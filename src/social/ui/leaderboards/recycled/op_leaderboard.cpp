#include "social/ui/leaderboards/recycled/op_leaderboard.h"

namespace zembrel::social {

template <class T>
void OpLeaderboard<T>::Describe(Fields<OpLeaderboard>& f) {
  f.template Base<BoardLoader<T>>().Add(FIELD(leaderboardView));
}

template <class T>
void OpLeaderboard<T>::Fill(const std::vector<T>& entries, int ownIndex) {
  leaderboardView->SetHighlightIndex(ownIndex < 0 ? std::nullopt : std::optional(ownIndex));
  leaderboardView->RefreshLeaderboard(entries);
}

template <class T>
void OpLeaderboard<T>::OnFirstFrame() {
  if (!leaderboardView) leaderboardView = this->template Get<RecycledOpLeaderboardView<T>>();
  BoardLoader<T>::OnFirstFrame();
}

template <class T>
void OpLeaderboard<T>::OnAccountChanged() {
  leaderboardView->SetOffset(Vec2(0));
}

template class OpLeaderboard<UserDataCache>;
template class OpLeaderboard<ClanDataCache>;

ZEMBREL_COMPONENT(OpUserLeaderboard);
ZEMBREL_COMPONENT(OpClanLeaderboard);

}  // namespace zembrel::social
