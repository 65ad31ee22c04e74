/*
 * Checks how cameras are ordered and chosen, and how points travel between world, screen and
 * viewport. The order test changes one set of cameras step by step, so each expectation rests on
 * the steps before it. The conversion test sends a known point out through one camera at a time
 * and back again by several routes.
 */
#include "engine/view/camera.h"

#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using CameraTest = test::EngineTest;

// The tolerance grows with the wanted value: 0.001 near the origin, but about 2 pixels for the
// screen point (540, 1920), whose length is about 1994.
void ExpectNear(Vec3 seen, Vec3 wanted, const std::string& what) {
  EXPECT_LT(glm::distance(seen, wanted), 1e-3f * std::max(1.0f, glm::length(wanted)))
      << what << ": " << seen.x << " " << seen.y << " " << seen.z;
}

TEST_F(CameraTest, TheMainCameraIsTheTaggedOneThatComesFirstInCameraOrder) {
  const Ref<Object> tagged = Build(R"(<Camera name="Tagged" tag="MainCamera" depth="1"/>)");
  Build(R"(<Camera name="Later" depth="-1"/>)");
  EXPECT_EQ(Camera::Main()->GetObject().Name(), "Tagged");

  // Neither new camera gives a depth, so both sort between -1 and 1, and the tie keeps the order
  // in which they were built.
  const Ref<Object> front = Build(R"(<Camera name="Front" tag="MainCamera"/>)");
  Build(R"(<Camera name="Twin"/>)");
  std::vector<std::string> order;
  for (const Camera* camera : Camera::InOrder()) order.push_back(camera->GetObject().Name());
  EXPECT_THAT(order, testing::ElementsAre("Later", "Front", "Twin", "Tagged"));
  EXPECT_EQ(Camera::Main()->GetObject().Name(), "Front");

  front->SetActive(false);
  EXPECT_EQ(Camera::Main()->GetObject().Name(), "Tagged");
  tagged->Get<Camera>()->SetDepth(-2);
  EXPECT_EQ(Camera::InOrder().front()->GetObject().Name(), "Tagged");
  tagged->Destroy();
  EXPECT_FALSE(Camera::Main());
  EXPECT_EQ(Camera::InOrder().size(), 2u);
}

// Each camera looks at the point `target`, `distance` before it; the point must come back from every conversion.
TEST_F(CameraTest, ScreenViewportAndWorldPointsConvertBothWaysThroughTheCameraNamed) {
  struct Case {
    const char* camera;
    Vec3 target;
    Vec2 targetOnScreen;
  };
  // The expected pixels follow from the 1080 by 1920 screen. With a field of view of 90 degrees, a
  // point 10 ahead and 10 up lies on the top edge, as tan 45° is 1; in the right-half viewport the
  // centre moves to 540 + 270 = 810.
  const Case cases[] = {
      {R"(<Camera/>)", {78 / 78.0f, 0, 0}, {540 + 78, 960}},
      {R"(<Camera pos="2 0" z="-10" orthographicSize="6"/>)", {2, 6, 5}, {540, 1920}},
      {R"(<Camera z="-10" orthographic="false" fieldOfView="90"/>)", {0, 10, 0}, {540, 1920}},
      {R"(<Camera z="-10" orthographic="false" fieldOfView="90" viewport="0.5 0 0.5 1"/>)", {0, -10, 0}, {810, 0}},
      {R"(<Camera orthographic="false" rotation="90 0 0" pos="0 20" fieldOfView="60"/>)", {0, 0, 0}, {540, 960}},
  };
  for (const auto& [xml, target, targetOnScreen] : cases) {
    const Ref<Camera> camera = Build(xml)->Get<Camera>();
    const Vec3 onScreen = camera->WorldToScreenPoint(target);
    ExpectNear(Vec3(Vec2(onScreen), 0), Vec3(targetOnScreen, 0), xml);
    ExpectNear(camera->ScreenToWorldPoint(onScreen), target, xml);
    const Vec3 inViewport = camera->WorldToViewportPoint(target);
    ExpectNear(Vec3(camera->ViewportToScreenPoint(Vec2(inViewport)), 0), Vec3(Vec2(onScreen), 0), xml);
    ExpectNear(Vec3(camera->ScreenToViewportPoint(Vec2(onScreen)), 0), Vec3(Vec2(inViewport), 0), xml);
    ExpectNear(camera->ViewportToWorldPoint(inViewport), target, xml);

    // With a unit direction, the dot product is how far along the ray its nearest point to the
    // target lies; that point must be the target itself.
    const Ray ray = camera->ScreenPointToRay(Vec2(onScreen));
    ExpectNear(ray.At(glm::dot(target - ray.origin, ray.direction)), target, xml);
    camera->GetObject().Destroy();
  }
}

}  // namespace
}  // namespace zembrel
