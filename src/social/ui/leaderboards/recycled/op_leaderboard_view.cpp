#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"

#include "social/ui/leaderboards/recycled/rank_up_motion.h"

namespace zembrel::social {
namespace {

constexpr Vec2 kBottomCenter{0.5f, 0};
constexpr float kJumpSeconds = 1;

}  // namespace

void BaseRecycledLeaderboardView::SetHighlightIndex(std::optional<int> index) {
  StopRankUp();
  highlightIndex = index;
}

std::optional<int> BaseRecycledLeaderboardView::FirstItemIndex() const {
  return VisibleRows().empty() ? std::nullopt : std::optional(VisibleRows().front()->itemIndex);
}

std::optional<int> BaseRecycledLeaderboardView::LastItemIndex() const {
  return VisibleRows().empty() ? std::nullopt : std::optional(VisibleRows().back()->itemIndex);
}

void BaseRecycledLeaderboardView::HighlightItemEnable(bool enable) {
  if (highlightHolder) highlightHolder->SetActive(enable && !highlightHolderForceDisable && IsOwnRowBelowView());
}

void BaseRecycledLeaderboardView::SmoothBringToItem(int index) {
  if (index >= 0 && index < ItemCount()) SmoothBringToView(index, kJumpSeconds, GetObject().Size().y / 2);
}

void BaseRecycledLeaderboardView::OnCreate() {
  RecyclingList::OnCreate();
  onScroll.Subscribe(this, [this] { HighlightItemEnable(true); });
}

void BaseRecycledLeaderboardView::OnEnable() {
  RecyclingList::OnEnable();
  HighlightItemEnable(true);
}

void BaseRecycledLeaderboardView::OnDisable() {
  StopRankUp();
  RecyclingList::OnDisable();
}

void BaseRecycledLeaderboardView::ShowEntries() {
  if (highlightIndex < 0 || highlightIndex >= TotalItems()) highlightIndex.reset();
  ResetItems(TotalItems());
  RefreshFloatHighlightHolder();
  HighlightItemEnable(true);
}

void BaseRecycledLeaderboardView::UpdateViewsHolder(RowHolder& holder) { BindRow(*holder.root, holder.itemIndex); }

void BaseRecycledLeaderboardView::BindRow(Object& row, int index) {
  ShowEntry(row, liftedIndex && index >= *liftedIndex ? index + 1 : index);
  row.Get<Highlightable>()->SetHighlight(index == highlightIndex);
}

bool BaseRecycledLeaderboardView::IsOwnRowBelowView() const {
  if (!highlightIndex || VisibleRows().empty() || FirstItemIndex() >= highlightIndex) return false;
  const RowHolder* row = VisibleRow(*highlightIndex);
  return !row || row->root->AnchoredPosition().y <= row->root->Size().y / 2 - GetViewport()->Size().y;
}

void BaseRecycledLeaderboardView::RefreshFloatHighlightHolder() {
  if (!highlightIndex) return;
  if (!highlightHolder) {
    highlightHolder = RowTemplate()->Clone(GetViewport());
    highlightHolder->SetName("Highlight");
    highlightHolder->SetAnchors(kBottomCenter, kBottomCenter);
    highlightHolder->SetPivot(kBottomCenter);
    highlightHolder->SetAnchoredPosition(Vec2(0));
  }
  BindRow(*highlightHolder, *highlightIndex);
}

Task<> BaseRecycledLeaderboardView::RankUp(int startIndex, int endIndex, std::function<void()> moveEntry,
                                           CancellationToken callerToken) {
  if (endIndex < 0 || endIndex >= startIndex || startIndex >= TotalItems() || !highlightIndex || !highlightHolder) {
    co_return;
  }
  StopRankUp();
  const CancellationSource run = rankUp = CancellationSource::Linked(callerToken, RunningToken());
  const CancellationToken token = run.Token();
  token.ThrowIfCancelled();

  if (!VisibleRow(startIndex)) co_await rank_up::ScrollToStart(this, startIndex, token);
  const Ref<Object> copy = rank_up::CopyRow(*this, startIndex);
  BindRow(*copy, startIndex);
  // The run ends by being cancelled, whether or not it has arrived.
  const Subscription tidyUp = token.Register([this, copy, ownIndex = highlightIndex] {
    if (!copy) return;
    copy->Destroy();
    if (std::exchange(liftedIndex, std::nullopt)) highlightIndex = ownIndex;
    ShowEntries();
  });

  co_await rank_up::Lift(this, copy, startIndex, token);
  highlightIndex.reset();
  liftedIndex = startIndex;
  HighlightItemEnable(false);
  RemoveItems(startIndex, 1);

  const auto renumber = [row = copy->Get<BaseListItem>()](int index) { row->RefreshAt(index); };
  co_await rank_up::Travel(this, copy, startIndex, endIndex, renumber, token);
  moveEntry();
  liftedIndex.reset();
  highlightIndex = endIndex;
  ShowEntries();
  BindRow(*copy, endIndex);

  co_await rank_up::Drop(this, copy, endIndex, token);
  run.Cancel();
}

ZEMBREL_COMPONENT(RecycledOpUserLeaderboardView);
ZEMBREL_COMPONENT(RecycledOpClanLeaderboardView);

}  // namespace zembrel::social
