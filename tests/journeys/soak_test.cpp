#include <cstdlib>

#include "engine/core/random.h"
#include "engine/host/launch_options.h"
#include "support/journey/journey_test.h"

namespace zembrel {
namespace {

// A longer soak: ZEMBREL_SOAK_SEEDS=20 ZEMBREL_SOAK_MINUTES=30 build/dev/bin/journeys_tests --gtest_filter='*Soak*'
int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : fallback;
}

class Soak : public test::JourneyTest, public testing::WithParamInterface<int> {};

// The fixture fails it on any unhandled error, and the sanitizers on anything that dangles or leaks.
TEST_P(Soak, RandomTapsAndACutLinkNeverBarTheWayBackToAGame) {
  Shared<Random>().Seed(GetParam());
  Shared<LaunchOptions>().seed = GetParam();
  Shared<LaunchOptions>().demo = true;
  StartAtHome();
  const double end = Time::UnscaledSeconds() + 60.0 * Setting("ZEMBREL_SOAK_MINUTES", 1);
  for (int round = GetParam(); Time::UnscaledSeconds() < end; ++round) {
    if (round % 3 == 0) Drive("net down");
    Drive("monkey 30");
    Drive("net up");
    Drive("monkey 10");
    ASSERT_NO_THROW(Drive("autoplay 4")) << "what can be tapped: " << Drive("buttons");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::Range(1, 1 + Setting("ZEMBREL_SOAK_SEEDS", 3)));

}  // namespace
}  // namespace zembrel
