#include "engine/physics/rigid_body.h"

#include <bit>
#include <functional>

#include "engine/async/scheduler.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_scene.h"
#include "engine/scene/templates.h"
#include "support/physics/pile.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

Ref<Object> Box(const char* name, Vec3 position, Vec3 size, Ref<Object> parent = {}) {
  const Ref<Object> box = Object::Create(name, parent);
  box->SetLocalPosition(position);
  box->Add<BoxCollider>()->SetSize(size);
  return box;
}

Ref<RigidBody> Ball(Vec3 position, float radius = 0.5f) {
  const Ref<Object> ball = Object::Create("Ball");
  ball->SetWorldPosition(position);
  ball->Add<SphereCollider>()->SetRadius(radius);
  return ball->Add<RigidBody>();
}

class RigidBodies : public WorldTest {
 protected:
  // Frames of 1/50 s: one fixed step each, however the sum of their lengths is rounded.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      clock.Advance(Scheduler::kFixedStep * (1 + 1e-6));
      world->Tick();
    }
  }
};

TEST_F(RigidBodies, FallUnderGravityAndComeToRestOnAFloor) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  const Ref<RigidBody> ball = Ball({0, 3, 0});
  const Ref<RigidBody> floating = Ball({3, 3, 0});
  floating->SetUseGravity(false);
  Steps(25);
  EXPECT_NEAR(ball->GetObject().WorldPosition().y, 3 - 0.5f * 9.81f * 0.5f * 0.5f, 0.1f);
  Steps(200);
  EXPECT_NEAR(ball->GetObject().WorldPosition().y, 0.5f, 0.02f);
  EXPECT_TRUE(ball->IsSleeping());
  EXPECT_EQ(floating->GetObject().WorldPosition(), Vec3(3, 3, 0));
}

TEST_F(RigidBodies, StandStillWhileTimeIsStopped) {
  const Ref<RigidBody> ball = Ball({0, 3, 0});
  ball->SetVelocity({1, 0, 0});
  Time::SetScale(0);
  Steps(20);
  EXPECT_EQ(ball->GetObject().WorldPosition(), Vec3(0, 3, 0));
  Time::SetScale(1);
  Steps(1);
  EXPECT_LT(ball->GetObject().WorldPosition().y, 3);
  EXPECT_GT(ball->GetObject().WorldPosition().x, 0);
}

TEST_F(RigidBodies, APoseWrittenByTheGameMovesAndWakesTheBody) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  const Ref<RigidBody> ball = Ball({0, 0.5f, 0});
  Steps(150);
  ASSERT_TRUE(ball->IsSleeping());

  ball->GetObject().SetWorldPosition({2, 4, 1});
  ball->GetObject().SetWorldRotation(glm::angleAxis(1.0f, Vec3(0, 1, 0)));
  Steps(1);
  EXPECT_FALSE(ball->IsSleeping());
  const Vec3 moved = ball->GetObject().WorldPosition();
  EXPECT_NEAR(moved.x, 2, 1e-4f);
  EXPECT_LT(moved.y, 4);
  EXPECT_GT(moved.y, 3.9f);
  EXPECT_NEAR(glm::angle(ball->GetObject().WorldRotationQuat()), 1, 1e-3f);
}

TEST_F(RigidBodies, AStandingColliderThatGameCodeMovesWakesTheBodiesAsleepOnIt) {
  const Ref<Object> floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  const Ref<RigidBody> ball = Ball({0, 0.5f, 0});
  const Ref<RigidBody> far = Ball({30, 0.5f, 0});
  Box("FarFloor", {30, -0.5f, 0}, {4, 1, 4});
  Steps(150);
  ASSERT_TRUE(ball->IsSleeping());
  ASSERT_TRUE(far->IsSleeping());

  // The floor drops away, as a tower's floor breaks under a resting ball.
  floor->SetWorldPosition({0, -3, 0});
  Steps(5);
  EXPECT_FALSE(ball->IsSleeping());
  EXPECT_LT(ball->GetObject().WorldPosition().y, 0.45f);
  EXPECT_TRUE(far->IsSleeping());
}

TEST_F(RigidBodies, ForcesAndImpulsesChangeTheVelocityByTheirMode) {
  struct Case {
    ForceMode mode;
    Vec3 expected;  // after one step, on a body of mass 2 without gravity
  };
  for (const Case& c : {Case{ForceMode::Force, {0.1f, 0, 0}}, Case{ForceMode::Impulse, {5, 0, 0}},
                        Case{ForceMode::Acceleration, {0.2f, 0, 0}}, Case{ForceMode::VelocityChange, {10, 0, 0}}}) {
    const Ref<RigidBody> body = Ball({0, 0, 0});
    body->SetMass(2);
    body->SetUseGravity(false);
    body->AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(body->Velocity().x, c.expected.x, 1e-4f) << static_cast<int>(c.mode);
    Steps(1);
    EXPECT_NEAR(body->Velocity().x, c.expected.x, 1e-4f) << "a force lasts one step";
    body->GetObject().Destroy();
  }
}

// The shuffle booster spins light items with a torque of 10,000.
TEST_F(RigidBodies, AHugeTorqueOnALightBodyStaysUnderTheCap) {
  for (const float cap : {7.0f, 50.0f}) {
    const Ref<Object> item = Object::Create("Item");
    item->Add<ConvexHullCollider>()->SetPoints(test::ToyHull(1));
    const Ref<RigidBody> body = item->Add<RigidBody>();
    body->SetMass(0.1f);
    body->SetUseGravity(false);
    body->SetAngularDrag(0.01f);
    body->SetMaxAngularVelocity(cap);
    float fastest = 0;
    for (int step = 0; step < 20; ++step) {
      body->AddTorque(Vec3(0, 1, 0) * 10000.0f, step % 2 ? ForceMode::Force : ForceMode::Impulse);
      Steps(1);
      fastest = std::max(fastest, glm::length(body->AngularVelocity()));
    }
    EXPECT_LE(fastest, cap * 1.0001f);
    EXPECT_GT(fastest, cap * 0.99f);
    body->SetAngularVelocity({0, 1000, 0});
    EXPECT_NEAR(glm::length(body->AngularVelocity()), cap, 1e-3f);
    item->Destroy();
  }
}

TEST_F(RigidBodies, FrozenAxesDoNotTurn) {
  const Ref<RigidBody> body = Ball({0, 0, 0});
  body->SetUseGravity(false);
  body->SetFreezeRotation({.x = true, .z = true});
  body->AddTorque({5, 5, 5}, ForceMode::VelocityChange);
  Steps(1);
  EXPECT_EQ(body->AngularVelocity().x, 0);
  EXPECT_NEAR(body->AngularVelocity().y, 5, 0.1f);
  EXPECT_EQ(body->AngularVelocity().z, 0);
}

TEST_F(RigidBodies, AFrozenPositionAxisHoldsAgainstForcesAndASlopingFloor) {
  const Ref<Object> slope = Box("Slope", {0, -1, 0}, {6, 0.4f, 6});
  slope->SetLocalRotation(Vec3(0, 0, 30));
  const Ref<RigidBody> body = Ball({0.3f, 0, 0.2f});
  body->SetFreezePosition({.x = true, .z = true});
  body->AddForce({4, 0, 4}, ForceMode::VelocityChange);
  Steps(60);
  EXPECT_EQ(body->GetObject().WorldPosition().x, 0.3f);
  EXPECT_EQ(body->GetObject().WorldPosition().z, 0.2f);
  EXPECT_LT(body->GetObject().WorldPosition().y, 0);
  EXPECT_NEAR(body->Velocity().y, 0, 0.2f);
}

TEST_F(RigidBodies, AKinematicBodyFollowsItsPoseAndPushesOthers) {
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  const Ref<RigidBody> ball = Ball({0, 0.5f, 0});
  const Ref<Object> pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1, 1});
  const Ref<RigidBody> paddle = pusher->Add<RigidBody>();
  paddle->SetKinematic(true);
  for (int step = 0; step < 60; ++step) {
    pusher->SetWorldPosition({-2 + step * 0.05f, 0.5f, 0});
    Steps(1);
  }
  EXPECT_NEAR(pusher->WorldPosition().x, -2 + 59 * 0.05f, 1e-5f) << "the body never moves its own pose";
  EXPECT_GT(ball->GetObject().WorldPosition().x, 1.4f);
  EXPECT_NEAR(pusher->WorldPosition().y, 0.5f, 1e-5f) << "gravity leaves it alone";

  paddle->SetKinematic(false);
  Steps(50);
  EXPECT_NEAR(pusher->WorldPosition().y, 0.5f, 0.02f) << "and it falls onto the floor once it is dynamic";
}

TEST_F(RigidBodies, LayersMeetOnlyWhereTheMatrixLetsThem) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  auto& physics = Shared<PhysicsWorld>();
  physics.SetLayersCollide(0, 3, false);
  const Ref<RigidBody> ghost = Ball({0, 1, 0});
  ghost->GetObject().SetLayer(3);
  const Ref<RigidBody> solid = Ball({2, 1, 0});
  solid->GetObject().SetLayer(4);
  Steps(60);
  EXPECT_LT(ghost->GetObject().WorldPosition().y, -1);
  EXPECT_NEAR(solid->GetObject().WorldPosition().y, 0.5f, 0.02f);
  EXPECT_FALSE(physics.LayersCollide(3, 0));
  EXPECT_TRUE(physics.LayersCollide(3, 4));
}

TEST_F(RigidBodies, CollidersOfChildrenMoveWithTheirBody) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  const Ref<Object> item = Object::Create("Item");
  item->SetWorldPosition({0, 2, 0});
  item->SetLocalScale(2);
  const Ref<RigidBody> body = item->Add<RigidBody>();
  Box("Foot", {0, -1, 0}, {1, 0.5f, 1}, item);
  Steps(150);
  // The foot, scaled with the item, is 1 high and hangs 2 below its centre.
  EXPECT_NEAR(item->WorldPosition().y, 2.5f, 0.03f);
  EXPECT_EQ(item->Find("Foot")->Get<Collider>()->AttachedBody(), body);
}

// A toy whose box sits off its origin, on its model, as a pile's items are made: one rigid body whose centre of mass is
// the box's centre, while the poses read and written are the toy's own.
TEST_F(RigidBodies, ABodyWhoseOnlyColliderIsOffItsOriginTurnsAboutThatCollider) {
  const Ref<Object> floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  const Ref<Object> item = Object::Create("Item");
  item->SetWorldPosition({0, 3, 0});
  const Ref<RigidBody> body = item->Add<RigidBody>();
  body->SetUseGravity(false);
  body->SetAngularDrag(0);
  const Ref<Object> model = Object::Create("Model", item);
  model->Add<BoxCollider>()->SetCenter({1, 0, 0});
  const auto boxCentre = [&] { return Vec3(model->WorldMatrix() * Vec4(1, 0, 0, 1)); };
  body->SetAngularVelocity({0, kPi / 2, 0});
  Steps(50);
  EXPECT_LT(glm::distance(boxCentre(), Vec3(1, 3, 0)), 1e-3f) << "a quarter turn about the box's centre";
  EXPECT_LT(glm::distance(item->WorldPosition(), Vec3(1, 3, 1)), 1e-3f);
  EXPECT_NEAR(glm::angle(item->WorldRotationQuat()), kPi / 2, 1e-3f);

  std::vector<std::pair<Ref<Object>, Ref<Object>>> began;
  Subscriptions keep;
  keep.Add(body->onContactBegin.Subscribe(
      [&](const Contact& contact) { began.emplace_back(contact.collider, contact.other); }));
  body->SetAngularVelocity(Vec3(0));
  body->SetUseGravity(true);
  Steps(150);
  EXPECT_THAT(began, testing::ElementsAre(std::pair(model, floor))) << "the touched collider is the model's";
  EXPECT_NEAR(item->WorldPosition().y, 0.5f, 0.02f) << "the box rests on the floor";
  const auto hit = Shared<PhysicsWorld>().Raycast({boxCentre() + Vec3(0, 5, 0), {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, model);
  EXPECT_NEAR(hit->point.y, 1, 0.03f);

  // A pose that game code writes is the toy's, and the box comes with it.
  item->SetWorldPosition({-2, 4, 0});
  item->SetWorldRotation(Quat(1, 0, 0, 0));
  Steps(1);
  EXPECT_NEAR(item->WorldPosition().x, -2, 1e-4f);
  EXPECT_GT(item->WorldPosition().y, 3.9f);
  EXPECT_LT(glm::distance(boxCentre(), item->WorldPosition() + Vec3(1, 0, 0)), 1e-4f);
}

// A hull whose points hold a box's eight corners is met as that box, rounded as hulls are: on a model that is scaled,
// turned and set off its toy's origin, it rests and is hit where a box collider of its outer size is. A hull that
// only nearly holds them, one corner lower, stays that hull.
TEST_F(RigidBodies, AHullOfABoxsCornersRestsAndIsHitAsThatBox) {
  Box("Floor", {0, -0.5f, 0}, {30, 1, 30});
  constexpr float kRounding = 0.04f;  // outside a hull's points
  constexpr float kModelScale = 1.5f;
  const Vec3 size(1, 0.6f, 0.8f);
  const Vec3 off(0.2f, 0, 0);
  std::vector<Vec3> corners;
  for (const float x : {-0.5f, 0.5f})
    for (const float y : {-0.3f, 0.3f})
      for (const float z : {-0.4f, 0.4f}) corners.push_back(Vec3(x, y, z) + off);
  corners.push_back(off);  // a point within changes nothing
  std::vector<Vec3> lowered = corners;
  lowered[7].y = 0.1f;  // the corner at +x +y +z
  const auto toy = [&](Vec3 at, const std::function<void(Object&)>& collider) {
    const Ref<Object> item = Object::Create("Toy");
    item->SetWorldPosition(at);
    item->Add<RigidBody>();
    const Ref<Object> model = Object::Create("Model", item);
    model->SetLocalScale(kModelScale);
    model->SetLocalRotation(Vec3(0, 90, 0));
    collider(*model);
    return item;
  };
  const Vec3 hullAt(-5, 1, 0);
  const Vec3 boxAt(5, 1, 0);
  const Vec3 wedgeAt(0, 1, -8);
  const Ref<Object> hull = toy(hullAt, [&](Object& model) { model.Add<ConvexHullCollider>()->SetPoints(corners); });
  const Ref<Object> box = toy(boxAt, [&](Object& model) {
    const Ref<BoxCollider> collider = model.Add<BoxCollider>();
    collider->SetSize(size + Vec3(2 * kRounding / kModelScale));
    collider->SetCenter(off);
  });
  const Ref<Object> wedge = toy(wedgeAt, [&](Object& model) { model.Add<ConvexHullCollider>()->SetPoints(lowered); });
  Steps(150);
  EXPECT_LT(glm::distance(hull->WorldPosition() - hullAt, box->WorldPosition() - boxAt), 3e-3f);
  EXPECT_LT(glm::angle(hull->WorldRotationQuat() * glm::inverse(box->WorldRotationQuat())), 1e-2f);

  const auto topAt = [](Vec3 point) {
    const auto hit = Shared<PhysicsWorld>().Raycast({point + Vec3(0, 5, 0), {0, -1, 0}});
    return hit ? hit->point.y : -1.0f;
  };
  // The model's x runs along the world's -z: the box's centre is 0.3 off the toy's, and its long side along z.
  for (const Vec3& across : {Vec3(0, 0, -0.3f), Vec3(0, 0, -1.0f), Vec3(0, 0, 0.4f), Vec3(0.5f, 0, -0.3f)}) {
    const float top = topAt(box->WorldPosition() + across);
    EXPECT_GT(top, 0.9f) << "on the box's top at " << across.x << ", " << across.z;
    EXPECT_NEAR(topAt(hull->WorldPosition() + across), top, 3e-3f) << across.x << ", " << across.z;
  }
  EXPECT_LT(topAt(wedge->WorldPosition() + Vec3(0.5f, 0, -0.8f)),
            topAt(wedge->WorldPosition() + Vec3(-0.5f, 0, 0.2f)) - 0.1f)
      << "the lowered corner of the wedge";
}

// A body of a hull and a box foot, resting on a floor; the foot is then moved by game code, as a game moves a child.
TEST_F(RigidBodies, AChildColliderMovedAfterTheBodyIsBuiltMovesItsShape) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  const Ref<Object> item = Object::Create("Item");
  item->SetWorldPosition({0, 2, 0});
  const Ref<RigidBody> body = item->Add<RigidBody>();
  body->SetFreezeRotation({.x = true, .y = true, .z = true});
  const Ref<Object> foot = Box("Foot", {0, -1, 0}, {1, 0.5f, 1}, item);
  int began = 0;
  Subscriptions keep;
  keep.Add(body->onContactBegin.Subscribe([&] { ++began; }));
  Steps(100);
  ASSERT_NEAR(item->WorldPosition().y, 1.25f, 0.03f);
  ASSERT_EQ(began, 1);

  // Sideways, on the floor: the contact goes on, and a ray finds the foot where it now is.
  foot->SetLocalPosition({2, -1, 0});
  Steps(5);
  EXPECT_EQ(began, 1);
  const auto hit = Shared<PhysicsWorld>().Raycast({{2, 5, 0}, {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, foot);
  EXPECT_NEAR(hit->point.y, 0.5f, 0.03f);

  // Lowered: it pushes the item up; raised into it, the item falls until the foot stands on the floor again.
  for (const float footY : {-1.5f, -0.5f}) {
    foot->SetLocalPosition({2, footY, 0});
    Steps(100);
    EXPECT_NEAR(item->WorldPosition().y, 0.25f - footY, 0.03f) << "the foot " << -footY << " below the item";
  }
}

// A piece of a floor that breaks is given a body, and loses it when the floor is put together again.
TEST_F(RigidBodies, AColliderJoinsTheBodyThatComesAboveItAndStandsAloneWhenItGoes) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  const Ref<Object> piece = Object::Create("Piece");
  piece->SetWorldPosition({0, 3, 0});
  const Ref<Object> shard = Box("Shard", {0, 0, 0}, {1, 1, 1}, piece);
  Steps(10);
  EXPECT_EQ(piece->WorldPosition().y, 3) << "standing";

  Ref<RigidBody> body = piece->Add<RigidBody>();
  Steps(100);
  EXPECT_NEAR(piece->WorldPosition().y, 0.5f, 0.03f) << "fallen with its body";
  EXPECT_EQ(shard->Get<Collider>()->AttachedBody(), body);

  body->Destroy();
  piece->SetWorldPosition({0, 3, 0});
  Steps(10);
  EXPECT_EQ(piece->WorldPosition().y, 3) << "standing again";
  const auto hit = Shared<PhysicsWorld>().Raycast({{0, 5, 0}, {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, shard);
  EXPECT_FALSE(hit->body);
}

// A ball dropped on a standing hull: the hull of each set of points is worked out once and given again to a collider
// of those points, or one that is enabled again, so the ball rolls as it did the first time.
TEST_F(RigidBodies, AHullGivenTheSamePointsAgainRollsABallAsItDidTheFirstTime) {
  // A sloping slab with a ridge, so that where the ball is after a while hangs on every corner.
  const auto slab = [](float top) {
    std::vector<Vec3> points;
    for (const float x : {-2.1f, 0.37f, 1.93f})
      for (const float z : {-2.2f, 2.05f}) {
        points.push_back({x, -1, z});
        points.push_back({x, top + 0.13f * x + 0.07f * z + (x > 0 && x < 1 ? 0.05f : 0), z});
      }
    return points;
  };
  const auto restOn = [&](float top, bool enableAgain) {
    const Ref<Object> floor = Object::Create("Floor");
    const Ref<ConvexHullCollider> hull = floor->Add<ConvexHullCollider>();
    hull->SetPoints(slab(top));
    if (enableAgain) {
      Steps(1);
      hull->SetEnabled(false);
      Steps(1);
      hull->SetEnabled(true);
    }
    const Ref<RigidBody> ball = Ball({0.3f, 3, 0.2f});
    Steps(60);
    const Vec3 where = ball->GetObject().WorldPosition();
    ball->GetObject().Destroy();
    floor->Destroy();
    Steps(1);
    return where;
  };
  const Vec3 low = restOn(0, false);
  const Vec3 high = restOn(0.5f, false);
  EXPECT_GT(low.y, 0.3f) << "on the slab";
  EXPECT_GT(high.y, low.y + 0.3f) << "on the higher slab";
  EXPECT_EQ(restOn(0, false), low);
  EXPECT_EQ(restOn(0, true), low);
  EXPECT_EQ(restOn(0.5f, true), high);
}

// What a scene sets of the whole world lasts only as long as the scene, also what its code changed meanwhile.
TEST_F(RigidBodies, APhysicsSceneRestoresTheWorldsSettingsWhenItLeaves) {
  auto& physics = Shared<PhysicsWorld>();
  physics.SetLayersCollide(1, 2, false);
  const PhysicsSettings host = physics.Settings();
  Shared<Templates>().AddText("Game", R"(
    <Object name="Game">
      <PhysicsScene gravity="0 -20 0" substeps="3" solverPasses="4" apart="8 9, 5 5"/>
    </Object>)");
  for (int visit = 0; visit < 2; ++visit) {
    const Ref<Object> game = Instantiate("Game");
    EXPECT_EQ(physics.Gravity(), Vec3(0, -20, 0));
    EXPECT_EQ(physics.Substeps(), 3);
    EXPECT_EQ(physics.SolverPasses(), 4);
    EXPECT_FALSE(physics.LayersCollide(9, 8));
    EXPECT_FALSE(physics.LayersCollide(5, 5));
    EXPECT_TRUE(physics.LayersCollide(1, 2)) << "the scene's own matrix, not the host's";
    const Ref<RigidBody> ball = Ball({0, 10, 0});
    ball->GetObject().SetParent(game);
    Steps(10);
    // v = g t after ten steps of 0.02 s, whatever the substeps.
    EXPECT_NEAR(ball->Velocity().y, -20 * 0.2f, 1e-3f);
    physics.SetGravity({0, 5, 0});
    physics.SetSolverPasses(7);
    physics.SetLayersCollide(0, 0, false);
    game->Destroy();
    Steps(1);
    EXPECT_EQ(physics.Settings(), host);
  }
  for (const char* text : {"8", "8 9 10", "8 32", "a b"}) {
    EXPECT_THROW(ParseField(text, *std::make_unique<LayerPairs>()), InvalidArgument) << text;
  }
}

// The world's number of solver passes is what Bullet solves with: a stack dropped onto a floor lands otherwise with
// one pass than with ten, and ten given again repeat the first run exactly.
TEST_F(RigidBodies, TheWorldsSolverPassesAreThoseTheStackIsSolvedWith) {
  auto& physics = Shared<PhysicsWorld>();
  EXPECT_EQ(physics.SolverPasses(), PhysicsSettings::kDefaultSolverPasses);
  const auto drop = [&](int passes) {
    physics.SetSolverPasses(passes);
    const Ref<Object> floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    std::vector<Ref<Object>> stack;
    for (int i = 0; i < 4; ++i) {
      stack.push_back(Box("Crate", {0.05f * i, 0.45f + 0.95f * i, 0}, {1, 1, 1}));
      stack.back()->Add<RigidBody>();
    }
    Steps(15);
    std::vector<Vec3> heights;
    for (const Ref<Object>& crate : stack) heights.push_back(crate->WorldPosition());
    for (const Ref<Object>& crate : stack) crate->Destroy();
    floor->Destroy();
    Steps(1);
    return heights;
  };
  const std::vector<Vec3> ten = drop(10);
  EXPECT_NE(drop(1), ten);
  EXPECT_EQ(drop(10), ten);
  physics.SetSolverPasses(0);
  EXPECT_EQ(physics.SolverPasses(), 1);
}

TEST_F(RigidBodies, ComeFromTemplates) {
  Shared<Templates>().AddText("Duck", R"(
    <Object name="Duck" layer="8">
      <RigidBody mass="2" useGravity="false" angularDrag="0.5" maxAngularVelocity="3" freezeRotation="x z"
                 continuous="true"/>
      <Object name="Model" scale="1.5">
        <ConvexHullCollider points="-0.4 0 -0.3, 0.4 0 -0.3, 0.4 0 0.3, -0.4 0 0.3, 0 0.6 0" friction="0.2"/>
      </Object>
    </Object>)");
  const Ref<Object> duck = Instantiate("Duck");
  const Ref<RigidBody> body = duck->Get<RigidBody>();
  EXPECT_EQ(body->Mass(), 2);
  EXPECT_FALSE(body->UsesGravity());
  EXPECT_EQ(body->MaxAngularVelocity(), 3);
  EXPECT_EQ(body->FrozenRotation(), (Axes{.x = true, .z = true}));
  EXPECT_TRUE(body->IsContinuous());
  const Ref<ConvexHullCollider> hull = duck->Find("Model")->Get<ConvexHullCollider>();
  EXPECT_EQ(hull->Points().size(), 5u);
  EXPECT_EQ(hull->Friction(), 0.2f);
  Steps(1);
  EXPECT_EQ(hull->AttachedBody(), body);
  // The model's top, scaled, is 0.9 above the duck.
  const auto hit = Shared<PhysicsWorld>().Raycast({{0, 5, 0}, {0, -1, 0}}, kUnlimited, 1 << 8);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 0.9f, 0.05f);
  EXPECT_EQ(hit->object->Name(), "Model");
  EXPECT_THROW(ParseField("x w", *std::make_unique<Axes>()), InvalidArgument);
}

TEST_F(RigidBodies, APileRestsAndTheSameSeedGivesTheSamePile) {
  const auto settle = [this](int seed) {
    Random random(seed);
    const test::Pile pile = test::MakePile(random);
    Steps(300);
    EXPECT_EQ(Shared<PhysicsWorld>().AwakeBodies(), 0) << "at rest after six seconds";
    Steps(200);
    std::vector<Vec3> poses;
    for (const Ref<RigidBody>& item : pile.items) poses.push_back(item->GetObject().WorldPosition());
    pile.bin->Destroy();
    for (const Ref<RigidBody>& item : pile.items) item->GetObject().Destroy();
    Steps(1);
    return poses;
  };
  const std::vector<Vec3> first = settle(7);
  EXPECT_EQ(settle(7), first);
  EXPECT_NE(settle(9), first);
  for (const Vec3& pose : first) {
    const float half = test::kPileBinSize / 2;
    EXPECT_TRUE(std::abs(pose.x) < half && std::abs(pose.z) < half && pose.y > 0 && pose.y < 3) << "in the bin";
  }
}

// The narrow phase shared with worker threads gives the very same pile, to the last bit of every pose, and the same
// contacts told in the same order, as the calling thread alone did; and the same pile as this world gave before it had
// workers.
TEST_F(RigidBodies, APileIsTheSameToTheLastBitWithAndWithoutWorkers) {
  struct Run {
    std::uint64_t poses = 14695981039346656037u;
    std::uint64_t contacts = 14695981039346656037u;
    int told = 0;
  };
  const auto mix = [](std::uint64_t& hash, auto value) {
    hash = (hash ^ std::bit_cast<std::uint32_t>(value)) * 1099511628211u;
  };
  const auto settle = [&](int workers) {
    Shared<PhysicsWorld>().SetWorkers(workers);
    Random random(11);
    const test::Pile pile = test::MakePile(random);
    Run run;
    Subscriptions keep;
    for (std::uint32_t k = 0; k < pile.items.size(); ++k) {
      keep.Add(pile.items[k]->onContactBegin.Subscribe([&, k](const Contact& contact) {
        ++run.told;
        mix(run.contacts, k);
        for (int i = 0; i < 3; ++i) mix(run.contacts, contact.point[i]);
        for (int i = 0; i < 3; ++i) mix(run.contacts, contact.normal[i]);
        mix(run.contacts, static_cast<std::uint32_t>(contact.otherBody ? 1 : 0));
      }));
    }
    Steps(500);
    for (const Ref<RigidBody>& item : pile.items) {
      const Vec3 position = item->GetObject().WorldPosition();
      const Quat rotation = item->GetObject().WorldRotationQuat();
      for (int i = 0; i < 3; ++i) mix(run.poses, position[i]);
      for (int i = 0; i < 4; ++i) mix(run.poses, rotation[i]);
    }
    pile.bin->Destroy();
    for (const Ref<RigidBody>& item : pile.items) item->GetObject().Destroy();
    Steps(1);
    return run;
  };
  const Run alone = settle(0);
  EXPECT_EQ(Shared<PhysicsWorld>().Workers(), 0);
  const Run shared = settle(3);
  EXPECT_EQ(Shared<PhysicsWorld>().Workers(), 3);
  EXPECT_EQ(shared.poses, alone.poses);
  EXPECT_EQ(shared.contacts, alone.contacts);
  EXPECT_EQ(shared.told, alone.told);
  EXPECT_GT(alone.told, 300) << "the pile's items touch the bin and one another";
  EXPECT_EQ(alone.poses, 0x238688ac1e19b20bu) << std::hex << alone.poses;
}

// The solver's rows set up on the workers are the calling thread's own also where they are not a plain heap's: a
// kinematic paddle sweeps through the pile, balls roll and spin, every third item turns only about the vertical and
// every fifth cannot move along x.
TEST_F(RigidBodies, ASweptPileOfHeldItemsIsTheSameToTheLastBitWithAndWithoutWorkers) {
  const auto sweep = [&](int workers) {
    Shared<PhysicsWorld>().SetWorkers(workers);
    Random random(3);
    test::Pile pile = test::MakePile(random, 100);
    for (int i = 0; i < 12; ++i) pile.items.push_back(Ball({-3.5f + 0.6f * i, 6, 0.3f * (i % 3)}, 0.3f));
    for (std::size_t k = 0; k < pile.items.size(); ++k) {
      if (k % 3 == 0) pile.items[k]->SetFreezeRotation({.x = true, .z = true});
      if (k % 5 == 0) pile.items[k]->SetFreezePosition({.x = true});
    }
    const Ref<Object> paddle = Box("Paddle", {-4, 0.6f, 0}, {0.3f, 1.2f, 9});
    paddle->Add<RigidBody>()->SetKinematic(true);
    for (int step = 0; step < 300; ++step) {
      paddle->SetLocalPosition({-4 + 0.027f * step, 0.6f, 0});
      Steps(1);
    }
    std::uint64_t hash = 14695981039346656037u;
    for (const Ref<RigidBody>& item : pile.items) {
      const Vec3 position = item->GetObject().WorldPosition();
      const Quat rotation = item->GetObject().WorldRotationQuat();
      for (const float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
        hash = (hash ^ std::bit_cast<std::uint32_t>(value)) * 1099511628211u;
    }
    pile.bin->Destroy();
    paddle->Destroy();
    for (const Ref<RigidBody>& item : pile.items) item->GetObject().Destroy();
    Steps(1);
    return hash;
  };
  const std::uint64_t alone = sweep(0);
  EXPECT_EQ(sweep(3), alone);
}

// Items that come in a frame, as a level's pile does, have their shapes built at that frame's end, and step as items
// made between frames do, to the last bit: also where game code moves an item, or the model it is shaped by, before
// the first step.
TEST_F(RigidBodies, AnItemMadeInAFrameStepsAsOneMadeBetweenFramesAlsoWhenMovedBeforeItsFirstStep) {
  const Ref<Object> bin = test::MakeBin(test::kPileBinSize, 6);
  Steps(1);
  const auto settle = [&](bool inAFrame, bool moved) {
    Random random(5);
    std::vector<Ref<Object>> items;
    const auto make = [&] {
      for (int i = 0; i < 48; ++i) {
        const Ref<Object> item = Object::Create("Item");
        item->SetWorldPosition({-3.5f + (i % 8), 1 + 1.3f * static_cast<float>(i / 8), -2.5f + (i / 8 % 6)});
        item->SetLocalRotation(Vec3(random.Range(0, 360), random.Range(0, 360), random.Range(0, 360)));
        item->Add<RigidBody>();
        const Ref<Object> model = Object::Create("Model", item);
        model->SetLocalScale(Vec3(0.9f));
        model->Add<ConvexHullCollider>()->SetPoints(test::ToyHull(i));
        items.push_back(item);
      }
    };
    if (inAFrame) {
      const Subscription once = Scheduler::Current().On(Phase::Update, [&] {
        if (items.empty()) make();
      });
      Steps(1);
    } else {
      make();
    }
    if (moved) {
      items[3]->SetWorldPosition(items[3]->WorldPosition() + Vec3(0.01f, 0.2f, 0));
      items[9]->Child(0)->SetLocalPosition({0.05f, 0.1f, 0});
    }
    Steps(150);
    std::uint64_t hash = 14695981039346656037u;
    for (const Ref<Object>& item : items) {
      const Vec3 position = item->WorldPosition();
      const Quat rotation = item->WorldRotationQuat();
      for (const float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
        hash = (hash ^ std::bit_cast<std::uint32_t>(value)) * 1099511628211u;
    }
    for (const Ref<Object>& item : items) item->Destroy();
    Steps(1);
    return hash;
  };
  for (const bool moved : {false, true}) {
    EXPECT_EQ(settle(true, moved), settle(false, moved)) << (moved ? "moved" : "left") << " before the first step";
  }
  EXPECT_NE(settle(false, true), settle(false, false));
}

}  // namespace
}  // namespace zembrel
