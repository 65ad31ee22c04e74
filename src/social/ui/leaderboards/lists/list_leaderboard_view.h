#pragma once

#include "social/ui/leaderboards/lists/base_leaderboard_view.h"
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"

namespace zembrel::social {

// A board shown as a list, which is sorted again when the own entry's value changes.
//
// Fields, with those of BaseLeaderboardView: listView.
template <class T>
class ListLeaderboardView : public BaseLeaderboardView<T> {
 public:
  static void Describe(Fields<ListLeaderboardView>& f);

  const Ref<LeaderboardListView<T>>& List() const { return listView; }

 protected:
  Task<> RefreshViewAsync() override;
  // The own entry is followed only from this position on.
  virtual int FirstFollowedIndex() const { return 0; }
  virtual void FillList(const std::vector<T>& entries) { listView->Refresh(entries); }

 private:
  void OnOwnValueChanged(const std::string& ownId, int value);

  Ref<LeaderboardListView<T>> listView;

  Subscription removalWatch;
};

extern template class ListLeaderboardView<UserLeaderboardInfoEx>;
extern template class ListLeaderboardView<ClanLeaderboardInfoEx>;

}  // namespace zembrel::social
