/*
 * Loads a board's rows into `data`, hands them to the subclass's `Fill`, and then follows the own
 * row's value and removed entries. The first frame, a later enabling and a change of account all
 * lead to `Init`, where `state` decides whether to read. `StopFollowing` ends the load, the
 * delayed redraw and the subscriptions together.
 */
#include "social/ui/leaderboards/data/board_loader.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/leaderboards/data/own_value.h"

namespace zembrel::social {

template <class T>
void BoardLoader<T>::Describe(Fields<BoardLoader>& f) {
  f.Add(FIELD(leaderBoardView))
      .Add(FIELD(loadingState))
      .Add(FIELD(emptyState))
      .Add(FIELD(aloneState))
      .Add(FIELD(failedState))
      .Add(FIELD(onLeaderboardCreat))
      .Add(FIELD(onLeaderboardCreated))
      .Add(FIELD(onHighlightIndexChanged))
      .Method("Init", &BoardLoader::Init);
}

template <class T>
void BoardLoader<T>::OnFirstFrame() {
  accountId = User::Id();
  // Another account has another own row, and may have another region and clan.
  Container::Instance()->OnRequireReload().Subscribe(this, [this] {
    // The new id is stored even without a view; a reload for the same account changes nothing.
    if (std::exchange(accountId, User::Id()) == User::Id() || !View()) return;
    OnAccountChanged();
    StartOver();
  });
  Init().Forget();
}

template <class T>
void BoardLoader<T>::OnEnable() {
  if (state == State::Failed || state == State::Outdated) Init().Forget();
}

template <class T>
void BoardLoader<T>::StartOver() {
  // Comes first, so that a load still under way for the former account cannot refill `data` once
  // it is cleared.
  StopFollowing();
  leaderBoardView->Reset();
  data.clear();
  ShowData();
  SetState(State::Outdated);
  if (IsRunning()) Init().Forget();
}

template <class T>
void BoardLoader<T>::StopFollowing() {
  load.Cancel();
  pendingRefresh.Cancel();
  watches.Clear();
}

template <class T>
Task<> BoardLoader<T>::Init() {
  if (!View()) co_return LogError("leaderboardView is null");
  if (state == State::Loading || state == State::Loaded) co_return;

  SetState(State::Loading);
  const CancellationToken token = load.Restart();
  try {
    onLeaderboardCreat.Emit();
    data = RecordsAs<T>(co_await WithCancellation(leaderBoardView->GetLeaderboardDataAsync(), token));
    if (!data.empty()) co_await RefreshListViewAsync(token);
    // `ShowData` ran while the state was still Loading, so `aloneState` can come on only here.
    SetState(State::Loaded);
    onLeaderboardCreated.Emit();
  } catch (const std::exception& error) {
    // Failed would overwrite the state that `StartOver` or a newer load sets.
    if (token.IsCancelled() || IsDestroyed()) co_return;
    LogWarning("The board '{}' could not be loaded: {}", GetObject().Path(), error.what());
    SetState(State::Failed);
  }
}

template <class T>
Task<> BoardLoader<T>::RefreshListViewAsync(CancellationToken token) {
  highlightId = co_await WithCancellation(leaderBoardView->GetHighlightIdAsync(), token);
  const int ownIndex = IndexOfId(data, highlightId);
  if (!highlightId.empty()) {
    const int lastIndex = co_await WithCancellation(leaderBoardView->GetLastIndex(), token);
    // With 10 rows, a previous index of 7 and a present one of 4 emit {7, 4}; a previous 12 lies
    // outside the rows and emits nothing.
    if (lastIndex < std::ssize(data) && ownIndex < lastIndex) onHighlightIndexChanged.Emit({lastIndex, ownIndex});
  }
  if (ownIndex >= 0) {
    if (const auto value = co_await WithCancellation(leaderBoardView->GetHighlightOrderByReference(), token)) {
      watches.Add(OnLaterValues(*value).Subscribe([this](int next) {
        if (SetOwnValue(data, highlightId, next)) RefreshListViewWhenActive().Forget();
      }));
    }
  }
  watches.Add(OnEntryRemoved().Subscribe([this](const std::string& id) {
    EraseId(data, id);
    // Setting the same state re-evaluates the objects: when the other of two rows goes,
    // `aloneState` comes on.
    SetState(state);
  }));
  ShowData();
}

template <class T>
Task<> BoardLoader<T>::RefreshListViewWhenActive() {
  const CancellationToken token = pendingRefresh.Restart();
  // `data` already holds the new value; a hidden view is sorted and filled only a frame after it
  // runs again.
  if (!View()->GetObject().IsActive()) {
    co_await WaitUntil([this] { return View()->IsRunning(); }, token);
    co_await NextFrame(token);
  }
  SortByRank(data);
  ShowData();
}

template <class T>
void BoardLoader<T>::ShowData() {
  const int ownIndex = IndexOfId(data, highlightId);
  Fill(data, ownIndex);
  if (aloneState) aloneState->SetActive(state == State::Loaded && data.size() == 1 && ownIndex == 0);
}

template <class T>
void BoardLoader<T>::SetState(State value) {
  state = value;
  if (loadingState) loadingState->SetActive(state == State::Loading);
  if (emptyState) emptyState->SetActive(state == State::Loaded && data.empty());
  if (aloneState)
    aloneState->SetActive(state == State::Loaded && data.size() == 1 && IndexOfId(data, highlightId) == 0);
  if (failedState) failedState->SetActive(state == State::Failed);
}

// The member bodies stand in this file, so a board of another T needs its own line here to link.
template class BoardLoader<UserDataCache>;
template class BoardLoader<ClanDataCache>;

}  // namespace zembrel::social
