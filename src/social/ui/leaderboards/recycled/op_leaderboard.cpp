#include "social/ui/leaderboards/recycled/op_leaderboard.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/leaderboards/data/own_value.h"

namespace zembrel::social {

template <class T>
void OpLeaderboard<T>::Describe(Fields<OpLeaderboard>& f) {
  f.Add("leaderBoardView", &OpLeaderboard::leaderBoardView)
      .Add("leaderboardView", &OpLeaderboard::leaderboardView)
      .Add("loadingState", &OpLeaderboard::loadingState)
      .Add("emptyState", &OpLeaderboard::emptyState)
      .Add("failedState", &OpLeaderboard::failedState)
      .Add("onLeaderboardCreat", &OpLeaderboard::onLeaderboardCreat)
      .Add("onLeaderboardCreated", &OpLeaderboard::onLeaderboardCreated)
      .Add("onHighlightIndexChanged", &OpLeaderboard::onHighlightIndexChanged)
      .Method("Init", &OpLeaderboard::Init);
}

template <class T>
void OpLeaderboard<T>::OnFirstFrame() {
  Container::Instance()->OnRequireReload().Subscribe(this, [this] {
    if (state != State::New && accountId != User::Id()) StartOver();
  });
  Init().Forget();
}

template <class T>
void OpLeaderboard<T>::OnEnable() {
  if (state == State::Failed || state == State::Outdated) Init().Forget();
}

// Another account has another own row, and may have another region and clan.
template <class T>
void OpLeaderboard<T>::StartOver() {
  StopFollowing();
  leaderBoardView->Reset();
  data.clear();
  ShowData();
  leaderboardView->SetOffset(Vec2(0));
  SetState(State::Outdated);
  if (IsRunning()) Init().Forget();
}

template <class T>
void OpLeaderboard<T>::StopFollowing() {
  load.Cancel();
  pendingRefresh.Cancel();
  watches.Clear();
}

template <class T>
Task<> OpLeaderboard<T>::Init() {
  if (!leaderboardView) leaderboardView = Get<RecycledOpLeaderboardView<T>>();
  if (!leaderboardView) co_return LogError("leaderboardView is null");
  if (state == State::Loading || state == State::Loaded) co_return;

  SetState(State::Loading);
  accountId = User::Id();
  const CancellationToken token = load.Restart();
  try {
    onLeaderboardCreat.Emit();
    data = RecordsAs<T>(co_await WithCancellation(leaderBoardView->GetLeaderboardDataAsync(), token));
    if (!data.empty()) co_await RefreshListViewAsync(token);
    SetState(State::Loaded);
    onLeaderboardCreated.Emit();
  } catch (const std::exception& error) {
    if (token.IsCancelled() || IsDestroyed()) co_return;
    LogWarning("The board '{}' could not be loaded: {}", GetObject().Path(), error.what());
    SetState(State::Failed);
  }
}

template <class T>
Task<> OpLeaderboard<T>::RefreshListViewAsync(CancellationToken token) {
  highlightId = co_await WithCancellation(leaderBoardView->GetHighlightIdAsync(), token);
  const int ownIndex = IndexOfId(data, highlightId);
  if (!highlightId.empty()) {
    const int lastIndex = co_await WithCancellation(leaderBoardView->GetLastIndex(), token);
    if (lastIndex < std::ssize(data) && ownIndex < lastIndex) onHighlightIndexChanged.Emit({lastIndex, ownIndex});
  }
  if (ownIndex >= 0) {
    if (const auto value = co_await WithCancellation(leaderBoardView->GetHighlightOrderByReference(), token)) {
      watches.Add(OnLaterValues(*value).Subscribe([this](int next) {
        if (SetOwnValue(data, highlightId, next)) RefreshListViewWhenActive().Forget();
      }));
    }
  }
  watches.Add(leaderboardView->onEntryRemoved.Subscribe([this](const std::string& id) {
    std::erase_if(data, [&](const T& entry) { return entry.id == id; });
    SetState(state);
  }));
  ShowData();
}

template <class T>
Task<> OpLeaderboard<T>::RefreshListViewWhenActive() {
  const CancellationToken token = pendingRefresh.Restart();
  if (!leaderboardView->GetObject().IsActive()) {
    co_await WaitUntil([this] { return leaderboardView->IsRunning(); }, token);
    co_await NextFrame(token);
  }
  SortByRank(data);
  ShowData();
}

template <class T>
void OpLeaderboard<T>::ShowData() {
  const int ownIndex = IndexOfId(data, highlightId);
  leaderboardView->SetHighlightIndex(ownIndex < 0 ? std::nullopt : std::optional(ownIndex));
  leaderboardView->RefreshLeaderboard(data);
}

template <class T>
void OpLeaderboard<T>::SetState(State value) {
  state = value;
  if (loadingState) loadingState->SetActive(state == State::Loading);
  if (emptyState) emptyState->SetActive(state == State::Loaded && data.empty());
  if (failedState) failedState->SetActive(state == State::Failed);
}

template class OpLeaderboard<UserDataCache>;
template class OpLeaderboard<ClanDataCache>;

ZEMBREL_COMPONENT(OpUserLeaderboard);
ZEMBREL_COMPONENT(OpClanLeaderboard);

}  // namespace zembrel::social
