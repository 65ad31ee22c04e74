#include "social/game/weekly/week_board.h"

#include "engine/canvas/canvas.h"
#include "engine/core/finally.h"
#include "engine/scene/object_tweens.h"
#include "services/localization/localization.h"
#include "shell/animation/rank_scroll.h"
#include "social/game/weekly/weekly_master_leaderboard_anim.h"
#include "social/ui/core/display_text.h"
#include "social/ui/leaderboards/lists/podium_slots.h"

namespace zembrel::social {
namespace {

constexpr int kLastSlidingRank = 10;
constexpr float kSlideSeconds = 0.6f;
constexpr float kSlideInterval = 0.1f;
constexpr float kPauseBetweenWeeks = 0.2f;
constexpr int kPodiumStaggerMs = 120;

// A podium slot with the game's own caption.
class UserMasterLeaderbaordItem_new : public UserMasterLeaderboardItem {
  std::string ScoreText(int value) const override {
    return ToRTLString(
        fmt::format("{}: {}", services::Localization::Instance()["leaderboardsElementScoreText"], value));
  }
};

void ShowRank(Ref<Object> row, int rank) { row->Get<BaseListItem>()->RefreshAt(rank - 1); }

void ShiftRight(const std::vector<Ref<Object>>& items) {
  for (const Ref<Object>& item : items) item->SetLocalPosition(item->LocalPosition() + Vec3(kScreenWidth, 0, 0));
}

// Each item moves a screen's width to the left. Ends when the last has arrived.
Task<> SlideLeft(std::vector<Ref<Object>> items, Ease ease) {
  std::vector<Task<>> slides;
  for (const Ref<Object>& item : items) {
    const float delay = kSlideInterval * static_cast<float>(slides.size());
    const float x = item->LocalPosition().x - kScreenWidth;
    slides.push_back(TweenX(item, Space::Local, x, kSlideSeconds).SetEase(ease).SetDelay(delay).AsTask());
  }
  return WhenAll(slides);
}

}  // namespace

Ref<ListItem<UserLeaderboardInfoEx>> WeeklyEventListView::Append(const UserLeaderboardInfoEx& value) {
  const auto row = WeeklyUserLeaderboardListViewEx::Append(value);
  row->GetObject().SetActive(Count() > kPodiumSize);
  return row;
}

void WeekBoard::Describe(Fields<WeekBoard>& f) {
  f.Add("masterLeaderboardView", &WeekBoard::masterLeaderboardView)
      .Add("leaderboardView", &WeekBoard::leaderboardView)
      .Add("fewPlayers", &WeekBoard::fewPlayers)
      .Add("centerItem", &WeekBoard::centerItem);
}

void WeekBoard::OnCreate() {
  leaderboardView->List().As<WeeklyEventListView>()->getAnimationState = [this] { return isClimbing; };
}

void WeekBoard::Show(const WeeklyGroup& group) {
  masterLeaderboardView->SetLeaderboardData(group);
  masterLeaderboardView->Refresh();
  leaderboardView->SetLeaderboardData(group);
  leaderboardView->Refresh();
  fewPlayers->SetActive(std::ssize(group) <= kPodiumSize);
}

void WeekBoard::MoveViewToCurrentRanking(int rank) const {
  const Ref<Object> content = Scroll()->Content();
  if (rank <= kPodiumSize || rank > content->ChildCount()) return;
  ForceLayout(content);
  const Ref<Object> row = content->Child(rank - 1);
  const float depth = -(row->LocalPosition().y + row->LocalRect().Center().y);
  Scroll()->SetOffset({0, depth - Scroll()->GetViewport()->Size().y / 2});
}

void WeekBoard::ScrollToTop() const { Scroll()->SetOffset(Vec2(0)); }

void WeekBoard::SetScrollable(bool value) const { Scroll()->SetVertical(value); }

std::vector<Ref<Object>> WeekBoard::SlidingItems() const {
  const Ref<Object> content = Scroll()->Content();
  ForceLayout(content);
  std::vector<Ref<Object>> items{masterLeaderboardView->GetObject()};
  for (int index = kPodiumSize; index < std::min(kLastSlidingRank, content->ChildCount()); ++index) {
    items.push_back(content->Child(index));
  }
  for (const Ref<Object>& extra : {fewPlayers, leaderboardView->List()->HighlightItemClone()}) {
    if (extra && extra->IsActive()) items.push_back(extra);
  }
  return items;
}

Task<> WeekBoard::PlayRankUpBelowPodium(int lastRank, int rank, CancellationToken token) {
  isClimbing = true;
  const Finally done([this] { isClimbing = false; });
  const Ref<Object> content = Scroll()->Content();
  const auto ownRow = leaderboardView->List()->GetItem(rank - 1);
  centerItem->Refresh(lastRank - 1, ownRow->Data());
  centerItem.As<Highlightable>()->SetHighlight(true);
  ownRow->GetObject().SetSiblingIndex(lastRank - 1);
  for (int passed = rank; passed <= lastRank; ++passed) ShowRank(content->Child(passed - 1), passed);
  MoveViewToCurrentRanking(lastRank);
  co_await shell::PlayScrollAnim(Scroll(), centerItem->GetObject(), lastRank, rank, ShowRank, token);
  // The pinned copy was filled while the own row stood at its old rank.
  const auto list = leaderboardView->List();
  if (const Ref<Object> pinned = list->HighlightItemClone()) ShowRank(pinned, list->HighlightIndex() + 1);
}

Task<> WeekBoard::PlayRankUpOntoPodium(int rank) {
  const std::vector slots = masterLeaderboardView->Slots();
  for (int place = static_cast<int>(slots.size()); place >= 1; --place) {
    slots[place - 1]->Get<WeeklyMasterLeaderboardAnim>()->PlayTopItemsInitAnimation(place == rank);
    if (place > 1) co_await DelayMs(kPodiumStaggerMs);
  }
}

Task<> PlayChangeWeekAnim(Ref<WeekBoard> from, Ref<WeekBoard> to, std::function<void()> between) {
  for (const Ref<WeekBoard>& board : {from, to}) {
    board->ScrollToTop();
    board->SetScrollable(false);
  }
  const std::vector<Ref<Object>> leaving = from->SlidingItems();
  const Task<> exit = SlideLeft(leaving, Ease::InBack);
  co_await Delay(kSlideInterval * static_cast<float>(leaving.size()) + kPauseBetweenWeeks);

  between();
  to->GetObject().SetActive(true);
  const std::vector<Ref<Object>> coming = to->SlidingItems();
  ShiftRight(coming);
  co_await WhenAll(exit, SlideLeft(coming, Ease::OutBack));

  from->GetObject().SetActive(false);
  ShiftRight(leaving);
  for (const Ref<WeekBoard>& board : {from, to}) board->SetScrollable(true);
}

ZEMBREL_COMPONENT(UserMasterLeaderbaordItem_new);
ZEMBREL_COMPONENT(WeeklyEventListView);
ZEMBREL_COMPONENT(WeeklyLeaderboardView);
ZEMBREL_COMPONENT(WeekBoard);

}  // namespace zembrel::social
