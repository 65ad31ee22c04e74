/*
 * Moves content by drag, wheel, glide or direct calls, with the offset itself kept by the subclass
 * behind ReadOffset and WriteOffset. Sync rebuilds the axes from it, so they must be synced before
 * their ranges or offsets are used. OnUpdate advances a glide; OnLateUpdate then turns drag travel
 * into velocity or coasts, and announces an offset that has changed.
 */
#include "engine/canvas/scroller.h"

#include "engine/async/scheduler.h"
#include "engine/async/tween.h"
#include "engine/canvas/camera.h"

namespace zembrel {
namespace {

constexpr float kWheelSeconds = 0.15f;
constexpr float kLongestStep = 0.1f;

}  // namespace

void Scroller::Describe(Fields<Scroller>& f) {
  f.Add(FIELD(content))
      .Add(FIELD(horizontal))
      .Add(FIELD(vertical))
      .Add(FIELD(elastic))
      .Add(FIELD(inertia))
      .Add(FIELD(wheelStep));
}

Vec2 Scroller::Offset() {
  UpdateLayouts();
  Sync();
  return AxesOffset();
}

Vec2 Scroller::Range() {
  UpdateLayouts();
  Sync();
  return {axes[0].range, axes[1].range};
}

void Scroller::SetOffset(Vec2 offset) {
  StopMovement();
  WriteOffset(glm::clamp(offset, Vec2(0), Range()));
  Announce();
}

// With a range of 800, an offset of 200 gives 0.75, as 1 is the top.
float Scroller::VerticalNormalizedPosition() { return 1 - InverseLerp(0, Range().y, Offset().y); }

void Scroller::SetVerticalNormalizedPosition(float value) { SetOffset({Offset().x, (1 - value) * Range().y}); }

float Scroller::HorizontalNormalizedPosition() { return InverseLerp(0, Range().x, Offset().x); }

void Scroller::SetHorizontalNormalizedPosition(float value) { SetOffset({value * Range().x, Offset().y}); }

void Scroller::Glide(std::function<Vec2()> target, float seconds, Ease ease, bool unscaled) {
  StopMovement();
  // `target` is a function because the goal may move during the glide.
  glide = {Offset(), std::move(target), seconds, ease, unscaled};
}

void Scroller::StopMovement() {
  glide.reset();
  for (ScrollAxis& axis : axes) axis.velocity = 0;
}

bool Scroller::IsAtRest() const { return !IsDragging() && !IsGliding() && Velocity() == Vec2(0); }

void Scroller::OnDragPossible(const PointerEvent& event) {
  // A press halts coasting but not a glide, which ends when a drag begins.
  for (ScrollAxis& axis : axes) axis.velocity = 0;
}

bool Scroller::WantsDrag(const PointerEvent& event) const {
  const Vec2 travel = glm::abs(event.position - event.pressPosition);
  return travel.x > travel.y ? horizontal : vertical;
}

void Scroller::OnBeginDrag(const PointerEvent& event) {
  if (!IsRunning()) return;
  StopMovement();
  // Starts from the point before this move, so that the first OnDrag counts its travel too. While
  // unset, OnDrag does nothing.
  dragPoint = ScreenToLocal(*GetViewport(), event.position - event.delta);
}

void Scroller::OnDrag(const PointerEvent& event) {
  if (!dragPoint) return;
  const Vec2 point = ScreenToLocal(*GetViewport(), event.position);
  const Vec2 travel = point - *std::exchange(dragPoint, point);
  Sync();
  const Vec2 before = AxesOffset();
  if (horizontal) axes[kHorizontal].Drag(-travel.x);
  if (vertical) axes[kVertical].Drag(travel.y);
  // Several moves may arrive in one frame; they add up until OnLateUpdate takes them.
  dragged += AxesOffset() - before;
  MoveTo(AxesOffset());
}

bool Scroller::OnWheel(const PointerEvent& event) {
  // A list that scrolls only sideways also follows the vertical wheel.
  const Vec2 notches = vertical ? Vec2(event.wheel.x, -event.wheel.y) : Vec2(event.wheel.x - event.wheel.y, 0);
  // The sign of the range is 0 on an axis with nothing to scroll, so the wheel event is then
  // declined.
  const Vec2 step = notches * wheelStep * Vec2(horizontal, vertical) * glm::sign(Range());
  if (step == Vec2(0) || IsDragging()) return false;
  // Quick turns add up.
  const Vec2 target = Clamped((glide && glide->unscaled ? glide->target() : Offset()) + step);
  Glide([target] { return target; }, kWheelSeconds, Ease::OutQuad, true);
  return true;
}

void Scroller::OnDisable() {
  dragPoint.reset();
  StopMovement();
}

// Before tasks resume, so that one that waits as long as a glide lasts finds it ended.
void Scroller::OnUpdate() {
  if (!glide) return;
  glide->elapsed += glide->unscaled ? Time::UnscaledDelta() : Time::Delta();
  // Also keeps a glide of 0 seconds from reaching the division below.
  const bool arrived = glide->elapsed + kFrameTimeTolerance >= glide->seconds;
  Sync();
  const Vec2 target = Clamped(glide->target());
  const Vec2 next =
      arrived ? target : Lerp(glide->from, target, Evaluate(glide->ease, glide->elapsed / glide->seconds));
  // Cleared before moving, because WriteOffset may bind rows, and a glide started there must
  // survive.
  if (arrived) glide.reset();
  MoveTo(next);
}

void Scroller::OnLateUpdate() {
  if (!content) return;
  BeforeMoving();
  const std::array before = axes;
  Sync();
  // Caps the step, so one long frame does not throw the content far.
  const float seconds = std::min(Time::UnscaledDelta(), kLongestStep);
  const Vec2 moved = std::exchange(dragged, Vec2(0));
  for (const Axis index : {kHorizontal, kVertical}) {
    ScrollAxis& axis = axes[index];
    if (!Scrolls(index) || glide) {
      axis.velocity = 0;
    } else if (IsDragging() || moved[index] != 0) {
      // A finger held still adds frames with no travel, so the velocity fades and letting go
      // causes no fling.
      axis.TrackVelocity(moved[index], seconds);
    } else if (!axis.IsAtRest() && !(TweenedChannels(*content) & channel::kX << index)) {
      // Content that has become shorter is simply shown to its end; it does not fly in from beyond it.
      if (axis.range < before[index].range) axis.offset = std::min(axis.offset, axis.range);
      axis.Coast(seconds);
    }
  }
  MoveTo(AxesOffset());
  // Also catches moves made directly on the content. SetOffset has already updated `announced`, so
  // its move is not reported twice.
  if (ReadOffset() != announced) Announce();
}

void Scroller::Sync() {
  const Vec2 offset = ReadOffset();
  const Vec2 view = GetViewport()->Size();
  const Vec2 range = glm::max(ContentSize() - view, Vec2(0));
  for (const Axis index : {kHorizontal, kVertical}) {
    // Velocity is the one value carried over; the rest is read afresh.
    axes[index] = {offset[index], axes[index].velocity, range[index], view[index], elastic, inertia};
  }
}

Vec2 Scroller::Clamped(Vec2 offset) const { return glm::clamp(offset, Vec2(0), Vec2(axes[0].range, axes[1].range)); }

void Scroller::MoveTo(Vec2 offset) {
  const Vec2 current = ReadOffset();
  // An axis that is switched off keeps its present offset.
  const Vec2 next{horizontal ? offset.x : current.x, vertical ? offset.y : current.y};
  if (next != current) WriteOffset(next);
}

void Scroller::Announce() {
  announced = ReadOffset();
  // Emits a copy, so a handler that scrolls again does not alter the value being delivered.
  onScroll.Emit(Vec2(announced));
}

}  // namespace zembrel
