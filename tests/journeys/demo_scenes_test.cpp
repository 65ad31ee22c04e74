#include "engine/host/launch_options.h"
#include "engine/view/camera.h"
#include "support/journey/journey_test.h"

namespace zembrel {
namespace {

// The engine's demonstration scenes end on the game: Leave takes a new player into the first game.
class DemoScenesLeave : public test::JourneyTest, public testing::WithParamInterface<const char*> {};

TEST_P(DemoScenesLeave, ToTheGame) {
  Shared<LaunchOptions>().scene = GetParam();
  Start();
  Wait(1);
  Drive("tap Leave");
  Until("GameplayPanel");
  EXPECT_ANY_THROW(Find("Leave")) << "the scene has gone with its button";
  EXPECT_EQ(Camera::InOrder().size(), 1u) << "only the game's camera is left";
}

INSTANTIATE_TEST_SUITE_P(Scenes, DemoScenesLeave, testing::Values("pile", "tower", "city"));

}  // namespace
}  // namespace zembrel
