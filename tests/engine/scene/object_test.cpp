/*
 * Checks the life of objects in a world: the order of component hooks, deferred and immediate
 * destruction, reparenting, rectangles, rotations and the revision counters. `Recorder` writes
 * each hook it receives into a list shared by the run, and `Objects::Hooks` takes that list away,
 * so an expectation covers what happened since the last call. Frames must be run before hooks that
 * belong to a frame can be expected.
 */
#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;

class Recorder : public Component {
  void Note(const char* hook) { Shared<std::vector<std::string>>().push_back(GetObject().Name() + " " + hook); }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstFrame() override { Note("first"); }
  void OnUpdate() override { Note("update"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
};

class Objects : public WorldTest {
 protected:
  // Leaves an empty list behind; calling it without using the result drops the hooks so far.
  static std::vector<std::string> Hooks() { return std::exchange(Shared<std::vector<std::string>>(), {}); }
};

TEST_F(Objects, HooksWaitForActivationAndComeInOrder) {
  const auto panel = Object::Create("panel");
  panel->SetActive(false);
  panel->Add<Recorder>();
  const auto row = Object::Create("row", panel);
  row->Add<Recorder>();
  RunFrames(1);
  EXPECT_THAT(Hooks(), ElementsAre());

  panel->SetActive(true);
  RunFrames(1);
  // Each step is finished for both objects before the next begins, the child ahead of its parent.
  EXPECT_THAT(Hooks(), ElementsAre("row create", "panel create", "row enable", "panel enable", "row first",
                                   "panel first", "row update", "panel update"));
  row->SetActive(false);
  RunFrames(1);
  row->SetActive(true);
  panel->Destroy();
  RunFrames(2);
  // `Destroy` waits for the end of the frame, so both objects still update once more. Then the
  // parent goes first and the child after it, and the second frame adds nothing.
  EXPECT_THAT(Hooks(), ElementsAre("row disable", "panel update", "row enable", "panel update", "row update",
                                   "panel disable", "panel destroy", "row disable", "row destroy"));
  EXPECT_FALSE(row);
}

TEST_F(Objects, ADestroyedChildIsGoneFromItsParentAtOnceButItsChildrenCanBeRescued) {
  const auto grid = Object::Create("grid");
  const auto cell = Object::Create("cell", grid);
  const auto highlight = Object::Create("highlight", cell);
  grid->DestroyChildren();
  const auto fresh = Object::Create("cell", grid);
  EXPECT_EQ(grid->Child(0), fresh);
  // The old cell is doomed but still exists until the frame ends, so its child can still be moved
  // out.
  highlight->SetParent(fresh);
  RunFrames(1);
  EXPECT_FALSE(cell);
  // The `cell` in this path is the new one, which has the same name. The three objects counted
  // below are the grid, the new cell and the highlight.
  EXPECT_EQ(highlight->Path(), "grid/cell/highlight");
  EXPECT_EQ(world->ObjectCount(), 3);
  EXPECT_THROW(Object::Create("late", cell), ObjectDestroyed);
  // The highlight is below the grid, so this would close a circle.
  EXPECT_THROW(grid->SetParent(highlight), InvalidArgument);
}

TEST_F(Objects, WhatADestroyHookMovesOutLivesOnAndWhatItMovesInIsToldOfItsEnd) {
  struct Swapper : Component {
    void OnDestroy() override {
      // Runs while the panel is already being destroyed, so the set of children changes under the
      // destruction.
      GetObject().Find("lent")->SetParent(nullptr);
      World::Current().FindByName("taken")->SetParent(GetObject());
    }
  };
  const auto panel = Object::Create("panel");
  panel->Add<Swapper>();
  Object::Create("lent", panel)->Add<Recorder>();
  Object::Create("taken")->Add<Recorder>();
  RunFrames(1);
  Hooks();
  panel->DestroyNow();
  RunFrames(1);
  // `taken` was no child when the destruction began, yet gets both hooks. `lent` gets neither and
  // goes on updating.
  EXPECT_THAT(Hooks(), ElementsAre("taken disable", "taken destroy", "lent update"));
}

TEST_F(Objects, RectanglesFollowTheirParentWhileInactiveAndReparentingCanKeepTheWorldPose) {
  const auto screen = Object::Create("screen");
  screen->SetActive(false);
  const auto bar = Object::Create("bar", screen);
  bar->SetAnchors({0, 1}, {1, 1});
  bar->SetOffsets({40, -100}, {-40, 0});
  // Reads the place before the size is known, so a result kept from here would be wrong after
  // `SetSize`.
  EXPECT_EQ(bar->WorldPosition(), Vec3(0, 0, 0));
  screen->SetSize({1080, 1920});
  // The anchors span the top edge: 1080 less 40 on either side is 1000 wide, starting at -540 + 40
  // = -500. The top is at 960, so the bottom is at 960 - 100 = 860.
  EXPECT_EQ(bar->WorldRect(), (Rect{{-500, 860}, {1000, 100}}));

  const auto tilted = Object::Create("tilted");
  tilted->SetLocalRotation(30);
  tilted->SetLocalScale(0.5f);
  tilted->SetLocalPosition(Vec2(70, -20));
  bar->SetParent(tilted, KeepPose::World);
  EXPECT_LT(glm::distance(bar->WorldRect().min, Vec2(-500, 860)), 0.01f);
  EXPECT_LT(glm::distance(bar->WorldRect().size, Vec2(1000, 100)), 0.01f);
}

TEST_F(Objects, RotationsCanBeWrittenAndReadAsQuaternions) {
  const auto arm = Object::Create("arm");
  // The turned parent makes local and world rotation differ, so `SetWorldRotation` has to take it
  // into account.
  arm->SetLocalRotation(Vec3(0, 90, 0));
  const auto hand = Object::Create("hand", arm);
  // Among them the two poses where y and z turn about the same axis.
  for (const Vec3& euler : {Vec3(30, 45, 60), Vec3(90, 0, 20), Vec3(-90, 10, 0), Vec3(170, -100, 5)}) {
    const Quat wanted = QuatFromEuler(euler);
    hand->SetWorldRotation(wanted);
    // A quaternion and its negative are the same rotation, so the sign of the product does not
    // matter.
    EXPECT_GT(std::abs(glm::dot(hand->WorldRotationQuat(), wanted)), 0.99999f) << euler.x;
    const Vec3 point(1, 2, 3);
    const Vec3 turned = hand->LocalToWorld(point) - hand->WorldPosition();
    EXPECT_LT(glm::distance(turned, wanted * point), 1e-4f) << "the matrix agrees, at " << euler.x;
    EXPECT_GT(std::abs(glm::dot(QuatFromEuler(EulerFromQuat(wanted)), wanted)), 0.99999f);
  }
  hand->SetLocalRotation(Vec3(0, 0, 30));
  EXPECT_NEAR(glm::degrees(glm::angle(hand->LocalRotationQuat())), 30, 1e-3f);
}

TEST_F(Objects, EachWorldCountsItsOwnRevisionsFromNothing) {
  // The same steps in each world: moves, which change stamps place, and a change that none places.
  const auto steps = [] {
    const auto screen = Object::Create("screen");
    screen->KeepChangeStamp(true);
    const auto bar = Object::Create("bar", screen);
    const std::uint64_t before = World::Revision();
    bar->SetLocalPosition(Vec2(10, 20));
    EXPECT_GT(World::Revision(), before);
    EXPECT_EQ(screen->ChangeStamp(), World::Revision());
    bar->SetName("renamed");
    World::Touch();
    EXPECT_EQ(World::UnplacedRevision(), World::Revision());
    // Returned so that two runs can be compared number by number.
    return std::pair(World::Revision(), World::UnplacedRevision());
  };
  const auto first = steps();
  world.reset();
  EXPECT_EQ(World::Revision(), 0u);
  World::Touch();  // nothing runs, so nothing is drawn
  world.emplace(clock);
  // The `Touch` between the worlds must not shift the new world's counts.
  EXPECT_EQ(steps(), first);
}

}  // namespace
}  // namespace zembrel
