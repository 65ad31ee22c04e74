#include "social/ui/leaderboards/recycled/op_leaderboard.h"

#include "social/backend/user.h"
#include "social/ui/core/container.h"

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
  accountId = User::Id();
  if (leaderboardView) Container::Instance()->OnRequireReload().Subscribe(this, [this] { OnReload(); });
  BoardLoader<T>::OnFirstFrame();
}

// Another account has another own row, and may have another region and clan.
template <class T>
void OpLeaderboard<T>::OnReload() {
  if (std::exchange(accountId, User::Id()) == User::Id()) return;
  leaderboardView->SetOffset(Vec2(0));
  this->StartOver();
}

template class OpLeaderboard<UserDataCache>;
template class OpLeaderboard<ClanDataCache>;

ZEMBREL_COMPONENT(OpUserLeaderboard);
ZEMBREL_COMPONENT(OpClanLeaderboard);

}  // namespace zembrel::social
