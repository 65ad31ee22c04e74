#pragma once

// The narrow phase of a step, shared with worker threads where that changes nothing: the dispatcher that the physics
// world steps with, and the near callback that skips pairs that can find no contact. With or without workers, a step
// meets the very same contacts, in the same order, as Bullet's own dispatcher would. Only the module's own .cpp files
// include this.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/workers.h"

namespace zembrel::physics {

// The narrow phase, shared with worker threads where that changes nothing. A pair of two convex shapes whose algorithm
// already holds its manifold writes only that manifold: its GJK, box and sphere tests, and the manifold's points, keep
// all their scratch on the stack or in the pair's own algorithm, and none of the library's contact callbacks is set.
// Such pairs run on the workers and the calling thread at once. Every other pair (new ones, which make an algorithm
// and a manifold from the dispatcher's pools; compounds and their children; a pair whose algorithm has no manifold)
// runs on the calling thread meanwhile, in the pair cache's order, so manifolds come and go in the same order as with
// no workers, and the islands and the solver are given the very same contacts.
class SharedDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;

  // Fewer pairs than this are not worth a worker.
  static constexpr std::size_t kFewestShared = Workers::kJobsPerWorker;

  std::unique_ptr<physics::Workers> workers;

  void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

  // A pair whose narrow phase touches nothing but its own manifold.
  static bool Shareable(const btBroadphasePair& pair);

 private:
  // The pairs in the order that the cache's deterministic walk gives them, the ids of their two proxies from the
  // greatest down. No two pairs share both ids, so any sort gives that very order, and one over whole numbers is
  // quicker than the cache's own. For a callback that removes no pair.
  void VisitInOrder(btOverlappingPairCache& cache, btOverlapCallback& callback);

  static void Meet(void* self, std::size_t index);
  // A new pair of `fresh`, whose algorithm has been made: only the meeting is left.
  static void MeetFresh(void* self, std::size_t index);

  struct Ordered {
    std::uint64_t key;
    int index;
  };
  std::vector<Ordered> order;
  std::vector<btBroadphasePair*> serial;
  std::vector<btBroadphasePair*> shared;
  std::vector<btBroadphasePair*> fresh;
  const btDispatcherInfo* dispatchInfo = nullptr;
  bool sharing = false;
};

// Bullet's near callback, but a pair of two simple colliders that cannot touch in this step is skipped.
void MeetNearPairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

}  // namespace zembrel::physics
