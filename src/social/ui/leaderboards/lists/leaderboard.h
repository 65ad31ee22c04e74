/*
 * Joins the loading done by `BoardLoader` to a plain `LeaderboardListView`: the overridden hooks
 * hand the entries and the own row's index to the list, and pass the list's removals back.
 */
#pragma once

#include "social/ui/leaderboards/data/board_loader.h"
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"

namespace zembrel::social {

// The loader of a plain list. Fields, with those of BoardLoader: listView.
template <class T>
class Leaderboard : public BoardLoader<T> {
 public:
  static void Describe(Fields<Leaderboard>& f) { f.template Base<BoardLoader<T>>().Add(FIELD(listView)); }

 private:
  Ref<Component> View() const override { return listView; }
  void Fill(const std::vector<T>& entries, int ownIndex) override {
    // Set before the refresh, because `Append` compares each row's position with it while the list
    // fills; set afterwards, it would mark nothing until the next fill.
    listView->SetHighlightIndex(ownIndex);
    listView->Refresh(entries);
  }
  Observable<std::string> OnEntryRemoved() const override { return listView->onEntryRemoved; }

  Ref<LeaderboardListView<T>> listView;
};

class UserLeaderboard : public Leaderboard<UserDataCache> {};
class ClanLeaderboard : public Leaderboard<ClanDataCache> {};

class CacheUserLeaderboardListView : public LeaderboardListView<UserDataCache> {};
class CacheClanLeaderboardListView : public LeaderboardListView<ClanDataCache> {};

}  // namespace zembrel::social
