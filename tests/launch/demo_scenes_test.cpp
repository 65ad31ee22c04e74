#include <sanitizer/allocator_interface.h>

#include "engine/async/scheduler.h"
#include "engine/async/subscription.h"
#include "engine/async/task.h"
#include "engine/async/tween.h"
#include "engine/mesh/lighting.h"
#include "engine/mesh/mesh_scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/templates.h"
#include "engine/sprites/world_sprite.h"
#include "engine/view/pass.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

constexpr int kVisits = 20;
// What the allocator itself may round differently from one visit to the next.
constexpr size_t kByteSlack = 256 << 10;

struct Counts {
  int objects = World::Current().ObjectCount();
  int tasks = LiveTaskCount();
  int listeners = CallbackList::LiveCount();
  int tweens = ActiveTweenCount();
  int meshSources = RunningMeshSources();
  int sprites = Shared<WorldSprites>().Count();
  Ambient ambient = Shared<RenderSettings>().GetAmbient();

  bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* out) {
  *out << fmt::format("{} objects, {} tasks, {} listeners, {} tweens, {} mesh sources, {} world sprites", c.objects,
                      c.tasks, c.listeners, c.tweens, c.meshSources, c.sprites);
}

class DemoScenes : public test::EngineTest, public testing::WithParamInterface<const char*> {
 protected:
  // Enters the scene, lets it run and draws it, then leaves and draws what is left.
  void Visit() {
    const Ref<Object> scene = Instantiate(fmt::format("scene-{}", GetParam()));
    Wait(2);
    renderer.Capture(BuildFrame(), 270, 480);
    scene->Destroy();
    Frames(2);
    renderer.Capture(BuildFrame(), 270, 480);
  }

  OffscreenContext context;
  Renderer renderer;
};

TEST_P(DemoScenes, EnteringAndLeavingTwentyTimesLeavesWhatTheFirstVisitLeft) {
  const Counts before;
  Visit();
  const Counts first;
  const int buffers = renderer.BufferedMeshes();
  const size_t bytes = __sanitizer_get_current_allocated_bytes();
  EXPECT_EQ(first.meshSources, 0);
  EXPECT_EQ(first.sprites, 0);
  EXPECT_EQ(first.ambient, before.ambient);
  for (int visit = 1; visit < kVisits; ++visit) Visit();
  EXPECT_EQ(Counts(), first);
  EXPECT_LE(renderer.BufferedMeshes(), buffers);
  EXPECT_LE(__sanitizer_get_current_allocated_bytes(), bytes + kByteSlack);
}

INSTANTIATE_TEST_SUITE_P(Scenes, DemoScenes, testing::Values("pile", "tower", "city"));

using TowerScene = test::EngineTest;

// The ball is a body on the physics: it lands twice on every floor and falls through the gap to the next, never
// through a sector, however fast it comes down.
TEST_F(TowerScene, TheBallLandsTwiceOnEachFloorAndFallsThroughItsGapToTheNext) {
  const Ref<Object> scene = Instantiate("scene-tower");
  const Ref<RigidBody> ball = scene->Find("Ball")->Get<RigidBody>();
  // A landing where two sectors meet touches both in one step.
  std::vector<std::string> landings;
  double lastLanding = -1;
  const Subscription heard = ball->onContactBegin.Subscribe([&](const Contact& contact) {
    if (Time::Seconds() == std::exchange(lastLanding, Time::Seconds())) return;
    landings.push_back(contact.other && contact.other->Parent() ? contact.other->Parent()->Name() : "?");
  });
  Wait(9);
  ASSERT_GE(landings.size(), 8u) << fmt::format("{}", fmt::join(landings, " "));
  for (size_t i = 0; i < landings.size(); ++i) EXPECT_EQ(landings[i], fmt::format("Floor{}", i / 2)) << i;
}

}  // namespace
}  // namespace zembrel
