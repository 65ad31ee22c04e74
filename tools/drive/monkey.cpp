#include "drive/monkey.h"

#include "drive/board_commands.h"
#include "engine/async/scheduler.h"
#include "engine/canvas/keyboard.h"
#include "engine/core/random.h"
#include "engine/render/viewport.h"
#include "headless/gestures.h"
#include "headless/screen.h"

namespace zembrel::drive {
namespace {

using headless::HeadlessHost;

constexpr std::array kTexts = {"a", "Monkey 7", "Night", "demoPlayer009", "猫😀", "مرحبا", "<b>/.#$", "  "};
constexpr std::array kKeys = {"return", "return", "escape", "backspace", "ctrl+a", "shift+return"};

constexpr float kTypingChance = 0.7f;
constexpr float kKeyChance = 0.4f;
constexpr float kMoveChance = 0.4f;
constexpr float kBadMoveChance = 0.5f;
constexpr float kBlindChance = 0.08f;
constexpr float kTapChance = 0.8f;
constexpr float kMostNotches = 10;
constexpr int kLongestPauseFrames = HeadlessHost::kFramesPerSecond / 2;

struct Memory {
  MonkeyTaps taps;
};

std::string KindOf(const Object& control) {
  std::string path = control.Path();
  // The menu bar's tabs are named 0 to 3, and are as different as any two buttons.
  if (control.Name().size() > 1) std::erase_if(path, [](char letter) { return letter >= '0' && letter <= '9'; });
  return path;
}

class Monkey {
 public:
  Monkey(HeadlessHost& host, std::string within) : host(host), within(std::move(within)) {}

  void Act() {
    if (!within.empty() && Roots().empty()) return host.Frames(kLongestPauseFrames);
    if (Shared<Keyboard>().WantsText() && Chance(kTypingChance)) {
      UseKeyboard();
    } else if (IsBoardReady() && Chance(kMoveChance)) {
      PlayOneMove(host, Chance(kBadMoveChance));
    } else {
      UsePointer();
    }
    host.Frames(random.Range(0, kLongestPauseFrames));
  }

 private:
  bool Chance(float chance) { return random.Value() < chance; }
  Vec2 AnyPoint() {
    const Vec2 screen = ScreenSize();
    return {random.Range(0.f, screen.x), random.Range(0.f, screen.y)};
  }

  void UseKeyboard() {
    if (Chance(kKeyChance)) return headless::PressKey(host, random.Pick(kKeys));
    headless::Type(host, random.Pick(kTexts));
  }

  // The objects under which it may act; all of the screen when it is not held to a subtree.
  std::vector<Ref<Object>> Roots() const {
    std::vector<Ref<Object>> roots;
    for (const headless::Sighting& sighting : headless::Matches(within)) roots.push_back(sighting.object);
    return roots;
  }

  bool IsWithin(const Object& object, const std::vector<Ref<Object>>& roots) const {
    return within.empty() || std::ranges::any_of(roots, [&](const Ref<Object>& root) {
             return root && (&object == root.Get() || object.IsInside(*root));
           });
  }

  void UsePointer() {
    const headless::Sighting control = Chance(kBlindChance) ? headless::Sighting() : PickControl();
    const Vec2 point = control.object ? headless::TapPoint(*control.object) : AnyPoint();
    if (Chance(kTapChance)) {
      if (control.object) ++taps[KindOf(*control.object)];
      return headless::Tap(host, point);
    }
    switch (random.Range(0, 3)) {
      case 0: return headless::Drag(host, point, AnyPoint());
      case 1: return headless::Flick(host, point, AnyPoint());
      default: return headless::TurnWheel(host, point, random.Range(-kMostNotches, kMostNotches));
    }
  }

  // Each kind draws a lot that shrinks with its taps, and the largest wins. Empty if nothing can be tapped.
  headless::Sighting PickControl() {
    std::map<std::string, std::vector<headless::Sighting>> byKind;
    const std::vector<Ref<Object>> roots = within.empty() ? std::vector<Ref<Object>>() : Roots();
    for (const headless::Sighting& sighting : headless::VisibleObjects()) {
      if (headless::IsTappable(*sighting.object) && IsWithin(*sighting.object, roots))
        byKind[KindOf(*sighting.object)].push_back(sighting);
    }
    headless::Sighting winner;
    float largestLot = -1;
    for (const auto& [kind, controls] : byKind) {
      const float lot = random.Value() / static_cast<float>(1 + taps[kind]);
      if (lot <= largestLot) continue;
      largestLot = lot;
      winner = random.Pick(controls);
    }
    return winner;
  }

  HeadlessHost& host;
  std::string within;
  MonkeyTaps& taps = Shared<Memory>().taps;
  Random random = PlayersRandom();
};

}  // namespace

Random PlayersRandom() {
  return Random(Shared<LaunchOptions>().seed.value_or(0) ^ static_cast<std::int64_t>(Time::Frame()));
}

const MonkeyTaps& MonkeyAround(HeadlessHost& host, double seconds, const std::string& within) {
  Monkey monkey(host, within);
  for (const double end = Time::UnscaledSeconds() + seconds; Time::UnscaledSeconds() < end;) monkey.Act();
  return Shared<Memory>().taps;
}

}  // namespace zembrel::drive
