#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "engine/async/scheduler.h"
#include "engine/canvas/keyboard.h"
#include "engine/core/random.h"
#include "engine/render/viewport.h"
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

Vec2 AnyPoint(Random& random) { return {random.Range(0.f, kScreenWidth), random.Range(0.f, kScreenHeight)}; }

// Mostly on something that responds: blind taps would rarely get past the first screen.
Vec2 InterestingPoint(Random& random) {
  std::vector<headless::Sighting> targets = headless::VisibleObjects();
  std::erase_if(targets, [](const headless::Sighting& target) { return !headless::IsTappable(*target.object); });
  const bool blind = targets.empty() || random.Range(0, 5) == 0;
  return blind ? AnyPoint(random) : headless::TapPoint(*random.Pick(targets).object);
}

void MonkeyAround(headless::HeadlessHost& host, Random& random) {
  constexpr std::array kTexts = {"a", "Monkey 7", "猫😀", "مرحبا", "<b>/.#$", "  "};
  const Vec2 point = InterestingPoint(random);
  const int roll = random.Range(0, 10);
  if (Shared<Keyboard>().WantsText() && roll < 5) {
    headless::Type(host, random.Pick(kTexts));
  } else if (roll < 7) {
    headless::Tap(host, point);
  } else if (roll < 9) {
    headless::Drag(host, point, AnyPoint(random));
  } else {
    headless::Flick(host, point, AnyPoint(random));
  }
  // Often too short for a transition to end, which is where the faults are.
  host.Frames(random.Range(0, headless::HeadlessHost::kFramesPerSecond / 2));
}

Json Monkey(const Call& call) {
  // A generator of its own, so that the game's draws do not depend on it.
  Random random(Shared<LaunchOptions>().seed.value_or(0) ^ Time::Frame());
  int gestures = 0;
  for (const double end = Time::UnscaledSeconds() + call.Number(0); Time::UnscaledSeconds() < end; ++gestures) {
    MonkeyAround(call.host, random);
  }
  return gestures;
}

}  // namespace

std::vector<Command> InputCommands() {
  return {
      {"tap", "PATH", "taps there, and says whether that object was tappable", Tap},
      {"drag", "PATH DX DY", "drags from there (y is up) and stops before letting go", Move<headless::Drag>},
      {"flick", "PATH DX DY", "the same, but lets go while moving", Move<headless::Flick>},
      {"wheel", "PATH NOTCHES", "turns the mouse wheel there; negative scrolls down", Wheel},
      {"type", "TEXT", "types into the field that has the keyboard", Type},
      {"key", "NAME", "presses a key: escape, return, backspace, shift+return, ctrl+a", Key},
      {"monkey", "SECONDS", "taps, drags and types at random, and says how often", Monkey},
  };
}

}  // namespace zembrel::drive
