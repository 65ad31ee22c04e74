// The yardstick of `Physics/Pile`: the same pile straight on Bullet's own classes, on one thread. A block (met as a box
// grown by the hulls' rounding, as the engine meets an eight-cornered hull), a six-sided nut, a squat pyramid and a
// lozenge, dropped in layers of 8 by 8 into a floor and four walls; friction 0.6 between two items, no bounce, rolling
// and spinning friction 0.1, the engine's angular drag and cap, sleep after half a second of calm, pairs in a
// deterministic order.

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>

#include "bare.h"

namespace zembrel::bare {
namespace {

// Builds seeded piles of convex items in a walled bin and times each fixed step of their fall.
// `BulletPile` makes a fresh `PileWorld` for each pile, steps it the full number of times even
// after it has come to rest, and notes the first step at which every item sleeps. `PileWorld` owns
// the shapes and bodies and keeps a second list of just the moving ones, which the spin limit and
// the sleep test go through. Building a pile stays outside both the step times and the processor
// time.
constexpr float kStep = 0.02f;
constexpr float kMargin = 0.04f;
constexpr float kAngularDrag = 0.05f;
constexpr float kMostAngularSpeed = 7;
constexpr int kPerRow = 8;
constexpr float kInside = 10;
constexpr float kWallHeight = 6;

// Processor time of all the process's threads together, so it can grow faster than the clock on
// the wall.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Kind 1 gives 12 corners, kind 2 gives 5, any other 8: six around the waist and two tips. Kind 0
// never comes here, as `ItemShape` makes it a box.
std::vector<btVector3> HullPoints(int kind) {
  std::vector<btVector3> points;
  const float pi = SIMD_PI;
  switch (kind) {
    case 1:
      for (int i = 0; i < 6; ++i) {
        for (const float y : {-0.25f, 0.25f}) {
          points.emplace_back(0.55f * std::cos(i * pi / 3), y, 0.55f * std::sin(i * pi / 3));
        }
      }
      break;
    case 2:
      points = {{-0.5f, -0.3f, -0.5f}, {0.5f, -0.3f, -0.5f}, {0.5f, -0.3f, 0.5f}, {-0.5f, -0.3f, 0.5f}, {0, 0.45f, 0}};
      break;
    default:
      for (int i = 0; i < 6; ++i) points.emplace_back(0.5f * std::cos(i * pi / 3), 0, 0.35f * std::sin(i * pi / 3));
      points.emplace_back(0, 0.35f, 0);
      points.emplace_back(0, -0.35f, 0);
  }
  return points;
}

std::unique_ptr<btCollisionShape> ItemShape(int kind) {
  if (kind == 0) {
    // Bullet counts a box's margin inside its half extents but adds a hull's margin outside its
    // points. Growing the box first, here to 0.44 by 0.49 by 0.54, makes it as large as a hull
    // with that rounding.
    auto box = std::make_unique<btBoxShape>(btVector3(0.4f, 0.45f, 0.5f) + btVector3(kMargin, kMargin, kMargin));
    box->setMargin(kMargin);
    return box;
  }
  auto hull = std::make_unique<btConvexHullShape>();
  // `false` puts off the bounds while points are added; they are worked out once, after the last
  // one.
  for (const btVector3& point : HullPoints(kind)) hull->addPoint(point, false);
  hull->recalcLocalAabb();
  hull->setMargin(kMargin);
  return hull;
}

// Divides by the drag first, then shortens what is left to the cap while keeping its axis: a spin
// of 10 with a drag of 1.001 becomes 9.99, then 7. A drag of 1 leaves just the cap.
void CapSpin(btRigidBody& body, float drag) {
  btVector3 spin = body.getAngularVelocity() / drag;
  if (spin.length() > kMostAngularSpeed) spin *= kMostAngularSpeed / spin.length();
  body.setAngularVelocity(spin);
}

class PileWorld {
 public:
  PileWorld(int items, int passes, unsigned seed) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = passes;
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    world.setForceUpdateAllAabbs(false);
    // This is a global of Bullet, so it holds for every world in the process.
    gDeactivationTime = 0.5f;
    const float half = kInside / 2;
    // Each slab is 1 thick and set half of that outwards, so the floor's top lies at 0 and the
    // walls' inner faces at 5 either side.
    Wall({0, -0.5f, 0}, {kInside + 2, 1, kInside + 2});
    Wall({0, kWallHeight / 2, -half - 0.5f}, {kInside + 2, kWallHeight, 1});
    Wall({0, kWallHeight / 2, half + 0.5f}, {kInside + 2, kWallHeight, 1});
    Wall({-half - 0.5f, kWallHeight / 2, 0}, {1, kWallHeight, kInside});
    Wall({half + 0.5f, kWallHeight / 2, 0}, {1, kWallHeight, kInside});
    std::mt19937 random(seed);
    const auto range = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    for (int i = 0; i < items; ++i) {
      // Item 70 is in layer 1, cell 6: before the jitter x is (6 - 3.5) * 1.2 = 3, z is -4.2 and
      // its height is 2.3.
      const int layer = i / (kPerRow * kPerRow);
      const int cell = i % (kPerRow * kPerRow);
      const float x = (static_cast<float>(cell % kPerRow) - (kPerRow - 1) / 2.0f) * 1.2f + range(-0.15f, 0.15f);
      const float z = (static_cast<float>(cell / kPerRow) - (kPerRow - 1) / 2.0f) * 1.2f + range(-0.15f, 0.15f);
      btQuaternion turn;
      const float degree = SIMD_PI / 180;
      turn.setEulerZYX(range(0, 360) * degree, range(0, 360) * degree, range(0, 360) * degree);
      shapes.push_back(ItemShape(std::uniform_int_distribution<int>(0, 3)(random)));
      Add(*shapes.back(), btTransform(turn, btVector3(x, 1 + static_cast<float>(layer) * 1.3f, z)), 1);
    }
  }
  PileWorld(const PileWorld&) = delete;
  PileWorld& operator=(const PileWorld&) = delete;
  // Members die in reverse order, so the bodies go before the world does; they must leave it
  // first.
  ~PileWorld() {
    for (const auto& body : bodies) world.removeRigidBody(body.get());
  }

  void Step() {
    // Drag is for awake items only. The cap is applied again after the step, to all of them,
    // because contacts may have added spin.
    for (btRigidBody* body : moving) {
      if (body->isActive()) CapSpin(*body, 1 + kStep * kAngularDrag);
    }
    // With no substeps allowed, Bullet takes one step of exactly the time given and carries no
    // remainder over to the next call.
    world.stepSimulation(kStep, 0, kStep);
    for (btRigidBody* body : moving) CapSpin(*body, 1);
  }

  bool Asleep() const {
    for (const btRigidBody* body : moving) {
      if (body->isActive()) return false;
    }
    return true;
  }

 private:
  void Wall(btVector3 at, btVector3 size) {
    // A box takes half extents, while `size` is the full size. The mass of 0 makes the wall static
    // and keeps it out of `moving`.
    shapes.push_back(std::make_unique<btBoxShape>(size * 0.5f));
    Add(*shapes.back(), btTransform(btQuaternion::getIdentity(), at), 0);
  }

  void Add(btCollisionShape& shape, const btTransform& pose, float mass) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape.calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(mass, nullptr, &shape, inertia);
    body->setWorldTransform(pose);
    body->setInterpolationWorldTransform(pose);
    // Bullet multiplies the frictions of two touching bodies, so the root on each gives 0.6
    // between them.
    body->setFriction(std::sqrt(0.6f));
    body->setRestitution(0);
    body->setRollingFriction(0.1f);
    body->setSpinningFriction(0.1f);
    if (mass > 0) {
      body->forceActivationState(ACTIVE_TAG);
      body->setDeactivationTime(0);
      moving.push_back(body.get());
    }
    // The pose has to be set by now: the bounds are worked out on joining, and those of inactive
    // bodies such as the walls are not refreshed in later steps.
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
  }

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // The world keeps pointers to the four members above, so it is declared after them and destroyed
  // before them.
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<btRigidBody*> moving;
};

}  // namespace

BulletPileTimes BulletPile(int items, int piles, int steps, int passes) {
  BulletPileTimes times;
  for (int pile = 0; pile < piles; ++pile) {
    // The seed follows the pile's number: piles differ from each other but come out the same in
    // each call.
    PileWorld world(items, passes, static_cast<unsigned>(pile + 1));
    double restedAt = -1;
    const double processorBefore = ProcessorSeconds();
    for (int step = 1; step <= steps; ++step) {
      const auto start = std::chrono::steady_clock::now();
      world.Step();
      times.stepMs.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      // Just the first calm step counts: step 150 gives 3 s. The test comes after the step's time
      // has been taken.
      if (restedAt < 0 && world.Asleep()) restedAt = step * kStep;
    }
    times.processorSeconds += ProcessorSeconds() - processorBefore;
    times.restSeconds.push_back(restedAt < 0 ? 1e9 : restedAt);
  }
  return times;
}

}  // namespace zembrel::bare
