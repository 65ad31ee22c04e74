/*
 * Turns the raw movements of one pointer into calls on the handlers of objects. Each position goes
 * through `Locate`, which picks what is under the pointer and updates hovering before anything
 * else is sent. A press remembers its target and where a drag may start; later moves may turn it
 * into a drag, and letting go ends both and may click. `Release` is the common end of a gesture,
 * so each press or drag begun here is closed there, unless a drag has already taken the press
 * over.
 */
#include "engine/canvas/pointer_gesture.h"

#include "engine/canvas/pointer_events.h"
#include "engine/core/shared.h"
#include "engine/scene/component.h"
#include "engine/view/pickers.h"

namespace zembrel {
namespace {

template <class Handler>
bool Handles(const Ref<Object>& object) {
  return !PointerHandlers<Handler>(object).empty();
}

// The object and its ancestors, nearest first.
std::vector<Ref<Object>> Upwards(const Ref<Object>& start) {
  // The whole chain is collected before any handler runs, so one that destroys or moves an object
  // does not disturb the walk.
  std::vector<Ref<Object>> chain;
  for (Object* object = start.Get(); object; object = object->ParentPtr()) chain.emplace_back(object);
  return chain;
}

// The nearest object that wants the drag gets it. If all decline, the nearest one with a drag
// handler gets it anyway.
Ref<Object> DragTarget(const Ref<Object>& origin, const PointerEvent& event) {
  Ref<Object> nearest;
  for (const Ref<Object>& object : Upwards(origin)) {
    if (AskPointerHandlers<IDragHandler>(object, [&](IDragHandler& handler) { return handler.WantsDrag(event); }))
      return object;
    if (!nearest && Handles<IDragHandler>(object)) nearest = object;
  }
  return nearest;
}

}  // namespace

Ref<Object> PressTarget(const Ref<Object>& hit) {
  for (const Ref<Object>& object : Upwards(hit)) {
    if (Handles<IPressHandler>(object) || Handles<IClickHandler>(object)) return object;
  }
  return nullptr;
}

void PointerGesture::Down(Vec2 position) {
  // A press that was not let go is ended first, while `event` still describes it.
  Release();
  Locate(position);
  down = true;
  event.pressPosition = position;
  // `Locate` measured the jump from the last known position, which is no movement of this press.
  event.delta = Vec2(0);
  pressed = PressTarget(event.hit);
  // A handler may destroy what was hit, as a tray does with the piece that it lifts.
  origin = Handles<IDragHandler>(pressed) ? pressed : event.hit;
  // All drag handlers up the chain hear of the press before its target does.
  for (const Ref<Object>& object : Upwards(origin)) SendPointerEvent(object, &IDragHandler::OnDragPossible, event);
  SendPointerEvent(pressed, &IPressHandler::OnPointerDown, event);
}

void PointerGesture::Move(Vec2 position) {
  if (position == event.position) return;
  Locate(position);
  if (down && !dragging) TryBeginDrag();
  // The move that begins a drag also counts as its first `OnDrag`.
  if (dragging) SendPointerEvent(dragged, &IDragHandler::OnDrag, event);
}

void PointerGesture::Up(Vec2 position) {
  if (!down) return;
  Move(position);
  // `Move` does nothing if the position is the same, yet what lies under the pointer may have
  // changed. This also sets `delta` to 0 for the events that follow.
  Locate(position);
  // Read after `Move`, which may have begun a drag, and before `Release`, which clears `pressed`.
  // The click itself is sent after `OnPointerUp`.
  const Ref<Object> clicked = !dragging && PressTarget(event.hit) == pressed ? pressed : nullptr;
  Release();
  SendPointerEvent(clicked, &IClickHandler::OnPointerClick, event);
}

void PointerGesture::Cancel() {
  Release();
  Hover(nullptr);
}

void PointerGesture::Wheel(Vec2 notches) {
  Locate(event.position);
  // A copy, so the turn of the wheel does not stay in `event` and show up in later events.
  PointerEvent turn = event;
  turn.wheel = notches;
  for (const Ref<Object>& object : Upwards(turn.hit)) {
    if (AskPointerHandlers<IWheelHandler>(object, [&](IWheelHandler& handler) { return handler.OnWheel(turn); }))
      return;
  }
}

void PointerGesture::Locate(Vec2 position) {
  event.delta = position - std::exchange(event.position, position);
  const std::optional<Pick> pick = Shared<Pickers>().PickAt(position);
  event.hit = pick ? pick->object : nullptr;
  event.hitPoint = pick ? pick->point : Vec3(0);
  Hover(event.hit);
}

void PointerGesture::Hover(const Ref<Object>& hit) {
  // Only the differences between the two chains are told. Going from one button to another in the
  // same panel sends an exit to the first and then an enter to the second; the panel hears
  // nothing.
  const std::vector<Ref<Object>> before = std::exchange(hovered, Upwards(hit));
  const auto lacks = [](const std::vector<Ref<Object>>& list, const Ref<Object>& object) {
    return std::find(list.begin(), list.end(), object) == list.end();
  };
  for (const Ref<Object>& object : before) {
    if (lacks(hovered, object)) SendPointerEvent(object, &IHoverHandler::OnPointerExit, event);
  }
  for (const Ref<Object>& object : hovered) {
    if (lacks(before, object)) SendPointerEvent(object, &IHoverHandler::OnPointerEnter, event);
  }
}

void PointerGesture::TryBeginDrag() {
  const Ref<Object> target = DragTarget(origin, event);
  if (!target) return;
  // A small slip must not cost a click or take the press from another object, so those cases need
  // `kDragSlack` of travel. A pressed object that drags and has no click handler starts at the
  // first move.
  const bool needsSlack = target != pressed || Handles<IClickHandler>(pressed);
  if (needsSlack && glm::distance(event.position, event.pressPosition) < kDragSlack) return;

  dragging = true;
  dragged = target;
  // The press is over for the object that loses it. When the pressed object itself drags, it stays
  // pressed until `Release`.
  if (target != pressed) EndPress();
  SendPointerEvent(dragged, &IDragHandler::OnBeginDrag, event);
}

void PointerGesture::EndPress() {
  // `pressed` is emptied before the call, so a handler that ends the gesture itself does not get a
  // second `OnPointerUp`.
  SendPointerEvent(std::exchange(pressed, nullptr), &IPressHandler::OnPointerUp, event);
}

void PointerGesture::Release() {
  down = false;
  dragging = false;
  EndPress();
  // Comes after the end of the press, so an object with both hears `OnPointerUp` first. With
  // nothing dragged there is no handler to call.
  SendPointerEvent(std::exchange(dragged, nullptr), &IDragHandler::OnEndDrag, event);
}

}  // namespace zembrel
