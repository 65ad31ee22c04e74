#include "engine/canvas/input.h"

#include "engine/async/scheduler.h"

namespace zembrel {

Input::Input() : frame(Scheduler::Current().On(Phase::Input, [this] { Update(); })) { Gesture(kMouse); }

void Input::PointerDown(int id, Vec2 position) {
  reports.emplace_back([this, id, position] {
    if (!MoveTouch(id, position)) touches.push_back({.id = id, .position = position, .began = true});
    hidesCursor = false;
    Gesture(id).Down(position);
    pressed.Emit(Gesture(id).Latest());
  });
}

void Input::PointerMove(int id, Vec2 position) {
  reports.emplace_back([this, id, position] {
    MoveTouch(id, position);
    Gesture(id).Move(position);
  });
}

void Input::PointerUp(int id, Vec2 position) {
  reports.emplace_back([this, id, position] {
    if (Touch* touch = MoveTouch(id, position)) touch->ended = true;
    Gesture(id).Up(position);
    // A finger, unlike the mouse, hovers over nothing once it has lifted.
    if (id != kMouse) Gesture(id).Cancel();
  });
}

void Input::Wheel(Vec2 notches) {
  reports.emplace_back([this, notches] {
    wheel += notches;
    Gesture(kMouse).Wheel(notches);
  });
}

void Input::KeyDown(std::string name) {
  reports.emplace_back([this, name = std::move(name)] {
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
    for (Touch& touch : touches) touch.ended = true;
    for (auto& [id, gesture] : gestures) gesture.Cancel();
    releasedKeys.merge(std::exchange(heldKeys, {}));
  });
}

void Input::Update() {
  std::erase_if(touches, [](const Touch& touch) { return touch.ended; });
  for (Touch& touch : touches) touch = {.id = touch.id, .position = touch.position};
  wheel = Vec2(0);
  pressedKeys.clear();
  releasedKeys.clear();
  for (const auto& report : std::exchange(reports, {})) report();
}

PointerGesture& Input::Gesture(int id) { return gestures.try_emplace(id, id).first->second; }

Touch* Input::MoveTouch(int id, Vec2 position) {
  for (Touch& touch : touches) {
    if (touch.id != id || touch.ended) continue;
    touch.delta += position - std::exchange(touch.position, position);
    return &touch;
  }
  return nullptr;
}

}  // namespace zembrel
