/*
 * Builds the city scene and checks that its walker plays its walk, covers ground at the expected
 * speed and keeps its depth tied to its height.
 */
#include "engine/async/observable.h"
#include "engine/sprites/skeleton_animation.h"
#include "launch/demos/city.h"
#include "support/engine/engine_test.h"

namespace zembrel::launch {
namespace {

using CityScene = test::EngineTest;

TEST_F(CityScene, AWalkerWalksItsLanesAmongTheTownsSprites) {
  Build(R"(<scene-city name="City"/>)");
  Frames();
  const Ref<Object> walker = Find("Walker");
  ASSERT_TRUE(walker);
  EXPECT_EQ(walker->Get<SkeletonAnimation>()->Player().CurrentAnimation(0), "walk");
  EXPECT_GT(Shared<WorldSprites>().Count(), 20);
  const Vec3 start = walker->LocalPosition();
  Wait(2);
  const Vec3 later = walker->LocalPosition();
  // The distance is a straight line, so 2 seconds at 1.5 gives 3 only if the walker turns no
  // corner meanwhile.
  EXPECT_NEAR(glm::distance(Vec2(start), Vec2(later)), 3, 0.1f) << "1.5 units a second along the first lane";
  EXPECT_NEAR(later.z, later.y * 0.01f, 1e-5f) << "higher on the map is farther away";
}

}  // namespace
}  // namespace zembrel::launch
