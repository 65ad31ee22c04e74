/*
 * Checks rays and sphere sweeps against a row of three boxes: which collider they meet, at what
 * distance, in what order and under which layer mask. The tests run no frames between changing the
 * scene and querying it, so the queries themselves must take up new poses and removals.
 */
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;

class Queries : public WorldTest {
 protected:
  Queries() {
    // A row of things along x on three layers, the second a body whose collider is on its first child.
    Box("Near", {0, 0, 0}, 1, 0);
    const Ref<Object> item = Object::Create("Item");
    item->SetWorldPosition({3, 0, 0});
    item->SetLayer(1);
    item->Add<RigidBody>()->SetUseGravity(false);
    const Ref<Object> model = Box("Model", {0, 0, 0}, 1, 1, item);
    // Doubles the box of size 1, so it spans x = 2 to 4 around the item.
    model->SetLocalScale(2);
    Box("Far", {6, 0, 0}, 1, 2);
  }

  static Ref<Object> Box(const char* name, Vec3 position, float size, int layer, Ref<Object> parent = {}) {
    const Ref<Object> box = Object::Create(name, parent);
    box->SetLocalPosition(position);
    box->SetLayer(layer);
    box->Add<BoxCollider>()->SetSize(Vec3(size));
    return box;
  }

  static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> names;
    for (const RaycastHit& hit : hits) names.push_back(hit.object->Name());
    return names;
  }

  PhysicsWorld& physics = Shared<PhysicsWorld>();
  // The direction has length 1, so a hit at x lies at distance x + 5.
  const Ray alongX{{-5, 0, 0}, {1, 0, 0}};
};

TEST_F(Queries, ARayFindsTheNearestColliderOnTheLayersOfItsMask) {
  struct Case {
    int mask;
    float maxDistance;
    const char* expected;
    float distance;
  };
  // Near's face is at x = -0.5, hence 4.5; Model's at 2, hence 7; Far's at 5.5, hence 10.5. The
  // last case stops at 6.9, just short of Model, and its mask leaves out Near.
  for (const Case& c : {Case{kAllLayers, kUnlimited, "Near", 4.5f}, Case{0b110, kUnlimited, "Model", 7},
                        Case{0b100, kUnlimited, "Far", 10.5f}, Case{0b110, 6.9f, nullptr, 0}}) {
    const auto hit = physics.Raycast(alongX, c.maxDistance, c.mask);
    if (!c.expected) {
      EXPECT_FALSE(hit) << c.mask;
      continue;
    }
    ASSERT_TRUE(hit) << c.mask;
    EXPECT_EQ(hit->object->Name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    EXPECT_NEAR(hit->point.x, -5 + c.distance, 1e-4f);
    EXPECT_NEAR(hit->normal.x, -1, 1e-4f);
  }
  // The hit's object is the one with the collider, Model, while its body belongs to the parent,
  // Item.
  EXPECT_EQ(physics.Raycast(alongX, kUnlimited, 0b010)->body->GetObject().Name(), "Item");
  EXPECT_FALSE(physics.Raycast(alongX)->body);
}

TEST_F(Queries, AllHitsComeNearestFirst) {
  EXPECT_THAT(Names(physics.RaycastAll(alongX)), ElementsAre("Near", "Model", "Far"));
  // From x = 10 leftwards, Far is 3.5 away and Model 6; Near, at 9.5, is beyond the limit of 8.
  EXPECT_THAT(Names(physics.RaycastAll({{10, 0, 0}, {-1, 0, 0}}, 8)), ElementsAre("Far", "Model"));
}

TEST_F(Queries, ASphereSweepMeetsWhatARayWouldMiss) {
  // The ray runs 0.3 above Near's top at 0.5: too high for a ray, but within reach of a sphere of
  // radius 0.4.
  const Ray above{{-5, 0.8f, 0}, {1, 0, 0}};
  EXPECT_FALSE(physics.Raycast(above, kUnlimited, 0b001));
  const auto hit = physics.SphereCast(above, 0.4f, kUnlimited, 0b001);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->Name(), "Near");
  // It first touches the box's upper edge, 0.3 below its centre.
  EXPECT_NEAR(hit->distance, 4.5f - std::sqrt(0.4f * 0.4f - 0.3f * 0.3f), 0.05f);
  EXPECT_EQ(physics.SphereCast(above, 0.4f, kUnlimited, 0b010)->object->Name(), "Model");
}

TEST_F(Queries, SeeWhatGameCodeHasJustMovedOrDestroyed) {
  world->Root().Find("Near")->SetWorldPosition({0, 5, 0});
  EXPECT_EQ(physics.Raycast(alongX)->object->Name(), "Model");
  world->Root().Find("Item")->SetWorldPosition({3, 5, 0});
  EXPECT_EQ(physics.Raycast(alongX)->object->Name(), "Far") << "a body, moved";
  // Near is at this height too, but ends at x = 0.5, behind the ray's start.
  EXPECT_EQ(physics.Raycast({{1, 5, 0}, {1, 0, 0}})->object->Name(), "Model") << "where it is now";
  world->Root().Find("Near")->SetWorldPosition({0, 0, 0});
  EXPECT_EQ(physics.Raycast(alongX)->object->Name(), "Near");
  world->Root().Find("Item")->SetWorldPosition({3, 0, 0});
  // Destroying the item takes its child Model along, and the next query must no longer find that
  // collider.
  world->Root().Find("Item")->Destroy();
  EXPECT_THAT(Names(physics.RaycastAll(alongX)), ElementsAre("Near", "Far"));
}

}  // namespace
}  // namespace zembrel
