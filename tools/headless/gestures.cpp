/*
 * Plays mouse and keyboard input into the headless host, with frames run between the events so
 * that a press, a path and a release are seen in turn. Press, Slide and Release are the pieces
 * that the pointer gestures are built from. Hold leaves the button down, so a LetGo has to end it.
 */
#include "headless/gestures.h"

#include "engine/canvas/input.h"
#include "engine/canvas/keyboard.h"
#include "engine/core/unicode.h"
#include "engine/host/keys.h"

namespace zembrel::headless {
namespace {

constexpr int kPressFrames = 3;
constexpr int kMoveFrames = 12;
constexpr int kRestFrames = 15;

void Press(HeadlessHost& host, Vec2 point) {
  Shared<Input>().PointerMove(kMouse, point);
  Shared<Input>().PointerDown(kMouse, point);
  host.Frames(kPressFrames);
}

void Slide(HeadlessHost& host, Vec2 from, Vec2 to) {
  // Counts from 1 because Press has already put the pointer at `from`: frame 3 of 12 is a quarter
  // of the way, and frame 12 is `to`.
  for (int frame = 1; frame <= kMoveFrames; ++frame) {
    Shared<Input>().PointerMove(kMouse, glm::mix(from, to, static_cast<float>(frame) / kMoveFrames));
    host.Frames();
  }
}

void Release(HeadlessHost& host, Vec2 point) {
  Shared<Input>().PointerUp(kMouse, point);
  host.Frames();
}

}  // namespace

void Tap(HeadlessHost& host, Vec2 point) {
  Press(host, point);
  Release(host, point);
}

void Hold(HeadlessHost& host, Vec2 from, Vec2 to) {
  Press(host, from);
  Slide(host, from, to);
  host.Frames(kRestFrames);
}

void LetGo(HeadlessHost& host) { Release(host, Shared<Input>().PointerPosition()); }

void Drag(HeadlessHost& host, Vec2 from, Vec2 to) {
  Hold(host, from, to);
  Release(host, to);
}

// Without Drag's rest at the end, the release follows straight after the last move.
void Flick(HeadlessHost& host, Vec2 from, Vec2 to) {
  Press(host, from);
  Slide(host, from, to);
  Release(host, to);
}

void TurnWheel(HeadlessHost& host, Vec2 point, float notches) {
  Shared<Input>().PointerMove(kMouse, point);
  Shared<Input>().Wheel({0, notches});
  host.Frames();
}

void Type(HeadlessHost& host, const std::string& text) {
  Shared<Keyboard>().Type(text);
  host.Frames();
}

void PressKey(HeadlessHost& host, const std::string& name) {
  // "Ctrl+Shift+Z" splits into ctrl, shift and z: the last part is the key, and the modifiers
  // before it may stand in either order.
  const std::vector<std::string> parts = Split(ToLower(name), '+');
  const auto has = [&](const char* modifier) { return std::ranges::count(parts, modifier) > 0; };
  ReportKeyDown({.name = parts.back(), .shift = has("shift"), .control = has("ctrl")});
  host.Frames(kPressFrames);
  Shared<Input>().KeyUp(parts.back());
  host.Frames();
}

}  // namespace zembrel::headless
