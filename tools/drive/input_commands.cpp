#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "drive/monkey.h"
#include "engine/canvas/keyboard.h"
#include "engine/core/errors.h"
#include "headless/gestures.h"
#include "headless/screen.h"

namespace zembrel::drive {
namespace {

Vec2 PointOf(const Call& call) { return headless::TapPoint(*headless::FindOnScreen(call.Text(0))); }

Json Tap(const Call& call) {
  const bool tappable = headless::IsTappable(*headless::FindOnScreen(call.Text(0)));
  headless::Tap(call.host, PointOf(call));
  return tappable;
}

template <auto Gesture>
Json Move(const Call& call) {
  const Vec2 from = PointOf(call);
  Gesture(call.host, from, from + Vec2(call.Number(1), call.Number(2)));
  return nullptr;
}

Json Wheel(const Call& call) {
  headless::TurnWheel(call.host, PointOf(call), call.Number(1));
  return nullptr;
}

Json Type(const Call& call) {
  if (!Shared<Keyboard>().WantsText()) {
    throw InvalidOperation("no text field is taking input; tap one first");
  }
  headless::Type(call.host, call.Text(0));
  return nullptr;
}

Json Key(const Call& call) {
  headless::PressKey(call.host, call.Text(0));
  return nullptr;
}

Json Monkey(const Call& call) { return MonkeyAround(call.host, call.Number(0), call.Text(1)); }

}  // namespace

std::vector<Command> InputCommands() {
  return {
      {"tap", "PATH", "taps there, and says whether that object was tappable", Tap},
      {"drag", "PATH DX DY", "drags from there (y is up) and stops before letting go", Move<headless::Drag>},
      {"flick", "PATH DX DY", "the same, but lets go while moving", Move<headless::Flick>},
      {"wheel", "PATH NOTCHES", "turns the mouse wheel there; negative scrolls down", Wheel},
      {"type", "TEXT", "types into the field that has the keyboard", Type},
      {"key", "NAME", "presses a key: escape, return, backspace, shift+return, ctrl+a", Key},
      {"monkey", "SECONDS [NAME]",
       "taps, drags, types and plays at random, if named only under that object; says how often it has tapped what",
       Monkey},
  };
}

}  // namespace zembrel::drive
