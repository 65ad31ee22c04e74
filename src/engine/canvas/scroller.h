#pragma once

#include <array>
#include <functional>
#include <optional>

#include "engine/async/ease.h"
#include "engine/async/observable.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/pointer.h"
#include "engine/canvas/scroll_axis.h"

namespace zembrel {

// What `ScrollView` and `RecyclingList` share: dragging, coasting, springing back and the wheel. Its object needs a
// graphic (a clear image will do) to be hit between the rows, and the viewport needs a ClipMask.
//
// Fields:
//   content    what scrolls; its parent is the viewport
//   vertical   true; horizontal false. A drag the other way goes to a scroller further up
//   elastic    true: can be pulled past its ends; inertia true: coasts when let go
//   wheelStep  units a notch (160); 0 ignores the wheel
class Scroller : public Component, public IDragHandler, public IWheelHandler {
 public:
  static void Describe(Fields<Scroller>& f);

  Ref<Object> Content() const { return content; }
  Ref<Object> GetViewport() const { return content->Parent(); }

  bool IsVertical() const { return vertical; }
  void SetVertical(bool value) { vertical = value; }
  bool IsHorizontal() const { return horizontal; }
  void SetHorizontal(bool value) { horizontal = value; }
  void SetWheelStep(float value) { wheelStep = value; }

  // How far it is scrolled from the top left, and how far it can be. Pending layout is done first.
  Vec2 Offset();
  Vec2 Range();
  // Jumps there, within the range, and stops. This always raises `onScroll`.
  void SetOffset(Vec2 offset);
  // 1 at the top and 0 at the bottom.
  float VerticalNormalizedPosition();
  void SetVerticalNormalizedPosition(float value);
  // 0 at the left and 1 at the right.
  float HorizontalNormalizedPosition();
  void SetHorizontalNormalizedPosition(float value);

  // Scrolls to what `target` answers, asked anew each frame, until it arrives or the player drags.
  void Glide(std::function<Vec2()> target, float seconds, Ease ease = Ease::InOutSine, bool unscaled = false);
  bool IsGliding() const { return glide.has_value(); }
  bool IsDragging() const { return dragPoint.has_value(); }
  // Of the offset, in units a second.
  Vec2 Velocity() const { return {axes[0].velocity, axes[1].velocity}; }
  // Ends coasting and gliding.
  void StopMovement();
  bool IsAtRest() const;

  void OnDragPossible(const PointerEvent& event) override;
  bool WantsDrag(const PointerEvent& event) const override;
  void OnBeginDrag(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;
  void OnEndDrag(const PointerEvent& event) override { dragPoint.reset(); }
  bool OnWheel(const PointerEvent& event) override;

  // With the new offset, at most once a frame unless it is set, and whoever has moved it.
  Subject<Vec2> onScroll;

 protected:
  // The subclass keeps the offset.
  virtual Vec2 ReadOffset() const = 0;
  virtual void WriteOffset(Vec2 offset) = 0;
  virtual Vec2 ContentSize() const = 0;
  // Once a frame, before it moves.
  virtual void BeforeMoving() {}

  void OnDisable() override;

 private:
  struct GlideState {
    Vec2 from;
    std::function<Vec2()> target;
    float seconds;
    Ease ease;
    bool unscaled;
    float elapsed = 0;
  };

  void OnUpdate() override;
  void OnLateUpdate() override;
  bool Scrolls(int axis) const { return axis == kHorizontal ? horizontal : vertical; }
  // Reads the offset and the sizes into the axes.
  void Sync();
  Vec2 AxesOffset() const { return {axes[0].offset, axes[1].offset}; }
  Vec2 Clamped(Vec2 offset) const;
  // Only the axes that scroll move.
  void MoveTo(Vec2 offset);
  void Announce();

  Ref<Object> content;
  bool horizontal = false;
  bool vertical = true;
  bool elastic = true;
  bool inertia = true;
  float wheelStep = 160;

  std::array<ScrollAxis, 2> axes;
  std::optional<Vec2> dragPoint;  // in the viewport's space
  Vec2 dragged{0};                // in this frame
  std::optional<GlideState> glide;
  Vec2 announced{0};
};

}  // namespace zembrel
