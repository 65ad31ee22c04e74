/*
 * Builds a step's contact, friction and rolling rows for Bullet's constraint solver, spreading the
 * work over worker threads when there is enough of it. `convertContacts` runs three stages whose
 * order matters: `Lay` assigns slots and sizes the row pools on the calling thread, `Fill` writes
 * one manifold's rows per job, and `WarmStart` then pushes the bodies. The stages share `laid`,
 * `points`, `given` and `unwarmed`, which are set before the batch opens and only read while it
 * runs. The pools keep their size during the batch, so jobs can hold references into them.
 */
#include "engine/physics/solver_setup.h"

#include <algorithm>

#include "engine/physics/narrow_phase.h"

namespace zembrel::physics {

void SharedSolver::convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) {
  physics::Workers* workers = dispatcher.workers.get();
  if (!workers || workers->Count() == 0 || count < kFewestShared) {
    btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);
    return;
  }
  // Taken before `Lay` grows the pool, so that the warm start covers the rows added here and not
  // those already there.
  const int firstRow = m_tmpSolverContactConstraintPool.size();
  Lay(manifolds, count, info);
  given = &info;
  // With the flag cleared, the contact set-up leaves the bodies unpushed, so jobs that share a
  // body do not write to it at once.
  unwarmed = info;
  unwarmed.m_solverMode &= ~SOLVER_USE_WARMSTARTING;
  workers->Begin(laid.size(), &Fill, this);
  // Must return before the warm start, which reads rows that workers may still be writing, and
  // before `info` goes, to which `given` points.
  workers->Finish();
  if (info.m_solverMode & SOLVER_USE_WARMSTARTING) WarmStart(firstRow, info);
}

// Keeps running totals for the three kinds of row. From empty pools with two friction directions,
// a manifold of 3 points followed by one of 2 gives contact rows from 0 and 3, and friction rows
// from 0 and 6.
void SharedSolver::Lay(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) {
  const int frictionPerPoint = info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS ? 2 : 1;
  laid.clear();
  points.clear();
  int rows = m_tmpSolverContactConstraintPool.size();
  int friction = m_tmpSolverContactFrictionConstraintPool.size();
  int rolling = m_tmpSolverContactRollingFrictionConstraintPool.size();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* manifold = manifolds[i];
    auto* a = const_cast<btCollisionObject*>(manifold->getBody0());
    auto* b = const_cast<btCollisionObject*>(manifold->getBody1());
    // May add a body to the pool, so it stays on the calling thread and comes before the skip
    // below. Bodies are kept as indices, which stay good if the pool moves.
    const int bodyA = getOrInitSolverBody(*a, info.m_timeStep);
    const int bodyB = getOrInitSolverBody(*b, info.m_timeStep);
    // Two bodies that nothing moves meet without rows.
    if (m_tmpSolverBodyPool[bodyA].m_invMass.fuzzyZero() && m_tmpSolverBodyPool[bodyB].m_invMass.fuzzyZero()) continue;
    Laid entry{manifold, bodyA, bodyB, rows, friction, rolling, points.size(), 0};
    for (int j = 0; j < manifold->getNumContacts(); ++j) {
      const btManifoldPoint& cp = manifold->getContactPoint(j);
      // Written as a negation so that a distance that is not a number is skipped too.
      if (!(cp.getDistance() <= manifold->getContactProcessingThreshold())) continue;
      Point point{j, false, false, false, btVector3(0, 0, 0), btVector3(0, 0, 0)};
      if (cp.m_combinedRollingFriction > 0.f) {
        point.rolling = true;
        btPlaneSpace1(cp.m_normalWorldOnB, point.first, point.second);
        point.first.normalize();
        point.second.normalize();
        applyAnisotropicFriction(a, point.first, btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
        applyAnisotropicFriction(b, point.first, btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
        applyAnisotropicFriction(a, point.second, btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
        applyAnisotropicFriction(b, point.second, btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
        // Anisotropic friction can scale an axis down to almost nothing, and such an axis gets no
        // row. A rolling point thus takes one to three rows: one about the normal and one for each
        // axis left.
        point.aroundFirst = point.first.length() > 0.001;
        point.aroundSecond = point.second.length() > 0.001;
        rolling += 1 + (point.aroundFirst ? 1 : 0) + (point.aroundSecond ? 1 : 0);
      }
      points.push_back(point);
      ++rows;
      friction += frictionPerPoint;
    }
    entry.points = points.size() - entry.point;
    // A manifold whose points were all too far apart has no rows and makes no job.
    if (entry.points > 0) laid.push_back(entry);
  }
  GrowTo(m_tmpSolverContactConstraintPool, rows);
  GrowTo(m_tmpSolverContactFrictionConstraintPool, friction);
  GrowTo(m_tmpSolverContactRollingFrictionConstraintPool, rolling);
}

// Doubling spares a copy when the need creeps up: with room for 100, a need of 120 reserves 200,
// while 300 reserves 300. New slots are not initialized, so `Fill` must write every one that `Lay`
// counted.
void SharedSolver::GrowTo(btConstraintArray& pool, int size) {
  if (pool.capacity() < size) pool.reserve(std::max(size, pool.capacity() * 2));
  pool.resizeNoInitialize(size);
}

void SharedSolver::Fill(std::size_t index) {
  const btContactSolverInfo& info = *given;
  const Laid& entry = laid[index];
  auto* a = const_cast<btCollisionObject*>(entry.manifold->getBody0());
  auto* b = const_cast<btCollisionObject*>(entry.manifold->getBody1());
  const btSolverBody& bodyA = m_tmpSolverBodyPool[entry.bodyA];
  const btSolverBody& bodyB = m_tmpSolverBodyPool[entry.bodyB];
  const bool twoDirections = info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS;
  int friction = entry.friction;
  int rolling = entry.rolling;
  for (std::size_t k = 0; k < entry.points; ++k) {
    const Point& point = points[entry.point + k];
    const int row = entry.row + static_cast<int>(k);
    btManifoldPoint& cp = entry.manifold->getContactPoint(point.index);
    btSolverConstraint& contact = m_tmpSolverContactConstraintPool[row];
    contact.m_solverBodyIdA = entry.bodyA;
    contact.m_solverBodyIdB = entry.bodyB;
    contact.m_originalContactPoint = &cp;
    const btVector3 relative1 = cp.getPositionWorldOnA() - a->getWorldTransform().getOrigin();
    const btVector3 relative2 = cp.getPositionWorldOnB() - b->getWorldTransform().getOrigin();
    btVector3 velocity1;
    btVector3 velocity2;
    // Leaves out the delta velocities, which is where warm-start pushes go, so pushing the bodies
    // later does not change what is read here.
    bodyA.getVelocityInLocalPointNoDelta(relative1, velocity1);
    bodyB.getVelocityInLocalPointNoDelta(relative2, velocity2);
    const btVector3 velocity = velocity1 - velocity2;
    const btScalar along = cp.m_normalWorldOnB.dot(velocity);
    btScalar relaxation;
    // Comes before the friction rows because it also works out `relaxation`, which they take.
    setupContactConstraint(contact, entry.bodyA, entry.bodyB, cp, unwarmed, relaxation, relative1, relative2);
    contact.m_frictionIndex = friction;

    const auto turning = [&](const btVector3& axis, btScalar amount) {
      btSolverConstraint& constraint = m_tmpSolverContactRollingFrictionConstraintPool[rolling++];
      constraint.m_frictionIndex = row;
      setupTorsionalFrictionConstraint(constraint, axis, entry.bodyA, entry.bodyB, cp, amount, relative1, relative2, a,
                                       b, relaxation);
    };
    // Takes slots by the same three flags that `Lay` counted with; a mismatch would run into the
    // next manifold's rows.
    if (point.rolling) {
      turning(cp.m_normalWorldOnB, cp.m_combinedSpinningFriction);
      if (point.aroundFirst) turning(point.first, cp.m_combinedRollingFriction);
      if (point.aroundSecond) turning(point.second, cp.m_combinedRollingFriction);
    }

    const auto sliding = [&](const btVector3& direction, btScalar desired = 0, btScalar slip = 0) {
      btSolverConstraint& constraint = m_tmpSolverContactFrictionConstraintPool[friction++];
      constraint.m_frictionIndex = row;
      setupFrictionConstraint(constraint, direction, entry.bodyA, entry.bodyB, cp, relative1, relative2, a, b,
                              relaxation, info, desired, slip);
    };
    constexpr int kAnisotropic = btCollisionObject::CF_ANISOTROPIC_FRICTION;
    if (!(info.m_solverMode & SOLVER_ENABLE_FRICTION_DIRECTION_CACHING) ||
        !(cp.m_contactPointFlags & BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED)) {
      // What is left of the relative velocity across the normal. With normal (0, 1, 0) and
      // velocity (3, -2, 0), `along` is -2 and the direction is (3, 0, 0), scaled to (1, 0, 0)
      // below.
      cp.m_lateralFrictionDir1 = velocity - cp.m_normalWorldOnB * along;
      const btScalar across = cp.m_lateralFrictionDir1.length2();
      if (!(info.m_solverMode & SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION) && across > SIMD_EPSILON) {
        cp.m_lateralFrictionDir1 *= 1.f / btSqrt(across);
        applyAnisotropicFriction(a, cp.m_lateralFrictionDir1, kAnisotropic);
        applyAnisotropicFriction(b, cp.m_lateralFrictionDir1, kAnisotropic);
        sliding(cp.m_lateralFrictionDir1);
        if (twoDirections) {
          cp.m_lateralFrictionDir2 = cp.m_lateralFrictionDir1.cross(cp.m_normalWorldOnB);
          cp.m_lateralFrictionDir2.normalize();
          applyAnisotropicFriction(a, cp.m_lateralFrictionDir2, kAnisotropic);
          applyAnisotropicFriction(b, cp.m_lateralFrictionDir2, kAnisotropic);
          sliding(cp.m_lateralFrictionDir2);
        }
      } else {
        // With no sliding to follow, or with that turned off, two axes are derived from the normal
        // alone.
        btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
        applyAnisotropicFriction(a, cp.m_lateralFrictionDir1, kAnisotropic);
        applyAnisotropicFriction(b, cp.m_lateralFrictionDir1, kAnisotropic);
        sliding(cp.m_lateralFrictionDir1);
        if (twoDirections) {
          applyAnisotropicFriction(a, cp.m_lateralFrictionDir2, kAnisotropic);
          applyAnisotropicFriction(b, cp.m_lateralFrictionDir2, kAnisotropic);
          sliding(cp.m_lateralFrictionDir2);
        }
        // These directions do not depend on velocity, so they may be marked for reuse when
        // direction caching is on.
        if (twoDirections && (info.m_solverMode & SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION))
          cp.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
      }
    } else {
      sliding(cp.m_lateralFrictionDir1, cp.m_contactMotion1, cp.m_frictionCFM);
      if (twoDirections) sliding(cp.m_lateralFrictionDir2, cp.m_contactMotion2, cp.m_frictionCFM);
    }
    // Finds the point's friction rows through `m_frictionIndex`, so it runs once they are filled.
    setFrictionConstraintImpulse(contact, entry.bodyA, entry.bodyB, cp, info);
  }
}

// Stays on one thread because floating-point sums depend on their order, and a body may be pushed
// by many rows. A last impulse of 2 with a factor of 0.85 starts at 1.7.
void SharedSolver::WarmStart(int first, const btContactSolverInfo& info) {
  for (int row = first; row < m_tmpSolverContactConstraintPool.size(); ++row) {
    btSolverConstraint& contact = m_tmpSolverContactConstraintPool[row];
    const auto& cp = *static_cast<const btManifoldPoint*>(contact.m_originalContactPoint);
    btSolverBody& bodyA = m_tmpSolverBodyPool[contact.m_solverBodyIdA];
    btSolverBody& bodyB = m_tmpSolverBodyPool[contact.m_solverBodyIdB];
    contact.m_appliedImpulse = cp.m_appliedImpulse * info.m_warmstartingFactor;
    if (bodyA.m_originalBody)
      bodyA.internalApplyImpulse(contact.m_contactNormal1 * bodyA.internalGetInvMass(), contact.m_angularComponentA,
                                 contact.m_appliedImpulse);
    // The minus signs cancel: the push is along `m_contactNormal2` by the same impulse. A solver
    // body with no rigid body behind it is left alone.
    if (bodyB.m_originalBody)
      bodyB.internalApplyImpulse(-contact.m_contactNormal2 * bodyB.internalGetInvMass(), -contact.m_angularComponentB,
                                 -(btScalar)contact.m_appliedImpulse);
  }
}

}  // namespace zembrel::physics
