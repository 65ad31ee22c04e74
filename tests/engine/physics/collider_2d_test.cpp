/*
 * Asks the 2D colliders which outlines lie under a point, a circle or a ray, and whether two of
 * them overlap. The tests place boxes and a concave cup on moved, turned, scaled and mirrored
 * objects, run a query, and compare the names or references that come back, mostly in order. No
 * test here advances the world between changing an object and asking, so each query has to see the
 * change at once. The expected numbers follow from taking a point back into the outline's own
 * space.
 */
#include "engine/physics/collider_2d.h"

#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Colliders2D : public WorldTest {
 protected:
  // Keeps the order of the query, so that a test can check the order as well as the set.
  static std::vector<std::string> Names(const std::vector<Ref<Collider2D>>& colliders) {
    std::vector<std::string> names;
    for (const Ref<Collider2D>& collider : colliders) names.push_back(collider->GetObject().Name());
    return names;
  }

  // The points are in the new object's own space, so the parent's position, turn and scale apply
  // to them too.
  static Ref<PolygonCollider2D> Polygon(const char* name, std::vector<Vec2> points, Ref<Object> parent = {}) {
    const Ref<PolygonCollider2D> polygon = Object::Create(name, parent)->Add<PolygonCollider2D>();
    polygon->SetPoints(std::move(points));
    return polygon;
  }

  static Ref<BoxCollider2D> Box(const char* name, Vec2 size, Ref<Object> parent = {}) {
    const Ref<BoxCollider2D> box = Object::Create(name, parent)->Add<BoxCollider2D>();
    box->SetSize(size);
    return box;
  }
};

// A U open to the top: its notch is outside it.
const std::vector<Vec2> kCup = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

TEST_F(Colliders2D, EveryOutlineUnderAPointIsFoundWhereverItsObjectIsTurnedOrMirrored) {
  const Ref<Object> map = Object::Create("Map");
  // With the scale below, a local x becomes 100 + 2 * x in the world. The z of 5 must not matter
  // to queries by a 2D point.
  map->SetLocalPosition(Vec3(100, 0, 5));
  map->SetLocalScale(2);
  const Ref<PolygonCollider2D> cup = Polygon("Cup", kCup, map);
  const Ref<PolygonCollider2D> mirrored = Polygon("Mirrored", kCup, map);
  mirrored->GetObject().SetLocalScale(Vec3(-1, 1, 1));
  const Ref<BoxCollider2D> turned = Box("Turned", {2, 2}, map);
  turned->GetObject().SetLocalPosition(Vec3(10, 0, 0));
  turned->GetObject().SetLocalRotation(45);
  // The offset turns with the object: (1, 0) at 45 degrees is (0.707, 0.707), doubled by the map
  // to 1.414, so the centre lands at (121.41, 1.41).
  turned->SetOffset({1, 0});

  struct Case {
    Vec2 point;
    std::vector<std::string> found;
  };
  // The notch point (103, 4) is (1.5, 2) in the cup's space, between its walls. The box's half
  // side is 2 in the world and its corners reach 2.83 straight up and sideways, so 2.49 along one
  // axis is inside, while 2.49 along both is 3.52 across a side and outside.
  for (const Case& c : {
           Case{{101, 1}, {"Cup"}},             // the cup's left wall, at twice its size
           Case{{103, 4}, {}},                  // its notch
           Case{{105, 4}, {"Cup"}},             // its right wall
           Case{{99, 1}, {"Mirrored"}},         // the mirrored cup's wall, to the left of the map's centre
           Case{{97, 4}, {}},                   // its notch
           Case{{100.5f, 7}, {}},               // above both
           Case{{121.41f, 1.41f}, {"Turned"}},  // the box's centre: offset 1 along its turned x, doubled
           Case{{121.41f, 3.9f}, {"Turned"}}, Case{{123.9f, 1.41f}, {"Turned"}},
           Case{{123.9f, 3.9f}, {}},  // beyond the corner of the turned square
       }) {
    EXPECT_EQ(Names(OverlapPointAll(c.point)), c.found) << c.point.x << " " << c.point.y;
  }
}

TEST_F(Colliders2D, TriggersAreFoundAndInactiveOnesAreNot) {
  const Ref<BoxCollider2D> plain = Box("Plain", {4, 4});
  const Ref<BoxCollider2D> trigger = Box("Trigger", {4, 4});
  trigger->SetTrigger(true);
  const Ref<BoxCollider2D> hidden = Box("Hidden", {4, 4});
  hidden->GetObject().SetActive(false);
  const Ref<BoxCollider2D> disabled = Box("Disabled", {4, 4});
  disabled->SetEnabled(false);
  const Ref<BoxCollider2D> otherLayer = Box("OtherLayer", {4, 4});
  otherLayer->GetObject().SetLayer(5);
  const Ref<BoxCollider2D> leaving = Box("Leaving", {4, 4});
  // No tick follows, so a destroyed object's collider has to be out of the queries at once.
  leaving->GetObject().Destroy();

  EXPECT_THAT(Names(OverlapPointAll({1, 1})), ElementsAre("Plain", "Trigger", "OtherLayer"));
  // The second argument is a mask with one bit for each layer. The query above, which gives none,
  // finds layer 5 too.
  EXPECT_THAT(Names(OverlapPointAll({1, 1}, 1 << 5)), ElementsAre("OtherLayer"));
  hidden->GetObject().SetActive(true);
  plain->GetObject().SetActive(false);
  // Bit 0 is the layer of objects that were given no other, so OtherLayer drops out.
  EXPECT_THAT(Names(OverlapPointAll({1, 1}, 1)), ElementsAre("Trigger", "Hidden"));
}

TEST_F(Colliders2D, GiveTheirBoundsAndPoints) {
  const Ref<PolygonCollider2D> cup = Polygon("Cup", kCup);
  // The offset centres the cup on x, from -1.5 to 1.5. A quarter turn takes (x, y) to (-y, x), so
  // with the position added it covers 7 to 10 by 18.5 to 21.5.
  cup->SetOffset({-1.5f, 0});
  cup->GetObject().SetLocalPosition(Vec3(10, 20, 0));
  cup->GetObject().SetLocalRotation(90);
  // Points gives back what was set; the offset shows only in LocalPath.
  EXPECT_EQ(cup->Points(), kCup);
  EXPECT_EQ(cup->LocalPath().front(), Vec2(-1.5f, 0));
  const Rect bounds = cup->Bounds();
  EXPECT_LT(glm::distance(bounds.min, Vec2(7, 18.5f)), 1e-4f);
  EXPECT_LT(glm::distance(bounds.size, Vec2(3, 3)), 1e-4f);

  const Ref<BoxCollider2D> box = Box("Box", {2, 4});
  box->GetObject().SetLocalScale(Vec3(-1, 0.5f, 1));
  // The mirroring scale swaps left and right, yet min stays the lower corner and the size
  // positive.
  EXPECT_EQ(box->Bounds(), (Rect{{-1, -1}, {2, 2}}));
}

TEST_F(Colliders2D, CirclesAndOutlinesOverlap) {
  const Ref<PolygonCollider2D> cup = Polygon("Cup", kCup);
  const Ref<BoxCollider2D> inNotch = Box("InNotch", {0.5f, 0.5f});
  inNotch->GetObject().SetLocalPosition(Vec3(1.5f, 2, 0));
  // The notch's walls are 0.5 from the circle's centre and its bottom is 1 away, so 0.4 misses the
  // cup and 0.6 meets it.
  EXPECT_THAT(Names(OverlapCircleAll({1.5f, 2}, 0.4f)), ElementsAre("InNotch"));
  EXPECT_THAT(Names(OverlapCircleAll({1.5f, 2}, 0.6f)), ElementsAre("Cup", "InNotch"));
  EXPECT_FALSE(Overlap(*cup, *inNotch));
  // The small box now reaches down to 0.85, below the notch's bottom at 1.
  inNotch->GetObject().SetLocalPosition(Vec3(1.5f, 1.1f, 0));
  EXPECT_TRUE(Overlap(*cup, *inNotch));
  // It covers -5 to 5 both ways, so no edges cross and only a test for containment can find the
  // overlap.
  const Ref<BoxCollider2D> around = Box("Around", {10, 10});
  EXPECT_TRUE(Overlap(*cup, *around)) << "one holding the other";
}

TEST_F(Colliders2D, ARayCrossesTheirPlanesNearestFirst) {
  // Created before the nearer box, so the order of creation would give the wrong result.
  const Ref<BoxCollider2D> back = Box("Back", {4, 4});
  back->GetObject().SetLocalPosition(Vec3(0, 0, 10));
  const Ref<BoxCollider2D> front = Box("Front", {1, 1});
  const Ref<BoxCollider2D> behindCamera = Box("BehindCamera", {4, 4});
  behindCamera->GetObject().SetLocalPosition(Vec3(0, 0, -20));

  const Ray ray{{0, 0, -10}, {0.04f, 0, 1}};
  const auto hits = IntersectRayAll2D(ray);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].collider, front);
  // The distance is a length in the world, not a multiple of the direction: the front plane is
  // 10.008 away, and the tolerance is fine enough to tell that from 10.
  EXPECT_NEAR(hits[0].distance, 10 * glm::length(ray.direction), 1e-3f);
  EXPECT_EQ(hits[1].collider, back);
  // From z = -10 to 10 the ray drifts 20 * 0.04 = 0.8 along x.
  EXPECT_LT(glm::distance(hits[1].point, Vec3(0.8f, 0, 10)), 1e-3f);
  EXPECT_THAT(IntersectRayAll2D(ray, 0), IsEmpty());
}

TEST_F(Colliders2D, ARayInThePlaneMeetsOutlinesNearestFirst) {
  const Ref<PolygonCollider2D> cup = Polygon("Cup", kCup);
  const Ref<BoxCollider2D> post = Box("Post", {1, 1});
  post->GetObject().SetLocalPosition(Vec3(6, 0.5f, 0));
  struct Case {
    Vec2 origin;
    Vec2 direction;
    float reach;
    std::vector<std::string> met;
    float first;
  };
  // The cup begins 2 from the first origin and the post 7.5. With direction (2, 0) and reach 4 the
  // post must be missed; a reach multiplied by the direction's length would be 8 and meet it.
  for (const Case& c : {
           Case{{-2, 0.5f}, {1, 0}, kUnlimited, {"Cup", "Post"}, 2},
           Case{{-2, 0.5f}, {2, 0}, 4, {"Cup"}, 2},             // the direction's length does not matter
           Case{{1.5f, 2}, {0, 1}, kUnlimited, {}, 0},          // out of the notch
           Case{{1.5f, 2}, {1, 0}, kUnlimited, {"Cup"}, 0.5f},  // from the notch into the wall
           Case{{0.5f, 0.5f}, {0, 0}, kUnlimited, {"Cup"}, 0},  // a point
       }) {
    const auto hits = RaycastAll2D(c.origin, c.direction, c.reach);
    std::vector<std::string> met;
    for (const RaycastHit2D& hit : hits) met.push_back(hit.collider->GetObject().Name());
    EXPECT_EQ(met, c.met) << c.origin.x << " " << c.origin.y;
    // Where nothing is met there is no distance to compare, and first is unused.
    if (!hits.empty()) EXPECT_NEAR(hits[0].distance, c.first, 1e-4f);
  }
}

}  // namespace
}  // namespace zembrel
