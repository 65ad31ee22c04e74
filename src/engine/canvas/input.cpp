/*
 * Queues what the host reports as closures and runs them in order once per frame, in `Update`.
 * That first retires the touches that ended, settles the others and clears what lasts a single
 * frame, so the state which the reports then leave can be polled until the next update. Each
 * pointer has a gesture that hears its reports, beside the touch that polling code reads. The
 * wheel drives a pair of made-up touches on the same list.
 */
#include "engine/canvas/input.h"

#include "engine/async/scheduler.h"

namespace zembrel {

// The mouse's gesture must exist from the start: the const getters look it up with `at`, which
// throws if it is missing.
Input::Input() : frame(Scheduler::Current().On(Phase::Input, [this] { Update(); })) { Gesture(kMouse); }

void Input::PointerDown(int id, Vec2 position) {
  reports.emplace_back([this, id, position] {
    if (!Counts(id)) return;
    // A second press of a pointer that is already down only moves its touch, so no id is live
    // twice.
    if (!MoveTouch(id, position)) touches.push_back({.id = id, .position = position, .phase = TouchPhase::Began});
    hidesCursor = false;
    Gesture(id).Down(position);
    pressed.Emit(Gesture(id).Latest());
  });
}

void Input::PointerMove(int id, Vec2 position) {
  reports.emplace_back([this, id, position] {
    if (!Counts(id)) return;
    MoveTouch(id, position);
    Gesture(id).Move(position);
  });
}

void Input::PointerUp(int id, Vec2 position) {
  reports.emplace_back([this, id, position] {
    if (!Counts(id)) return;
    if (Touch* touch = MoveTouch(id, position)) {
      if (touch->phase == TouchPhase::Began) {
        // Keeps `Began` for this frame; the next `Update` sees the flag and turns the touch into
        // `Ended`.
        touch->lifted = true;
      } else {
        touch->phase = TouchPhase::Ended;
      }
    }
    Gesture(id).Up(position);
    // A finger, unlike the mouse, hovers over nothing once it has lifted.
    if (id != kMouse) Gesture(id).Cancel();
  });
}

void Input::Wheel(Vec2 notches) {
  reports.emplace_back([this, notches] {
    wheel += notches;
    Gesture(kMouse).Wheel(notches);
    TurnPinch(notches);
  });
}

void Input::KeyDown(std::string name) {
  reports.emplace_back([this, name = std::move(name)] {
    // A held key that repeats is already in the set, so it is neither pressed nor announced again.
    if (!heldKeys.insert(name).second) return;
    pressedKeys.insert(name);
    keyPressed.Emit(name);
  });
}

void Input::KeyUp(std::string name) {
  reports.emplace_back([this, name = std::move(name)] {
    if (heldKeys.erase(name) > 0) releasedKeys.insert(name);
  });
}

void Input::ReleaseAll() {
  reports.emplace_back([this] {
    for (Touch& touch : touches) touch.phase = TouchPhase::Cancelled;
    pinch.reset();
    for (auto& [id, gesture] : gestures) gesture.Cancel();
    releasedKeys.merge(std::exchange(heldKeys, {}));
  });
}

void Input::Update() {
  // Ended touches go before anything new is marked, so each `Ended` or `Cancelled` stays readable
  // for one whole frame.
  std::erase_if(touches, [](const Touch& touch) { return touch.HasEnded(); });
  for (Touch& touch : touches) {
    touch = {
        .id = touch.id, .position = touch.position, .phase = touch.lifted ? TouchPhase::Ended : TouchPhase::Stationary};
  }
  wheel = Vec2(0);
  pressedKeys.clear();
  releasedKeys.clear();
  RestPinch();
  // The queue is swapped out first: a report that a handler makes meanwhile waits for the next
  // frame and cannot disturb this loop.
  for (const auto& report : std::exchange(reports, {})) report();
}

PointerGesture& Input::Gesture(int id) { return gestures.try_emplace(id, id).first->second; }

Touch* Input::MoveTouch(int id, Vec2 position) {
  for (Touch& touch : touches) {
    // Skipping finished and lifted touches lets a new press with the same id start a touch of its
    // own.
    if (touch.id != id || touch.HasEnded() || touch.lifted) continue;
    // Adds up over the reports of a frame: moves from 0 to 3 and on to 5 give a delta of 5.
    touch.delta += position - std::exchange(touch.position, position);
    if (touch.phase == TouchPhase::Stationary && touch.delta != Vec2(0)) touch.phase = TouchPhase::Moved;
    return &touch;
  }
  return nullptr;
}

bool Input::Counts(int id) const {
  if (multiTouch) return true;
  const auto live = [](const Touch& touch) { return !touch.HasEnded(); };
  const auto first = std::ranges::find_if(touches, live);
  return first == touches.end() ? !pinch : first->id == id;
}

void Input::TurnPinch(Vec2 notches) {
  if (!multiTouch || notches.y == 0) return;
  if (!pinch) {
    pinch = Pinch{.center = Gesture(kMouse).Latest().position};
    for (const int id : kPinchTouches) touches.push_back({.id = id, .position = pinch->center});
  }
  // Multiplying keeps turns reversible: one notch away takes 200 to 220, and one back returns it
  // to 200.
  pinch->span *= std::pow(kPinchSpreadPerNotch, notches.y);
  pinch->restingFrames = 0;
  PlacePinch();
}

void Input::RestPinch() {
  // Each turn of the wheel sets the count back to 0, so the twelfth update after the last one ends
  // the pinch. `Update` calls this after settling the phases, or the `Ended` set here would be
  // overwritten.
  if (!pinch || ++pinch->restingFrames < kPinchRestFrames) return;
  for (Touch& touch : touches) {
    if (std::ranges::find(kPinchTouches, touch.id) != std::end(kPinchTouches)) touch.phase = TouchPhase::Ended;
  }
  pinch.reset();
}

void Input::PlacePinch() {
  const Vec2 half(pinch->span / 2, 0);
  for (Touch& touch : touches) {
    const bool began = touch.phase == TouchPhase::Began;
    if (touch.id == kPinchTouches[0]) MoveTouch(touch.id, pinch->center - half);
    if (touch.id == kPinchTouches[1]) MoveTouch(touch.id, pinch->center + half);
    // New pinch touches are created at the centre, and their jump to either side is not a movement
    // of the fingers.
    if (began) touch.delta = Vec2(0);
  }
}

}  // namespace zembrel
