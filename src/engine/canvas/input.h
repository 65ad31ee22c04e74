#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/observable.h"
#include "engine/canvas/pointer_gesture.h"

namespace zembrel {

// A finger, or the mouse with its button down, as it is in this frame.
struct Touch {
  int id = 0;
  Vec2 position{0};
  Vec2 delta{0};
  bool began = false;
  bool ended = false;  // a quick tap begins and ends in one frame
};

// The pointer and the keys (`Shared<Input>()`). What the host reports takes effect, in order, at the start of the next
// frame: handlers (pointer.h) hear it, and it can be polled for the rest of that frame.
class Input {
 public:
  Input();

  // For the host. Positions are screen points. Keys are named in lower case: "d", "escape", "return", "left".
  void PointerDown(int id, Vec2 position);
  void PointerMove(int id, Vec2 position);
  void PointerUp(int id, Vec2 position);
  // At the mouse. Positive y is away from the player.
  void Wheel(Vec2 notches);
  void KeyDown(std::string name);
  void KeyUp(std::string name);
  // The window has lost the focus: lets go of everything, without a click.
  void ReleaseAll();

  const std::vector<Touch>& Touches() const { return touches; }
  // Of the mouse, pressed or not.
  Vec2 PointerPosition() const { return gestures.at(kMouse).Latest().position; }
  bool IsPointerDown() const { return gestures.at(kMouse).IsDown(); }
  Vec2 WheelDelta() const { return wheel; }
  bool IsKeyHeld(std::string_view name) const { return heldKeys.contains(name); }
  bool WasKeyPressed(std::string_view name) const { return pressedKeys.contains(name); }
  bool WasKeyReleased(std::string_view name) const { return releasedKeys.contains(name); }

  // For a drag whose object does not stay under the mouse. The cursor comes back when the button is let go.
  void HideCursorWhileDown() { hidesCursor = true; }
  bool IsCursorHidden() const { return hidesCursor && IsPointerDown(); }

  // Every press, wherever it lands, after its handlers.
  Observable<PointerEvent> OnPress() const { return pressed; }
  // Once for each stroke, however long the key is held.
  Observable<std::string> OnKeyDown() const { return keyPressed; }

 private:
  using KeySet = std::set<std::string, std::less<>>;

  void Update();
  PointerGesture& Gesture(int id);
  // Moves the pointer's touch and answers it; null if it is not down.
  Touch* MoveTouch(int id, Vec2 position);

  std::vector<std::function<void()>> reports;
  std::map<int, PointerGesture> gestures;
  std::vector<Touch> touches;
  Vec2 wheel{0};
  bool hidesCursor = false;
  KeySet heldKeys;
  KeySet pressedKeys;
  KeySet releasedKeys;
  Subject<PointerEvent> pressed;
  Subject<std::string> keyPressed;
  Subscription frame;
};

}  // namespace zembrel
