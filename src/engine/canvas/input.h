#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/observable.h"
#include "engine/canvas/pointer_gesture.h"

namespace zembrel {

// What a touch did in this frame. A touch that begins and ends within one frame is `Began` in it and `Ended` in the
// next, so that both are seen; one that the window took away (it lost the focus) ends `Cancelled`.
enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Cancelled };

// A finger, or the mouse with its button down, as it is in this frame.
struct Touch {
  int id = 0;
  Vec2 position{0};  // a screen point
  Vec2 delta{0};     // since the frame before
  TouchPhase phase = TouchPhase::Began;
  bool lifted = false;  // let go in the frame in which it began: it ends in the next

  bool HasEnded() const { return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled; }
};

// The pointer and the keys (`Shared<Input>()`). What the host reports takes effect, in order, at the start of the next
// frame: handlers (pointer.h) hear it, and it can be polled for the rest of that frame.
//
// The mouse is touch 0 while its button is down. A turn of the wheel is also a two-finger pinch around the mouse, for
// code that reads `Touches()`: two touches begin, move apart as the wheel turns away from the player and together as it
// turns towards, and end once it rests.
class Input {
 public:
  // Where the fingers of a wheel's pinch start, apart, in canvas units; and how much each notch spreads them.
  static constexpr float kPinchSpan = 200;
  static constexpr float kPinchSpreadPerNotch = 1.1f;
  // Frames of a resting wheel that end its pinch.
  static constexpr int kPinchRestFrames = 12;
  static constexpr int kPinchTouches[] = {-1, -2};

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

  // Every touch of this frame, in the order they began.
  const std::vector<Touch>& Touches() const { return touches; }
  // Off, only the first of several fingers counts, as a touch and as a pointer; the others are ignored until they lift.
  bool IsMultiTouchEnabled() const { return multiTouch; }
  void SetMultiTouchEnabled(bool value) { multiTouch = value; }
  // Of the mouse, pressed or not.
  Vec2 PointerPosition() const { return gestures.at(kMouse).Latest().position; }
  // What a pointer met at its latest report: its position and what the pickers found there (engine/view/pickers.h),
  // so that a game reading `Touches()` needs no cast of its own. Null for a pointer never reported.
  const PointerEvent* Pointer(int id) const {
    const auto found = gestures.find(id);
    return found == gestures.end() ? nullptr : &found->second.Latest();
  }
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

  struct Pinch {
    Vec2 center{0};
    float span = kPinchSpan;
    int restingFrames = 0;
  };

  void Update();
  PointerGesture& Gesture(int id);
  // Moves the pointer's touch and answers it; null if it is not down.
  Touch* MoveTouch(int id, Vec2 position);
  // Whether a pointer with this id is heard now.
  bool Counts(int id) const;
  void TurnPinch(Vec2 notches);
  void RestPinch();
  void PlacePinch();

  std::vector<std::function<void()>> reports;
  std::map<int, PointerGesture> gestures;
  std::vector<Touch> touches;
  std::optional<Pinch> pinch;
  bool multiTouch = true;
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
