#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/world.h"

namespace zembrel {

// A bare world on the virtual clock, with no assets or host. An unhandled error that the test has not taken fails it.
class WorldTest : public testing::Test {
 protected:
  ~WorldTest() override {
    world.reset();
    EXPECT_THAT(unhandled, testing::IsEmpty());
    EXPECT_EQ(LiveTaskCount(), 0);
    EXPECT_EQ(CallbackList::LiveCount(), 0);
  }

  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      clock.Advance(1.0 / 60);
      world->Tick();
    }
  }
  std::vector<std::string> TakeUnhandled() { return std::exchange(unhandled, {}); }

  std::vector<std::string> unhandled;
  LogListener listener{[this](LogLevel level, std::string_view message) {
    if (level == LogLevel::Unhandled) unhandled.emplace_back(message);
  }};
  VirtualClock clock;
  std::optional<World> world{std::in_place, clock};
};

}  // namespace zembrel
