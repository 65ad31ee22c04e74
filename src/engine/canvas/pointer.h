#pragma once

#include "engine/async/ref.h"
#include "engine/core/math.h"

// What a component inherits, beside `Component`, to hear the pointer. An event starts at the topmost thing under the
// pointer (a canvas graphic, else a body that a ray hits, else a 2D collider) and goes to the nearest object, from
// there upwards, that has a running handler of its kind.
namespace zembrel {

class Object;

// The mouse is touch 0.
inline constexpr int kMouse = 0;

// Positions are screen points.
struct PointerEvent {
  int id = kMouse;
  Vec2 position{0};
  Vec2 pressPosition{0};
  Vec2 delta{0};     // since the event before
  Vec2 wheel{0};     // in notches; positive y is away from the player
  Ref<Object> hit;   // under the pointer now: what the first picker found (engine/view/pickers.h)
  Vec3 hitPoint{0};  // where, in the world
};

// A press belongs to the nearest object with a press or a click handler.
class IPressHandler {
 public:
  virtual ~IPressHandler() = default;
  virtual void OnPointerDown(const PointerEvent& event) = 0;
  // Follows wherever the pointer is let go, or as soon as another object takes the press over as a drag.
  virtual void OnPointerUp(const PointerEvent& event) = 0;
};

class IClickHandler {
 public:
  virtual ~IClickHandler() = default;
  // Pressed and let go on this object, with no drag in between.
  virtual void OnPointerClick(const PointerEvent& event) = 0;
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  // A press has landed somewhere inside this object.
  virtual void OnDragPossible(const PointerEvent& event) {}
  // False leaves the gesture to a handler further up, if one wants it: a list lets a pager have sideways drags.
  virtual bool WantsDrag(const PointerEvent& event) const { return true; }
  virtual void OnBeginDrag(const PointerEvent& event) {}
  virtual void OnDrag(const PointerEvent& event) = 0;
  virtual void OnEndDrag(const PointerEvent& event) {}
};

// Every hover handler from the graphic upwards hears these.
class IHoverHandler {
 public:
  virtual ~IHoverHandler() = default;
  virtual void OnPointerEnter(const PointerEvent& event) = 0;
  virtual void OnPointerExit(const PointerEvent& event) = 0;
};

class IWheelHandler {
 public:
  virtual ~IWheelHandler() = default;
  // False passes the turn of the wheel further up.
  virtual bool OnWheel(const PointerEvent& event) = 0;
};

// The object that a press on `hit` would go to; empty if there is none.
Ref<Object> PressTarget(const Ref<Object>& hit);

}  // namespace zembrel
