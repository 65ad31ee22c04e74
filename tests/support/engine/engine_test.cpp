/*
 * Runs a headless game world for a test and drives it as a player would, through taps, keys and
 * drags on a virtual clock. The constructor starts the world, and a restart closes it and starts
 * another through the same path, so sounds are recorded in both. Gestures and queries look objects
 * up by path on the current screen, and waits advance game time frame by frame until a condition
 * holds or the time runs out.
 */
#include "support/engine/engine_test.h"

#include <algorithm>

#include "engine/audio/mixer.h"
#include "engine/core/date_time.h"
#include "engine/core/random.h"
#include "engine/core/unicode.h"
#include "engine/scene/templates.h"

namespace zembrel::test {

EngineTest::EngineTest() {
  SetLogLevel(LogLevel::Warning);
  StartWorld({.dataFolder = DataPath(), .seed = 1}, DateTime::Utc(2026, 3, 2, 9).TimePoint(), {});
}

EngineTest::~EngineTest() {
  // The world closes before the log is read, so that errors logged during its shutdown fail the
  // test too.
  host.reset();
  for (const std::string& message : TakeLog(LogLevel::Unhandled)) {
    ADD_FAILURE() << "Unhandled: " << message;
  }
}

void EngineTest::StartWorld(const LaunchOptions& options, TimePoint now, VirtualDesktop desktop) {
  host.emplace(options, now, std::move(desktop));
  soundWatch =
      Shared<Mixer>().OnStarted().Subscribe([this](const Mixer::Voice& voice) { sounds.push_back(voice.clip.Name()); });
}

void EngineTest::RestartWorld(const std::function<void()>& whileClosed) {
  // Copied by value while the old world still runs, because closing it comes before the new one is
  // started from them.
  const LaunchOptions options = Shared<LaunchOptions>();
  const VirtualDesktop desktop = Shared<VirtualDesktop>();
  const TimePoint now = Time::Now();
  host.reset();
  if (whileClosed) {
    whileClosed();
  }
  StartWorld(options, now, desktop);
}

void EngineTest::RunUntil(const std::function<bool()>& condition, double seconds) {
  if (!host->RunUntil(condition, seconds)) {
    // Not one of the game's errors, so that no test takes it for the failure that it expects.
    throw std::logic_error(fmt::format("still waiting after {} s of game time", seconds));
  }
}

Ref<Object> EngineTest::Build(const std::string& xml, Ref<Object> parent) {
  // The counter gives each template a name of its own, Test1, then Test2, so that building twice
  // in a test does not reuse one.
  const std::string name = fmt::format("Test{}", ++builtTemplates);
  Shared<Templates>().AddText(name, xml);
  return Instantiate(name, parent);
}

void EngineTest::Tap(const std::string& path) {
  const auto isReady = [&] {
    return std::ranges::any_of(headless::Matches(path),
                               [](const auto& match) { return headless::IsTappable(*match.object); });
  };
  constexpr double kLongestTransition = 10;
  if (!host->RunUntil(isReady, kLongestTransition)) {
    throw std::logic_error(Find(path)->Path() + " is covered, disabled or no button");
  }
  TryTap(path);
}

void EngineTest::TryTap(const std::string& path) { headless::Tap(*host, headless::TapPoint(*Find(path))); }

void EngineTest::Retype(const std::string& field, const std::string& text) {
  Tap(field);
  PressKey("ctrl+a");
  PressKey("backspace");
  if (!text.empty()) Type(text);
}

void EngineTest::Drag(const std::string& path, Vec2 by) {
  const Vec2 from = headless::TapPoint(*Find(path));
  headless::Drag(*host, from, from + by);
}

bool EngineTest::IsVisible(const std::string& path) const {
  const std::vector<headless::Sighting> visible = headless::VisibleObjects();
  return std::ranges::any_of(headless::Matches(path), [&](const headless::Sighting& match) {
    // Visibility is matched by full path, so one visible match is enough even if others are
    // hidden.
    return std::ranges::count(visible, match.path, &headless::Sighting::path) > 0;
  });
}

std::string EngineTest::TextOf(const std::string& path) const {
  std::vector<std::string> texts;
  Find(path)->Search(Inactive::Skip, [&](const Object& object) {
    texts.push_back(headless::OwnText(object));
    return false;
  });
  // Objects without text would otherwise add extra spaces: "A", "" and "B" give "A B".
  std::erase(texts, "");
  return Join(texts, " ");
}

bool DrawsFollowSeed(std::int64_t seed, int within) {
  std::vector<int> next;
  for (int k = 0; k < 4; ++k) next.push_back(Shared<Random>().Range(0, 1 << 30));
  Random seeded(seed);
  std::vector<int> sequence;
  for (int k = 0; k < within; ++k) sequence.push_back(seeded.Range(0, 1 << 30));
  // A run must be adjacent and in order, and lie wholly within the first draws: with `within` at 6
  // it can start at draw 1, 2 or 3, and below 4 the result is false.
  return !std::ranges::search(sequence, next).empty();
}

}  // namespace zembrel::test
