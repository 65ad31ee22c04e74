#include <epoxy/gl.h>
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
#include "engine/render/shaders.h"
#include "engine/scene/templates.h"
#include "engine/sprites/world_sprite.h"
#include "engine/view/pass.h"
#include "support/engine/color_framebuffer.h"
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

// The software renderer gathers the work handed to it between two flushes into a work list of its own, and keeps
// those lists for the context's life in a pool that grows to a fixed bound: about 20 MB at the size captured here, and
// no more however much is handed over. It makes one more list whenever work is handed over while every list it has is
// still being coloured, so whether a visit adds one depends on how far its threads fall behind, never on the scene.
// The pool is filled to its bound before anything is counted, with many shares that take no time to hand over and
// long to colour, none of them waited for.
class FilledDriverPool {
  static constexpr int kWidth = 270;
  static constexpr int kHeight = 480;

 public:
  FilledDriverPool() {
    glViewport(0, 0, kWidth, kHeight);
    program = LinkProgram(
        "#version 300 es\nlayout(location = 0) in vec2 at;\n"
        "void main() { gl_Position = vec4(at, 0, 1); }",
        "#version 300 es\nprecision mediump float;\nout vec4 result;\n"
        "void main() { result = vec4(0.01); }");
    glUseProgram(program);
    // Each covers the whole picture.
    std::vector<float> corners;
    for (int layer = 0; layer < kLayersPerShare; ++layer) corners.insert(corners.end(), {-1, -1, 3, -1, -1, 3});
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    for (int share = 0; share < kShares; ++share) {
      glDrawArrays(GL_TRIANGLES, 0, kLayersPerShare * 3);
      glFlush();
    }
    glFinish();
    glDisable(GL_BLEND);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  FilledDriverPool(const FilledDriverPool&) = delete;
  FilledDriverPool& operator=(const FilledDriverPool&) = delete;
  // An idle list holds on to the picture and the program that it last used, so those are kept to the end.
  ~FilledDriverPool() {
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
  }

 private:
  static constexpr int kLayersPerShare = 50;
  // Well past the bound: a second round adds nothing.
  static constexpr int kShares = 100;

  test::ColorFramebuffer picture{kWidth, kHeight};
  unsigned program = 0;
  unsigned vertexArray = 0;
  unsigned vertexBuffer = 0;
};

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
  FilledDriverPool driverPool;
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
