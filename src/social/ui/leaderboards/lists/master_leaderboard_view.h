#pragma once

#include <functional>

#include "social/ui/leaderboards/lists/base_leaderboard_view.h"

namespace zembrel::social {

inline constexpr int kPodiumSize = 3;

// One place on a podium.
template <class T>
class MasterLeaderboardItem : public Component {
 public:
  virtual void UpdateItem(const T& entry) = 0;
};

// A board shown as a podium. A new own value moves the own entry to the place that it reaches.
//
// Fields, with those of BaseLeaderboardView: items (the slots, first place first).
template <class T>
class MasterLeaderboardView : public BaseLeaderboardView<T> {
 public:
  static void Describe(Fields<MasterLeaderboardView>& f);

  // An empty podium never counts as visible.
  bool IsVisible() const override;
  const std::vector<Ref<MasterLeaderboardItem<T>>>& Slots() const { return items; }

  // Optional; hears of every slot that has been filled. Ranks count from 1.
  std::function<void(const std::string& id, Ref<Object> slot, int rank)> isInTopThreeWhenRefreshMasterItems;

 protected:
  Task<> RefreshViewAsync() override;

 private:
  Task<> RegisterRefreshCallback();
  void RefreshMasterItems() const;

  std::vector<Ref<MasterLeaderboardItem<T>>> items;
};

extern template class MasterLeaderboardView<UserLeaderboardInfoEx>;
extern template class MasterLeaderboardView<ClanLeaderboardInfoEx>;

}  // namespace zembrel::social
