/*
 * Supplies the weekly behaviour of the list views and a row's rank label: one list logs a refused
 * entry, another decides when the own row may be pinned, and the label is rewritten on each
 * refresh of its row.
 */
#include "social/ui/leaderboards/weekly/weekly_views.h"

#include "engine/core/log.h"

namespace zembrel::social {

void WeeklyUserLeaderboardViewEx::FillList(const std::vector<UserLeaderboardInfoEx>& entries) {
  try {
    ListLeaderboardView::FillList(entries);
  } catch (const InvalidArgument&) {
    LogError("{}", kRefreshError);
  }
}

bool WeeklyUserLeaderboardListViewEx::MayPinRow() const {
  const auto holds = [](const std::function<bool()>& hook) { return hook && hook(); };
  // An unset hook counts as false. With a podium of three, index 3 is not pinned and index 4 may
  // be.
  return HighlightIndex() > kPodiumSize && !holds(getAnimationState) && !holds(overrideOnScrollRectValueChanged);
}

void WeeklyCustomRankStyle::Describe(Fields<WeeklyCustomRankStyle>& f) {
  f.Add(FIELD(tmpText)).Add(FIELD(rankBgImg)).Add(FIELD(offsetIndex));
}

void WeeklyCustomRankStyle::OnCreate() {
  Get<BaseListItem>()->OnRefresh().Subscribe(this, [this] { UpdateView(); });
  UpdateView();
}

void WeeklyCustomRankStyle::UpdateView() const {
  // Index 0 with an offset of 3 reads 4, as ranks count from one.
  tmpText->SetText(std::to_string(Get<BaseListItem>()->Index() + offsetIndex + 1));
  rankBgImg->SetEnabled(false);
}

ZEMBREL_COMPONENT(WeeklyUserMasterLeaderboardView);
ZEMBREL_COMPONENT(WeeklyUserLeaderboardViewEx);
ZEMBREL_COMPONENT(WeeklyUserLeaderboardListViewEx);
ZEMBREL_COMPONENT(WeeklyCustomRankStyle);

}  // namespace zembrel::social
