#pragma once

// The contact solver that the physics world steps with: Bullet's own, whose set-up of the contacts' rows is shared
// with the narrow phase's workers. Its rows and the bodies' pushes are Bullet's own to the last bit, with or without
// workers. Only the module's own .cpp files include this.

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <vector>

#include "engine/physics/workers.h"

namespace zembrel::physics {

class SharedDispatcher;

// Bullet's solver, whose set-up of the contacts' rows is shared with the narrow phase's workers when a step holds
// enough manifolds. A manifold's rows depend on nothing that another manifold's set-up writes but for one thing: a
// contact row warm-started from the last step pushes its two bodies there and then. So the calling thread first finds
// each row its slot, the very slot that Bullet's own set-up gives it, in the same order, with the rows' counts and
// rolling axes worked out as Bullet works them; the workers then fill every manifold's rows with Bullet's own set-up
// but without the warm start; and the calling thread warm-starts the contact rows last, in their order. The rows and
// the bodies' pushes are Bullet's own to the last bit, so the iterations that follow meet the very same system.
class SharedSolver : public btSequentialImpulseConstraintSolver {
 public:
  explicit SharedSolver(const SharedDispatcher& dispatcher) : dispatcher(dispatcher) {}

  // Fewer manifolds than this are not worth a worker, and are set up on the calling thread alone.
  static constexpr int kFewestShared = static_cast<int>(Workers::kJobsPerWorker);

 protected:
  void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;

 private:
  struct Point {
    int index;  // in the manifold
    bool rolling;
    bool aroundFirst;  // rolling friction about each of the two axes across the normal
    bool aroundSecond;
    btVector3 first;
    btVector3 second;
  };
  struct Laid {
    btPersistentManifold* manifold;
    int bodyA;
    int bodyB;
    int row;  // the first of its contact rows, friction rows and rolling rows
    int friction;
    int rolling;
    std::size_t point;  // its first point in `points`
    std::size_t points;
  };

  // Each manifold's bodies, and its rows' slots, in Bullet's order.
  void Lay(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info);

  // The pool holds `size` rows, whose slots the set-up fills. Its room grows once to at least that, rather than row by
  // row, which in a step of new contacts copies every row laid so far each time the room doubles.
  static void GrowTo(btConstraintArray& pool, int size);

  // One manifold's rows, as Bullet sets them up but for the warm start. Writes only its own rows and its own points.
  static void Fill(void* self, std::size_t index) { static_cast<SharedSolver*>(self)->Fill(index); }

  void Fill(std::size_t index);

  // The last step's impulse of each contact row from `first` on, given to its bodies in the rows' order, as Bullet's
  // set-up gives it.
  void WarmStart(int first, const btContactSolverInfo& info);

  const SharedDispatcher& dispatcher;
  std::vector<Laid> laid;
  std::vector<Point> points;
  const btContactSolverInfo* given = nullptr;
  btContactSolverInfo unwarmed;
};

}  // namespace zembrel::physics
