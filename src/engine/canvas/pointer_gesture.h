#pragma once

#include <vector>

#include "engine/canvas/pointer.h"

namespace zembrel {

// Turns the raw moves of one pointer into presses, clicks, drags and hovering, and sends them to their handlers.
class PointerGesture {
 public:
  // How far a press travels before it is a drag. An object that takes both its own press and drag has no such slack.
  static constexpr float kDragSlack = 16;

  explicit PointerGesture(int id) { event.id = id; }

  void Down(Vec2 position);
  void Move(Vec2 position);
  void Up(Vec2 position);
  // Ends the press and the hovering without a click.
  void Cancel();
  void Wheel(Vec2 notches);

  bool IsDown() const { return down; }
  const PointerEvent& Latest() const { return event; }

 private:
  void Locate(Vec2 position);
  void Hover(const Ref<Object>& hit);
  void TryBeginDrag();
  void EndPress();
  void Release();

  PointerEvent event;
  bool down = false;
  bool dragging = false;
  Ref<Object> origin;
  Ref<Object> pressed;
  Ref<Object> dragged;
  std::vector<Ref<Object>> hovered;
};

}  // namespace zembrel
