/*
 * Checks which object a screen point picks, first among 3D colliders and then among 2D ones. Each
 * test lays out colliders at known places, projects world points to the screen through a view, and
 * hands them to a picker, which casts back through that same view. The expected names therefore
 * follow from the depth and outline of the colliders alone.
 */
#include "engine/physics/physics_pickers.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/collider_2d.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

class WorldPickers : public WorldTest {
 protected:
  static Ref<Object> Box(const char* name, Vec3 position, Vec3 size = Vec3(1)) {
    const Ref<Object> box = Object::Create(name);
    box->SetWorldPosition(position);
    box->Add<BoxCollider>()->SetSize(size);
    return box;
  }

  static std::string PickedAt(IPicker& picker, const View& view, Vec2 screenPoint) {
    const auto pick = picker.PickAt(nullptr, view, screenPoint);
    return pick ? pick->object->Name() : "";
  }

  static Vec2 OnScreen(const View& view, Vec3 worldPoint) { return Vec2(view.WorldToScreen(worldPoint)); }
};

TEST_F(WorldPickers, ATapPicksTheNearestBodyThroughAPerspectiveOrAnOrthographicCamera) {
  // Looking straight down from 10 above the floor, as the pile's camera does.
  View above;
  above.orthographic = false;
  // The quarter turn about x takes the view's +z, along which it looks, to the world's -y; the
  // translation applies after it, so the camera stays at height 10.
  above.cameraToWorld = glm::rotate(glm::translate(Mat4(1), Vec3(0, 10, 0)), kPi / 2, Vec3(1, 0, 0));
  View flat;  // from the origin along z
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  Box("Centre", {0, 0.5f, 0});
  Box("Aside", {3, 0.5f, 2});
  Box("Front", {0, 0, 5});
  Box("Behind", {0, 0, 8}, Vec3(3));

  PhysicsPicker picker;
  const Vec2 middle = kScreenSize / 2.0f;
  EXPECT_EQ(PickedAt(picker, above, middle), "Centre");
  EXPECT_EQ(PickedAt(picker, above, OnScreen(above, {3, 1, 2})), "Aside");
  EXPECT_EQ(PickedAt(picker, above, OnScreen(above, {-3, 0, -2})), "Floor");
  EXPECT_EQ(PickedAt(picker, flat, middle), "Front");
  // Front reaches only 0.5 from the axis and Behind 1.5, so a ray at x = y = 1 passes the first
  // and meets the second at z = 6.5.
  EXPECT_EQ(PickedAt(picker, flat, OnScreen(flat, {1, 1, 6.5f})), "Behind");
  EXPECT_EQ(PickedAt(picker, flat, OnScreen(flat, {5, 5, 6.5f})), "");

  const auto pick = picker.PickAt(nullptr, above, middle);
  ASSERT_TRUE(pick);
  EXPECT_NEAR(pick->point.y, 1, 1e-4f);
  // The camera is 9 above the top of Centre, but the distance counts from the near plane.
  EXPECT_NEAR(pick->distance, 9 - above.nearClip, 1e-3f);
}

TEST_F(WorldPickers, ATapPicksThe2DColliderInFrontAndAChildOverItsParent) {
  const Ref<Object> map = Object::Create("Map");
  map->Add<BoxCollider2D>()->SetSize({20, 20});
  const Ref<Object> house = Object::Create("House", map);
  house->SetLocalPosition(Vec3(2, 0, 0));
  // The triangle lies in the map's own plane, so depth cannot decide between the two: the child
  // must win.
  house->Add<PolygonCollider2D>()->SetPoints({{-1, -1}, {1, -1}, {0, 1}});
  const Ref<Object> sign = Object::Create("Sign");
  sign->SetLocalPosition(Vec3(-2, 0, -1));  // nearer the camera
  // A trigger must be picked like any other collider.
  sign->Add<BoxCollider2D>()->SetTrigger(true);

  View flat;
  flat.cameraToWorld = glm::translate(Mat4(1), Vec3(0, 0, -10));
  Collider2DPicker picker;
  EXPECT_EQ(PickedAt(picker, flat, OnScreen(flat, {2, 0, 0})), "House");
  EXPECT_EQ(PickedAt(picker, flat, OnScreen(flat, {5, 5, 0})), "Map");
  EXPECT_EQ(PickedAt(picker, flat, OnScreen(flat, {-2, 0, 0})), "Sign");
  EXPECT_EQ(PickedAt(picker, View(), Vec2(View().WorldToScreen({2, 0, 0}))), "House")
      << "a map in the camera's own plane";
  EXPECT_EQ(PickedAt(picker, flat, OnScreen(flat, {30, 0, 0})), "");
}

}  // namespace
}  // namespace zembrel
