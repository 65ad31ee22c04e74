/*
 * Drives the pointer through simulated input and checks which object hears of it, and in what
 * order. Input calls are followed by frames, in which the events reach the components, and a
 * listener notes each one as text for the test to compare.
 */
#include "engine/canvas/pointer.h"
#include "engine/canvas/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/collider_2d.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;

// Notes what the pointer does to its object.
class Listener : public Component, public IDragHandler, public IClickHandler {
 public:
  std::vector<std::string> heard;

 private:
  void OnBeginDrag(const PointerEvent&) override { heard.push_back("begin"); }
  void OnDrag(const PointerEvent& event) override { heard.push_back(fmt::format("drag {}", event.delta.x)); }
  void OnEndDrag(const PointerEvent&) override { heard.push_back("end"); }
  void OnPointerClick(const PointerEvent&) override { heard.push_back("click"); }
};

class Pointer : public test::EngineTest {
 protected:
  Input& input = Shared<Input>();
  const Vec2 middle = kScreenSize / 2.0f;
};

TEST_F(Pointer, DragsABoxCollider2DAndClicksABody) {
  // A map that pans, with a house on it that the pointer passes through to the map.
  const Ref<Object> map = Object::Create("Map");
  map->Add<BoxCollider2D>()->SetSize({20, 20});
  const Ref<Listener> panning = map->Add<Listener>();
  // The house covers the middle of the screen but has no listener, so the drag that starts on it
  // must reach its parent.
  Object::Create("House", map)->Add<PolygonCollider2D>()->SetPoints({{-1, -1}, {1, -1}, {0, 1}});
  Frames();

  input.PointerDown(kMouse, middle);
  Frames();
  for (int step = 1; step <= 3; ++step) {
    // A frame after each move keeps the moves apart: offsets of 40, 80 and 120 give a delta of 40
    // each time, not one of 120.
    input.PointerMove(kMouse, middle + Vec2(40.0f * step, 0));
    Frames();
  }
  input.PointerUp(kMouse, middle + Vec2(120, 0));
  Frames();
  ASSERT_FALSE(panning->heard.empty());
  EXPECT_EQ(panning->heard.front(), "begin");
  // The end being last also shows that no click follows a drag.
  EXPECT_EQ(panning->heard.back(), "end");
  EXPECT_THAT(panning->heard, testing::Contains("drag 40"));

  // A body in front of the map takes the tap.
  const Ref<Object> crate = Object::Create("Crate");
  crate->SetWorldPosition({0, 0, 5});
  crate->Add<BoxCollider>();
  const Ref<Listener> tapped = crate->Add<Listener>();
  // Drops the drag's notes, so that the map must hear nothing at all of the tap.
  panning->heard.clear();
  input.PointerDown(kMouse, middle);
  Frames();
  input.PointerUp(kMouse, middle);
  Frames(2);
  EXPECT_THAT(tapped->heard, ElementsAre("click"));
  EXPECT_THAT(panning->heard, testing::IsEmpty());
}

}  // namespace
}  // namespace zembrel
