#pragma once

#include <cstdint>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene/world.h"
#include "headless/gestures.h"
#include "headless/headless_host.h"
#include "headless/log_recorder.h"
#include "headless/screen.h"
#include "os/temp_folder.h"
#include "support/scoped_environment.h"

namespace zembrel::test {

// A running, empty world with the real assets and host services, on a virtual clock that starts on Monday 2026-03-02
// at 09:00 in the time zone UTC, with a fresh data folder and seed 1. Set the calendar through `Shared<VirtualClock>()`
// and the language, network and clipboard through `Shared<VirtualDesktop>()`.
//
// The test fails if anything is logged as `Unhandled` (a task or hook that ended in an error; a missing sprite, sound
// or text) that it does not claim with `TakeLog`.
class EngineTest : public testing::Test {
 public:
  void Frames(int count = 1) { host->Frames(count); }
  void Wait(double seconds) { host->Wait(seconds); }
  // Runs frames until the condition holds. Throws, which fails the test, if it does not within that many seconds.
  void RunUntil(const std::function<bool()>& condition, double seconds = headless::HeadlessHost::kPatience);
  // Runs frames until the task ends, and gives its value or throws its error.
  template <class T>
  T Await(const Task<T>& task) {
    RunUntil([&] { return task.IsDone(); });
    return task.Result();
  }

  // Instantiates a template given as text.
  Ref<Object> Build(const std::string& xml, Ref<Object> parent = {});

  // The screen and the player's hands; paths are described in headless/screen.h, and more is in headless/gestures.h.
  // Waits for the object to become tappable, and fails the test if it does not.
  void Tap(const std::string& path);
  // Taps there at once, whether or not anything can respond.
  void TryTap(const std::string& path);
  void Drag(const std::string& path, Vec2 by);
  void Type(const std::string& text) { headless::Type(*host, text); }
  // Taps the field, and types in place of what it holds.
  void Retype(const std::string& field, const std::string& text);
  void PressKey(const std::string& name) { headless::PressKey(*host, name); }
  Ref<Object> Find(const std::string& path) const { return headless::FindOnScreen(path); }
  bool IsVisible(const std::string& path) const;
  // The texts that the object and its descendants show, joined by " ".
  std::string TextOf(const std::string& path) const;

  // Quits as a player would and starts a new, empty world with the same data folder, options, desktop and calendar.
  void RestartWorld(const std::function<void()>& whileClosed = {});

  // What has been logged at that level, or played, since the last time of asking.
  std::vector<std::string> TakeLog(LogLevel level) { return log.Take(level); }
  std::vector<std::string> TakeSounds() { return std::exchange(sounds, {}); }

  headless::HeadlessHost& GetHost() { return *host; }
  const std::filesystem::path& DataPath() const { return dataFolder.Path(); }

 protected:
  EngineTest();
  ~EngineTest() override;

 private:
  void StartWorld(const LaunchOptions& options, TimePoint now, VirtualDesktop desktop);

  ScopedEnvironment timeZone{"TZ", "UTC"};
  os::TempFolder dataFolder;
  headless::LogRecorder log;
  std::vector<std::string> sounds;
  Subscription soundWatch;
  int builtTemplates = 0;
  std::optional<headless::HeadlessHost> host;
};

// Whether the shared generator's next four draws are four in a row of a generator seeded with `seed`, among its first
// `within` draws. It takes those four draws.
bool DrawsFollowSeed(std::int64_t seed, int within);

}  // namespace zembrel::test
