#include "engine/sprites/world_particles.h"

#include "engine/async/scheduler.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using WorldParticlesTest = test::EngineTest;

std::vector<PassItem> WorldItems() {
  std::vector<PassItem> items;
  Shared<WorldSprites>().Produce(nullptr, View(), items);
  return items;
}

Vec2 FirstCorner(const WorldParticles& sparks) {
  return const_cast<WorldParticles&>(sparks).GetMesh().front().corners[0].position;
}

// A burst where an item is matched on the map: the world camera draws it while it lives, game time moves it, a time
// scale of 0 holds it, and when it has run out it takes its object with it and is drawn no more.
TEST_F(WorldParticlesTest, ABurstMovesInGameTimeAndGoesWithItsObjectWhenDone) {
  const Ref<Object> burst = Build(R"(<Object name="Burst" pos="2 1">
    <WorldParticles burst="12" duration="0.1" lifetime="0.5" speed="150 150" startSize="20" whenDone="destroy" sortingLayer="UI"
                    sortingOrder="7"/>
  </Object>)");
  const Ref<WorldParticles> sparks = burst->Get<WorldParticles>();
  Frames(2);
  std::vector<PassItem> items = WorldItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].owner, sparks.Get());
  EXPECT_EQ(items[0].quads.size(), 12u);
  EXPECT_EQ(items[0].key.layer, SortingLayer::UI);
  EXPECT_EQ(items[0].key.order, 7);
  // Canvas units in the quads, world units in the frame: the burst is centred on its object, a few units across.
  EXPECT_NEAR(items[0].transform[3].x, 2, 1e-5f);
  EXPECT_NEAR(items[0].transform[0].x, 1 / kUnitsPerWorldUnit, 1e-6f);

  Time::SetScale(0);
  const Vec2 held = FirstCorner(*sparks);
  Frames(10);
  EXPECT_EQ(FirstCorner(*sparks), held);
  Time::SetScale(1);
  Frames(3);
  EXPECT_NE(FirstCorner(*sparks), held);

  Wait(0.6);
  EXPECT_FALSE(burst);
  EXPECT_TRUE(WorldItems().empty());
  EXPECT_TRUE(Shared<Frame>().Passes()[0].items.empty());
}

// Particles left behind in the world stay where they were born when the emitter moves on; the others go with it.
TEST_F(WorldParticlesTest, ParticlesInTheWorldStayBehindWhenTheEmitterMoves) {
  const Ref<Object> trails = Build(R"(<Object>
    <Object name="Behind"><WorldParticles burst="1" lifetime="5" worldSpace="true"/></Object>
    <Object name="Along"><WorldParticles burst="1" lifetime="5"/></Object>
  </Object>)");
  Frames(1);
  for (const char* name : {"Behind", "Along"}) {
    const Ref<WorldParticles> sparks = trails->Find(name)->Get<WorldParticles>();
    const Vec3 before = sparks->ToWorld(FirstCorner(*sparks));
    sparks->GetObject().SetLocalPosition({3, 0, 0});
    Frames(1);
    const Vec3 after = sparks->ToWorld(FirstCorner(*sparks));
    EXPECT_NEAR(after.x - before.x, std::string_view(name) == "Behind" ? 0 : 3, 0.01f) << name;
  }
}

}  // namespace
}  // namespace zembrel
