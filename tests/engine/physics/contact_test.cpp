/*
 * Drops and throws bodies onto colliders and records what their onContactBegin handlers hear, and
 * in what state they hear it. Each test sets up its objects, subscribes, and only then moves the
 * clock, because contacts are told while the world ticks. Steps gives each fixed step a frame of
 * its own, while LongFrame packs several into one, which the tests of destruction need: there,
 * further steps follow the handler within the same frame. PoseAtDestroy leaves its record in a
 * list shared through the world, where it can still be read after its object is gone.
 */
#include "engine/async/scheduler.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;

// Has no RigidBody of its own: without a parent it stands still, and under a body's object it
// serves as part of that body. The position is local to the parent.
Ref<Object> Box(const char* name, Vec3 position, Vec3 size, Ref<Object> parent = {}) {
  const Ref<Object> box = Object::Create(name, parent);
  box->SetLocalPosition(position);
  box->Add<BoxCollider>()->SetSize(size);
  return box;
}

Ref<RigidBody> Ball(const char* name, Vec3 position, float radius = 0.5f) {
  const Ref<Object> ball = Object::Create(name);
  ball->SetWorldPosition(position);
  ball->Add<SphereCollider>()->SetRadius(radius);
  return ball->Add<RigidBody>();
}

// A floor of the tower: a thin ring about the y axis, of slices that each are one convex hull.
Ref<Object> RingSector(Vec3 position, float fromDegrees, float toDegrees, float thickness) {
  // The colliders sit on the child, so a contact names Sector and not Floor; whoever clears up has
  // to destroy the parent to remove both.
  const Ref<Object> floor = Object::Create("Floor");
  floor->SetWorldPosition(position);
  const Ref<Object> sector = Object::Create("Sector", floor);
  // A ring's arc is not convex as a whole, hence one hull for every 15 degrees. From 0 to 90 that
  // makes six, and std::min cuts the last one short when the range is no multiple of 15.
  for (float from = fromDegrees; from < toDegrees; from += 15) {
    sector->Add<ConvexHullCollider>()->SetPoints(
        RingSlicePoints(0.5f, 2, from, std::min(from + 15, toDegrees), thickness));
  }
  return sector;
}

// Notes what its object's pose was when it was destroyed.
class PoseAtDestroy : public Component {
  void OnDestroy() override { Shared<std::vector<Vec3>>().push_back(GetObject().WorldPosition()); }
};

class Contacts : public WorldTest {
 protected:
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      // The tiny surplus keeps rounding from leaving the clock just short of a step, which would
      // make a tick without one. Over 100 steps it adds up to only a ten-thousandth of a step, so
      // no extra one slips in.
      clock.Advance(Scheduler::kFixedStep * (1 + 1e-6));
      world->Tick();
    }
  }
  Subscriptions keep;
  // One frame that holds several fixed steps.
  void LongFrame(int steps) {
    // The clock moves once, so a single Tick has to catch up on all the steps.
    clock.Advance(Scheduler::kFixedStep * steps * (1 + 1e-6));
    world->Tick();
  }
};

TEST_F(Contacts, ArriveAfterTheSolverWithTheTouchedChild) {
  // The tiles' tops are at y = 0 and they meet at x = 0, under the middle of the foot, so the foot
  // lands on both.
  Box("TileA", {-1, -0.5f, 0}, {2, 1, 2});
  Box("TileB", {1, -0.5f, 0}, {2, 1, 2});
  const Ref<RigidBody> item = Ball("Item", {0, 3, 0}, 0.3f);
  // Without this the item could tip, and the foot would not come down flat on both tiles.
  item->SetFreezeRotation({.x = true, .y = true, .z = true});
  // Its underside is 1 + 0.1 below the item's centre, which gives the resting height of 1.1
  // expected below.
  Box("Foot", {0, -1, 0}, {1, 0.2f, 1}, item->GetObject());

  struct Seen {
    std::string collider;
    std::string other;
    float velocityBefore;
    float velocityNow;
    float height;
  };
  std::vector<Seen> seen;
  keep.Add(item->onContactBegin.Subscribe([&](const Contact& contact) {
    seen.push_back({contact.collider->Name(), contact.other->Name(), contact.relativeVelocity.y, item->Velocity().y,
                    item->GetObject().WorldPosition().y});
    // The tiles have no RigidBody, so there is no other body to name.
    EXPECT_FALSE(contact.otherBody);
    EXPECT_GT(contact.normal.y, 0.9f) << "from the floor towards the item";
  }));
  Steps(100);

  // Stops here on a wrong count, since the last check reads seen[0] and seen[1].
  ASSERT_EQ(seen.size(), 2u) << "one begin for each tile, and none while it rests";
  for (const Seen& contact : seen) {
    EXPECT_EQ(contact.collider, "Foot");
    EXPECT_LT(contact.velocityBefore, -4) << "it met the floor falling";
    EXPECT_GT(contact.velocityNow, -1) << "and the solver had stopped it before it was told";
    EXPECT_NEAR(contact.height, 1.1f, 0.1f) << "at the pose that the step wrote";
  }
  // Both tiles are met by the same flat fall, so either may be told first.
  EXPECT_THAT((std::vector{seen[0].other, seen[1].other}), testing::UnorderedElementsAre("TileA", "TileB"));
}

TEST_F(Contacts, TellBothBodies) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  // Rests on the floor from the start, its radius being 0.5, while the upper ball has half a unit
  // to fall.
  const Ref<RigidBody> lower = Ball("Lower", {0, 0.5f, 0});
  const Ref<RigidBody> upper = Ball("Upper", {0, 2, 0});
  std::vector<std::string> heard;
  for (const Ref<RigidBody>& body : {lower, upper}) {
    // The body is captured by value because the loop variable refers into a temporary list that is
    // gone when the handler runs.
    keep.Add(body->onContactBegin.Subscribe([&, body](const Contact& contact) {
      heard.push_back(body->GetObject().Name() + " " + contact.other->Name() + (contact.otherBody ? " body" : ""));
    }));
  }
  Steps(60);
  // The two balls each hear of the other, but the floor has no body that could listen, so two
  // touches make three calls.
  EXPECT_THAT(heard, testing::UnorderedElementsAre("Lower Floor", "Lower Upper body", "Upper Lower body"));
}

// Two cubes turned so that a corner of each points at the other, and the corners overlap by a hundredth. A box meets a
// box at its sharp corners, some 0.06 beyond where its core rounded by its margin would reach, so a test of the
// rounded shapes would find them apart, and no contact would begin.
TEST_F(Contacts, BoxesWhoseCornersJustOverlapMeet) {
  // The angle between a cube's diagonal and its edge is acos(1 / sqrt(3)), about 54.7 degrees.
  // Turning by it about (0, 1, -1), which is square to both (1, 1, 1) and x, brings one corner
  // onto +x and the opposite one onto -x.
  const Quat cornerAlongX = glm::angleAxis(std::acos(1 / std::sqrt(3.0f)), glm::normalize(Vec3(0, 1, -1)));
  // Half the diagonal of a unit cube, about 0.866, so the centres start about 1.722 apart.
  const float cornerReach = 0.5f * std::sqrt(3.0f);
  std::vector<Ref<RigidBody>> cubes;
  for (const float x : {0.0f, 2 * cornerReach - 0.01f}) {
    const Ref<Object> cube = Object::Create("Cube");
    cube->SetWorldPosition({x, 2, 0});
    cube->SetWorldRotation(cornerAlongX);
    cube->Add<BoxCollider>()->SetSize({1, 1, 1});
    cubes.push_back(cube->Add<RigidBody>());
    // With no gravity, only the contact can change the distance that is measured at the end.
    cubes.back()->SetUseGravity(false);
  }
  int began = 0;
  keep.Add(cubes[0]->onContactBegin.Subscribe([&] { ++began; }));
  Steps(1);
  EXPECT_EQ(began, 1);
  Steps(20);
  EXPECT_GT(glm::distance(cubes[0]->GetObject().WorldPosition(), cubes[1]->GetObject().WorldPosition()),
            2 * cornerReach - 0.01f)
      << "pushed apart";
}

TEST_F(Contacts, BeginOnceWhateverChangesOfMassGravityOrMaterialCome) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  const Ref<RigidBody> ball = Ball("Ball", {0, 0.6f, 0});
  int began = 0;
  keep.Add(ball->onContactBegin.Subscribe([&] { ++began; }));
  Steps(20);
  ASSERT_EQ(began, 1);
  ball->SetMass(3);
  // Switched off and on again between two steps, so no step runs without gravity and the ball has
  // no cause to leave the floor.
  ball->SetUseGravity(false);
  ball->SetUseGravity(true);
  ball->SetAngularDrag(2);
  ball->SetFreezeRotation({.y = true});
  ball->GetObject().Get<Collider>()->SetFriction(0.9f);
  Shared<PhysicsWorld>().SetGravity({0, -20, 0});
  Steps(20);
  EXPECT_EQ(began, 1);
  // Its radius is 0.5, so it must still rest on the floor under the stronger gravity.
  EXPECT_NEAR(ball->GetObject().WorldPosition().y, 0.5f, 0.02f);
}

// A tower floor that the ball crosses in less than a step: the ball must land on it, whatever its speed.
TEST_F(Contacts, AFastBallIsCaughtByAThinRingSector) {
  for (const float speed : {20.0f, 60.0f, 150.0f}) {
    const Ref<Object> sector = RingSector({0, 0, 0}, 0, 90, 0.06f);
    // The point lies about 1.26 from the axis, well between the ring's radii of 0.5 and 2.
    const Ref<RigidBody> ball = Ball("Ball", {1.2f, 4, -0.4f}, 0.25f);
    ball->SetContinuous(true);
    ball->SetVelocity({0, -speed, 0});
    std::vector<std::string> touched;
    keep.Add(ball->onContactBegin.Subscribe([&](const Contact& contact) { touched.push_back(contact.other->Name()); }));
    float lowest = 4;
    // One step at a time, so that a dip below the floor is noticed even if the ball comes back up.
    for (int step = 0; step < 30; ++step) {
      Steps(1);
      lowest = std::min(lowest, ball->GetObject().WorldPosition().y);
    }
    EXPECT_THAT(touched, testing::Contains("Sector")) << speed;
    EXPECT_GT(lowest, 0) << speed << ": the ball's centre never went below the sector";
    // Ball and floor both go before the next speed, or its ball would meet what this one left
    // behind.
    ball->GetObject().Destroy();
    sector->Parent()->Destroy();
  }
}

// The counterpart to the test above, with the same ball and floor at the highest speed: it shows
// that the catch there is owed to SetContinuous and not to the shapes.
TEST_F(Contacts, WithoutContinuousDetectionTheSameBallPassesThrough) {
  RingSector({0, 0, 0}, 0, 90, 0.06f);
  const Ref<RigidBody> ball = Ball("Ball", {1.2f, 4, -0.4f}, 0.25f);
  ball->SetVelocity({0, -150, 0});
  Steps(10);
  EXPECT_LT(ball->GetObject().WorldPosition().y, -10);
}

TEST_F(Contacts, AnObjectDestroyedByAnEarlierContactIsNotTouchedAgain) {
  // Runs once with Destroy and once with DestroyNow; both have to silence the other body within
  // the same frame.
  for (const bool now : {false, true}) {
    Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    const Ref<RigidBody> first = Ball("First", {-2, 0.6f, 0});
    const Ref<RigidBody> second = Ball("Second", {2, 0.6f, 0});
    first->GetObject().Add<PoseAtDestroy>();
    second->GetObject().Add<PoseAtDestroy>();
    Vec3 poseWhenDestroyed{0};
    int heard = 0;
    const auto destroyOther = [&](const Ref<RigidBody>& other) {
      // Holds its own copy of the reference, as the parameter is gone by the time a contact comes;
      // the counters are shared by both handlers.
      return [&, other](const Contact&) {
        ++heard;
        // A reference to a destroyed object tests false, so nothing is read through it.
        if (!other) return;
        // Has to be read before the destruction, as the object may be gone right after it.
        poseWhenDestroyed = other->GetObject().WorldPosition();
        now ? other->GetObject().DestroyNow() : other->GetObject().Destroy();
      };
    };
    keep.Add(first->onContactBegin.Subscribe(destroyOther(second)));
    keep.Add(second->onContactBegin.Subscribe(destroyOther(first)));
    // Sliding on, so that a step that still moved it would show.
    second->SetVelocity({3, -20, 0});
    // Both balls start at the same height and fall at the same speed, so each is due to land when
    // the other does, and whichever is told first destroys the other.
    first->SetVelocity({-3, -20, 0});
    LongFrame(5);

    EXPECT_EQ(heard, 1) << "the body that went first heard nothing more";
    EXPECT_THAT(Shared<std::vector<Vec3>>(), ElementsAre(poseWhenDestroyed))
        << "and the steps after it did not move it";
    // The surviving ball carries PoseAtDestroy too and adds its pose when it goes. The step lets
    // the destruction happen, and only then is the list cleared for the next round.
    for (const Ref<Object>& root : world->Root().Children()) root->Destroy();
    Steps(1);
    Shared<std::vector<Vec3>>().clear();
  }
}

TEST_F(Contacts, ABallThatDestroysItselfOnLandingIsNotMovedOrSweptAgain) {
  RingSector({0, 0, 0}, 0, 90, 0.06f);
  const Ref<RigidBody> ball = Ball("Ball", {1.2f, 1, -0.4f}, 0.25f);
  ball->SetContinuous(true);
  ball->SetVelocity({0, -100, 0});
  ball->GetObject().Add<PoseAtDestroy>();
  Vec3 poseWhenDestroyed{0};
  int heard = 0;
  keep.Add(ball->onContactBegin.Subscribe([&](const Contact&) {
    ++heard;
    poseWhenDestroyed = ball->GetObject().WorldPosition();
    ball->GetObject().Destroy();
    // The sweep starts above the ball and runs straight down through its place, so a ball still
    // present would be hit before the sector.
    const auto hit = Shared<PhysicsWorld>().SphereCast({{1.2f, 3, -0.4f}, {0, -1, 0}}, 0.1f);
    // A failure here leaves only the handler, not the test.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->Name(), "Sector") << "a sweep no longer meets the ball";
  }));
  // The ball has to land early in these six steps, so that others follow its destruction within
  // the frame.
  LongFrame(6);
  EXPECT_EQ(heard, 1);
  EXPECT_THAT(Shared<std::vector<Vec3>>(), ElementsAre(poseWhenDestroyed));
  // Once the frame is over the reference tests false, though this test still holds it.
  EXPECT_FALSE(ball);
}

}  // namespace
}  // namespace zembrel
