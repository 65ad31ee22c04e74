#include "social/ui/leaderboards/lists/leaderboard.h"

#include "engine/core/log.h"
#include "social/ui/leaderboards/lists/own_entry.h"

namespace zembrel::social {

template <class T>
void Leaderboard<T>::Describe(Fields<Leaderboard>& f) {
  f.Add("leaderBoardView", &Leaderboard::leaderBoardView)
      .Add("listView", &Leaderboard::listView)
      .Add("loadingState", &Leaderboard::loadingState)
      .Add("failedState", &Leaderboard::failedState)
      .Add("onLeaderboardCreat", &Leaderboard::onLeaderboardCreat)
      .Add("onLeaderboardCreated", &Leaderboard::onLeaderboardCreated)
      .Add("onHighlightIndexChanged", &Leaderboard::onHighlightIndexChanged)
      .Method("Retry", &Leaderboard::Init);
}

template <class T>
Task<> Leaderboard<T>::Init() {
  SetState(State::Loading);
  try {
    onLeaderboardCreat.Emit();
    data = RecordsAs<T>(co_await leaderBoardView->GetLeaderboardDataAsync());
    if (data.empty()) {
      listView->Clear();  // for its empty state
    } else {
      co_await RefreshListViewAsync();
    }
    SetState(State::Loaded);
    onLeaderboardCreated.Emit();
  } catch (const std::exception& error) {
    if (IsDestroyed()) co_return;
    LogError("The leaderboard could not be loaded: {}", error.what());
    SetState(State::Failed);
  }
}

template <class T>
Task<> Leaderboard<T>::RefreshListViewAsync() {
  const std::string ownId = co_await leaderBoardView->GetHighlightIdAsync();
  const int index = IndexOfId(data, ownId);
  listView->SetHighlightIndex(index);
  if (!ownId.empty()) {
    const int lastIndex = co_await leaderBoardView->GetLastIndex();
    if (index < lastIndex && lastIndex < std::ssize(data)) onHighlightIndexChanged.Emit({lastIndex, index});
  }
  if (index >= 0) {
    if (const std::optional<DbRef> ownValue = co_await leaderBoardView->GetHighlightOrderByReference()) {
      OnLaterValues(*ownValue).Subscribe(this, [this, ownId](int value) {
        if (SetOwnValue(data, ownId, value)) RefreshListViewWhenActive(*listView, data, ownId);
      });
    }
  }
  listView->Refresh(data);
}

template <class T>
void Leaderboard<T>::SetState(State value) {
  if (loadingState) loadingState->SetActive(value == State::Loading);
  if (failedState) failedState->SetActive(value == State::Failed);
}

template class Leaderboard<UserDataCache>;
template class Leaderboard<ClanDataCache>;

ZEMBREL_COMPONENT(UserLeaderboard);
ZEMBREL_COMPONENT(ClanLeaderboard);
ZEMBREL_COMPONENT(CacheUserLeaderboardListView);
ZEMBREL_COMPONENT(CacheClanLeaderboardListView);

}  // namespace zembrel::social
