/*
 * Plays the climb of one row up a ranking list. The real row is scaled to nothing and leaves a
 * hole, over which a copy outside the content floats; for each rank passed, that rank's row slides
 * into the hole while the list scrolls and the copy covers the remaining distance. During the
 * climb only positions and shown ranks change, and the order of the children stays as it was until
 * Finish sets the final one. Finish hangs on the cancellation of a linked source, which
 * PlayScrollAnim also cancels on its way out, so a completed run and a stopped one are tidied by
 * the same code.
 */
#include "shell/animation/rank_scroll.h"

#include "engine/async/wait.h"
#include "engine/core/finally.h"
#include "engine/scene/object_tweens.h"
#include "shell/audio/play_sfx.h"

namespace zembrel::shell {
namespace {

constexpr std::array kScrollSlowTime{0.24f, 0.16f, 0.12f, 0.10f};
constexpr float kScrollMinTime = 0.08f;
constexpr float kLiftedScale = 1.05f;
constexpr float kLiftSeconds = 0.2f;
constexpr float kPauseSeconds = 0.2f;
// A row that starts near the end of the list climbs by itself until it is this close to the middle of the view.
constexpr float kNearMiddle = 100;

// One run's state. `rows` keeps the children as they stood at the start, so rows[r - 1] is the row
// that had rank r then, wherever it has slid since. `slotY` is the height of the hole within the
// content.
class RankScroll : public std::enable_shared_from_this<RankScroll> {
 public:
  RankScroll(Ref<ScrollView> list, Ref<Object> copy, int startRank, int endRank, RankRefresher refreshView)
      : list(list),
        content(list->Content()),
        rows(content->Children()),
        userRow(content->Child(startRank - 1)),
        copy(std::move(copy)),
        startRank(startRank),
        endRank(endRank),
        refreshView(std::move(refreshView)) {}

  Task<> Play(CancellationToken token) {
    co_await NextFrame(token);
    // True when less than half a view of content lies below the row, so that scrolling cannot
    // bring it to the middle: with 300 left under it and a view 800 high, 300 < 400.
    const bool nearBottom = content->Size().y - DepthOf(*userRow) < list->GetViewport()->Size().y / 2;
    slotY = userRow->LocalPosition().y;
    copy->SetActive(true);
    copy->SetLocalScale(1);
    // Moving by the difference of the centres lines the two up even where their pivots differ.
    copy->SetWorldPosition(copy->WorldPosition() + CenterOf(*userRow) - CenterOf(*copy));
    userRow->SetLocalScale(0);

    PlaySfx("ranking_scroll_scale_up");
    co_await TweenScale(copy, kLiftedScale, kLiftSeconds).SetEase(Ease::Linear).KillOn(token);
    co_await Delay(kPauseSeconds, token);
    // From rank 5 to rank 2 this passes 4, 3 and 2. A list that is filled anew ends the loop,
    // since `rows` then no longer matches its children.
    for (int rank = startRank - 1; rank >= endRank && IsIntact(); --rank) {
      co_await Pass(rank, nearBottom && IsBelowMiddle(), token);
    }
    co_await Delay(kPauseSeconds, token);
    PlaySfx("ranking_scroll_scale_down");
    co_await TweenScale(copy, 1, kLiftSeconds).KillOn(token);
  }

  void Finish() const {
    // Killing a tween below ends the task that owns this.
    const auto keepAlive = shared_from_this();
    // These two are put right even for a list that was filled anew; what follows needs the old
    // children.
    if (copy) copy->SetActive(false);
    if (userRow) userRow->SetLocalScale(1);
    if (!IsIntact()) return;
    // A layout leaves alone what a tween is moving.
    for (const Ref<Object>& row : rows) KillTweens(row);
    // Moving the player's row up pushes the overtaken ones down by one: from 5 to 2, the old
    // children of ranks 2, 3 and 4 become 3, 4 and 5. That is why just the ranks from endRank to
    // startRank are shown afresh.
    userRow->SetSiblingIndex(endRank - 1);
    for (int rank = endRank; rank <= startRank; ++rank) refreshView(content->Child(rank - 1), rank);
    ForceLayout(content);
  }

 private:
  static Vec3 CenterOf(const Object& object) { return object.LocalToWorld({object.LocalRect().Center(), 0}); }
  float DepthOf(const Object& row) const { return content->LocalRect().Max().y - row.LocalPosition().y; }
  bool IsIntact() const { return content && content->Children() == rows; }

  bool IsBelowMiddle() const {
    const Object& view = *list->GetViewport();
    return view.LocalRect().Center().y - view.WorldToLocal(CenterOf(*copy)).y > kNearMiddle;
  }

  // The row of that rank drops into the player's slot. The list scrolls the freed slot under the copy; where it cannot
  // scroll that far, the copy goes the rest of the way.
  Task<> Pass(int rank, bool climbAlone, CancellationToken token) {
    const Ref<Object> passed = rows[rank - 1];
    // A row that is switched off is passed in no time and leaves the hole where it is, but the
    // ranks below still count it.
    if (passed->IsActive()) {
      const float seconds = GenerateScrollAnimTime(startRank - 1 - rank, startRank - endRank);
      // The place that the passed row leaves is the next hole, so it is stored before the row
      // starts to move.
      const float oldSlotY = std::exchange(slotY, passed->LocalPosition().y);
      const float rise = slotY - oldSlotY;
      // With a rise of 80 and 30 left to scroll, the content sinks by 30 and the copy climbs the
      // other 50; climbing alone, it does all 80.
      const float scroll = climbAlone ? 0 : std::clamp(list->Offset().y, 0.0f, rise);
      const auto moveTo = [&](const Ref<Object>& object, float y) {
        return TweenY(object, Space::Local, y, seconds).SetEase(Ease::Linear).KillOn(token);
      };
      PlaySfx("ranking_scroll_rise");
      moveTo(content, content->LocalPosition().y - scroll);
      moveTo(copy, copy->LocalPosition().y + rise - scroll);
      // The three tweens last equally long, so awaiting this one covers the others.
      co_await moveTo(passed, oldSlotY);
      token.ThrowIfCancelled();
    }
    if (!IsIntact()) co_return;
    refreshView(copy, rank);
    refreshView(passed, rank + 1);
  }

  const Ref<ScrollView> list;
  const Ref<Object> content;
  const std::vector<Ref<Object>> rows;
  const Ref<Object> userRow;
  const Ref<Object> copy;
  const int startRank;
  const int endRank;
  const RankRefresher refreshView;
  float slotY = 0;
};

}  // namespace

Task<> PlayScrollAnim(Ref<ScrollView> scrollRect, Ref<Object> scrollItem, int startRank, int endRank,
                      RankRefresher refreshView, CancellationToken token) {
  if (endRank < 1 || endRank > startRank) throw InvalidArgument("A row can only rise, and no higher than rank 1");
  const auto scroll = std::make_shared<RankScroll>(scrollRect, scrollItem, startRank, endRank, refreshView);
  // A cancelled run is tidied at once, because the next may start in the same frame.
  const CancellationSource run = CancellationSource::Linked(token);
  const Subscription tidyUp = run.Token().Register([scroll] { scroll->Finish(); });
  // Locals go in reverse order, so this cancels while `tidyUp` is still registered; declared
  // before it, it would come too late to trigger Finish.
  const Finally end([run] { run.Cancel(); });
  co_await scroll->Play(run.Token());
}

// Counts the distance from both ends. Ten steps take 0.24, 0.16, 0.12, 0.10, three times 0.08,
// then 0.10, 0.12 and 0.16. In a short climb the ends overlap and the shorter time wins: three
// steps take 0.10, 0.12 and 0.12. Neither `index` nor `count - index` may be negative, as both
// serve as array indices.
float GenerateScrollAnimTime(int index, int count) {
  const auto slowTime = [](int step) {
    return step < std::ssize(kScrollSlowTime) ? std::optional(kScrollSlowTime[step]) : std::nullopt;
  };
  const auto fromStart = slowTime(index);
  const auto fromEnd = slowTime(count - index);
  if (fromStart && fromEnd) return std::min(*fromStart, *fromEnd);
  return fromStart.value_or(fromEnd.value_or(kScrollMinTime));
}

}  // namespace zembrel::shell
