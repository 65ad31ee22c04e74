#include "social/ui/leaderboards/recycled/rank_up_motion.h"

#include "engine/async/wait.h"
#include "engine/core/finally.h"
#include "engine/scene/object_tweens.h"

namespace zembrel::social::rank_up {
namespace {

constexpr float kScrollToStartSeconds = 2;
constexpr float kWaitForStartSeconds = 2.2f;
constexpr float kStepSeconds = 0.5f;
constexpr float kLiftedScale = 1.1f;
constexpr float kRowsPerSecond = 20;
constexpr float kLongestTravelSeconds = 2;
constexpr float kMiddleOfView = 0.5f;
constexpr int kFramesPerNumber = 3;

// -1 if no row is in view.
int NearestRow(const RecyclingList& list, const Object& copy) {
  const auto distance = [&](const auto& row) {
    return std::abs(row->root->WorldPosition().y - copy.WorldPosition().y);
  };
  const auto nearest = std::ranges::min_element(list.VisibleRows(), {}, distance);
  return nearest == list.VisibleRows().end() ? -1 : (*nearest)->itemIndex;
}

Task<> UpdateIndex(Ref<RecyclingList> list, Ref<Object> copy, std::function<void(int)> renumber,
                   CancellationToken token) {
  while (true) {
    renumber(NearestRow(*list, *copy));
    co_await DelayFrames(kFramesPerNumber, token);
  }
}

// The copy stands in for the row meanwhile, so the row itself is not shown squeezed.
Task<> ResizeSlot(Ref<RecyclingList> list, int index, float from, float to, CancellationToken token) {
  const RowHolder* holder = list->VisibleRow(index);
  const Ref<Object> row = holder ? holder->root : nullptr;
  if (row) row->SetLocalScale(0);
  const Finally showRow([row] {
    if (row) row->SetLocalScale(1);
  });
  const auto resize = [list, index](float height) { list->SetRowHeight(index, height); };
  resize(from);
  co_await TweenValue(list, from, to, kStepSeconds, resize).KillOn(token);
}

Task<> ScaleOverSlot(Ref<Object> copy, float scale, Task<> slot, CancellationToken token) {
  co_await TweenScale(copy, scale, kStepSeconds).KillOn(token);
  co_await slot;
  token.ThrowIfCancelled();
}

}  // namespace

Task<> ScrollToStart(Ref<RecyclingList> list, int startIndex, CancellationToken token) {
  list->SmoothScrollTo(startIndex, kScrollToStartSeconds, kMiddleOfView);
  return Delay(kWaitForStartSeconds, std::move(token));
}

Ref<Object> CopyRow(const RecyclingList& list, int index) {
  const RowHolder* row = list.VisibleRow(index);
  if (!row) throw InvalidOperation(fmt::format("Row {} cannot climb: it is not in view", index));
  const Ref<Object> copy = row->root->Clone(list.GetViewport());
  copy->SetName("Climber");
  return copy;
}

Task<> Lift(Ref<RecyclingList> list, Ref<Object> copy, int startIndex, CancellationToken token) {
  return ScaleOverSlot(copy, kLiftedScale, ResizeSlot(list, startIndex, copy->Size().y, 0, token), token);
}

Task<> Travel(Ref<RecyclingList> list, Ref<Object> copy, int startIndex, int endIndex,
              std::function<void(int)> renumber, CancellationToken token) {
  const float seconds = std::min(static_cast<float>(startIndex - endIndex) / kRowsPerSecond, kLongestTravelSeconds);
  list->SmoothScrollTo(endIndex, seconds, kMiddleOfView);
  const CancellationSource counting = CancellationSource::Linked(token);
  const Finally stopCounting([counting] { counting.Cancel(); });
  UpdateIndex(list, copy, renumber, counting.Token()).Forget();
  co_await Delay(seconds, token);
  co_await WaitUntil([list] { return !list->IsGliding(); }, token);

  if (const RowHolder* row = list->VisibleRow(endIndex)) {
    co_await TweenWorldPosition(copy, row->root->WorldPosition(), kStepSeconds).KillOn(token);
  }
  token.ThrowIfCancelled();
}

Task<> Drop(Ref<RecyclingList> list, Ref<Object> copy, int endIndex, CancellationToken token) {
  return ScaleOverSlot(copy, 1, ResizeSlot(list, endIndex, 0, copy->Size().y, token), token);
}

}  // namespace zembrel::social::rank_up
