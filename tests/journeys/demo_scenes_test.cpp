#include "engine/host/launch_options.h"
#include "engine/view/camera.h"
#include "minigames/pavlune/skeletal_hit_areas.h"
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

using SkeletalScene = test::JourneyTest;

// The city's load check, from its bundle: the buttons are those its methods offer an inspector.
TEST_F(SkeletalScene, GenerateFillsTheMapWithSkeletonsAndTellsTheTimeAndClearEmptiesIt) {
  Shared<LaunchOptions>().scene = "skeletal";
  Start();
  RunUntil([&] { return IsVisible("Buttons/Generate"); });
  EXPECT_TRUE(IsVisible("Buttons/Clear"));
  Tap("Generate");
  Frames();
  EXPECT_THAT(TextOf("Report"), testing::MatchesRegex("300 skeletons: [0-9.]+ ms"));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("300 copies in")));
  const Ref<pavlune::SkeletalSceneTest> check = World::Current().FindComponent<pavlune::SkeletalSceneTest>();
  ASSERT_TRUE(check);
  EXPECT_EQ(check->Copies().size(), 300u);
  EXPECT_TRUE(check->Copies().front()->IsActiveInHierarchy());
  Tap("Clear");
  Frames();
  EXPECT_TRUE(check->Copies().empty());
  EXPECT_EQ(TextOf("Report"), "");
}

}  // namespace
}  // namespace zembrel
