/*
 * Plays the entrance of a board that is shown again and, after a rise, the climb of the player's
 * row. One run goes in a fixed order on one cancellation token: set up the fly-in, look for the
 * pinned row, fly the first rows in, play the climb, show the pinned row. For the climb the list,
 * already in its new order, is put back into the old one and scrolled there, and a copy of the
 * pinned row then makes the way up.
 */
#include "social/game/boards/leaderboard_item_animation.h"

#include "engine/async/wait.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "shell/animation/rank_scroll.h"
#include "social/ui/leaderboards/rows/leaderboard_list_item.h"

namespace zembrel::social {
namespace {

constexpr const char* kPinnedRowName = "HighlightItemClone";
constexpr int kLooksForPinnedRow = 3;
constexpr float kPauseBeforeScroll = 0.5f;
constexpr float kScrollSeconds = 0.5f;
constexpr float kPauseAfterRise = 2;

// A move shifts the rows between the two places as well, so all ranks are written again: index 0
// shows rank 1.
void MoveRow(const Ref<Object>& row, int index) {
  const Ref<Object> content = row->Parent();
  row->SetSiblingIndex(index);
  for (const Ref<Object>& child : content->Children()) ShowRank(child, child->SiblingIndex() + 1);
  // ScrollToOldPlace reads the row's position right after the move, so the layout cannot wait.
  ForceLayout(content);
}

// Puts the player's row back in its old place, and scrolls there.
Task<> ScrollToOldPlace(Ref<ScrollView> list, int oldIndex, int newIndex, CancellationToken token) {
  const Ref<Object> content = list->Content();
  const Ref<Object> userRow = content->Child(newIndex);
  MoveRow(userRow, oldIndex);
  // The list may be filled anew during the waits below, so the row is looked at again before it is
  // moved or relied on.
  const auto isStillThere = [=] {
    return userRow && userRow->Parent() == content && userRow->SiblingIndex() == oldIndex;
  };
  // A cancellation during the pause or the scroll returns the row to its new place.
  const Subscription undo = token.Register([=] {
    if (isStillThere()) MoveRow(userRow, newIndex);
  });

  // A row at y = -600 in content 2000 high gives 0.7, and one at y = 0 gives 1.
  const float position = 1 + userRow->AnchoredPosition().y / content->Size().y;
  co_await Delay(kPauseBeforeScroll, token);
  co_await TweenVerticalNormalizedPosition(list, position, kScrollSeconds).SetEase(Ease::Linear).KillOn(token);
  token.ThrowIfCancelled();
  if (!isStillThere()) throw InvalidOperation("The list was filled anew");
}

}  // namespace

void LeaderboardItemAnimation::Describe(Fields<LeaderboardItemAnimation>& f) {
  f.Base<RowFlyIn>()
      .Add(FIELD(scrollRect))
      .Add(FIELD(flyInCount))
      .Add(FIELD(playRankTransition))
      .Add(FIELD(lastRankIndex))
      .Add(FIELD(currentRank))
      .Add(FIELD(hideHighlightItem))
      .Add(FIELD(loadingImage))
      .Method("PlayAnimation", &LeaderboardItemAnimation::PlayAnimation)
      .Method("StartLoading", &LeaderboardItemAnimation::StartLoading)
      .Method("HideLoading", &LeaderboardItemAnimation::HideLoading);
}

void LeaderboardItemAnimation::SetRankIndex(int lastIndex, int currentIndex) {
  lastRankIndex = lastIndex;
  currentRank = currentIndex;
}

void LeaderboardItemAnimation::PlayAnimation() {
  if (IsRunning()) PlayAnimationAsync(RestartAnimation()).Forget();
}

void LeaderboardItemAnimation::FlyInSetup() {
  if (playFlyIn) HideLoading();
  RowFlyIn::FlyInSetup();
}

void LeaderboardItemAnimation::StartLoading() {
  if (loadingImage && !isFirst) loadingImage->SetActive(true);
}

void LeaderboardItemAnimation::HideLoading() {
  if (loadingImage) loadingImage->SetActive(false);
}

void LeaderboardItemAnimation::OnEnable() {
  // The first showing only clears the flag; each later one plays.
  if (!std::exchange(isFirst, false)) PlayAnimation();
}

Task<> LeaderboardItemAnimation::PlayAnimationAsync(CancellationToken token) {
  FlyInSetup();
  co_await GetHighlightItem(token);
  if (playFlyIn) {
    if (highlightSource) highlightSource->SetLocalScale(0);
    co_await FlyInAsync(flyInCount, token);
  }
  try {
    if (playRankTransition) co_await PlayRankTransitionAsync(token);
  } catch (const std::exception& error) {
    // A cancelled run ends here without touching the pinned row. Any other failure is logged, and
    // the row is still shown.
    token.ThrowIfCancelled();
    LogError("{} error :: {}", "PlayRankTransitionAsync", error.what());
  }
  ShowPinnedRow();
}

Task<> LeaderboardItemAnimation::GetHighlightItem(CancellationToken token) {
  // Three looks wait two frames at most. If none finds the row, it stays null and the later steps
  // do without it.
  for (int look = 0; look < kLooksForPinnedRow && !highlightSource; ++look) {
    if (look > 0) co_await NextFrame(token);
    highlightSource = scrollRect->GetObject().Find(kPinnedRowName);
  }
}

Task<> LeaderboardItemAnimation::PlayRankTransitionAsync(CancellationToken token) {
  // A fall is not played, nor is an unset rank of -1; equal places pass.
  if (currentRank < 0 || lastRankIndex < currentRank || !highlightSource) co_return;
  // An old place beyond the loaded rows counts as the last one: index 250 among 100 rows starts at
  // 99, shown as rank 100.
  const int oldIndex = std::min(lastRankIndex, content->ChildCount() - 1);
  highlightSource->SetLocalScale(0);
  {
    const Ref<Object> copy = highlightSource->Get<BaseListItem>()->Clone()->GetObject();
    const Finally dispose([copy] {
      if (copy) copy->Destroy();
    });
    copy->SetName("Climber");
    ShowRank(copy, oldIndex + 1);
    co_await ScrollToOldPlace(scrollRect, oldIndex, currentRank, token);
    co_await shell::PlayScrollAnim(scrollRect, copy, oldIndex + 1, currentRank + 1, ShowRank, token);
  }
  // Reached only when the climb has ended normally, so a cancelled or failed one is played again
  // by the next run.
  playRankTransition = false;
  if (!hideHighlightItem) co_await Delay(kPauseAfterRise, token);
}

void LeaderboardItemAnimation::ShowPinnedRow() {
  if (!highlightSource || hideHighlightItem) return;
  highlightSource->SetLocalScale(1);
  // The list decides on each scroll event whether the row is to be seen.
  scrollRect->onScroll.Emit(scrollRect->Offset());
}

ZEMBREL_COMPONENT(LeaderboardItemAnimation);

}  // namespace zembrel::social
