#include "engine/physics/narrow_phase.h"

#include <algorithm>

#include "engine/physics/bullet_entry.h"

namespace zembrel::physics {
namespace {

// The broadphase keeps a pair while the grown boxes of its two objects meet, which is a good while before the objects
// themselves come within touching distance. A pair whose exact boxes are farther apart than the distance at which
// Bullet keeps a contact, and that holds no contact from before, can find none in this step, so its narrow phase is
// skipped. Bullet would find nothing and keep nothing there, and the steps stay as they were to the last bit. Compounds
// keep a pair for each child, and always take Bullet's own path.
bool HoldsContacts(const btBroadphasePair& pair) {
  if (!pair.m_algorithm) return false;
  thread_local btManifoldArray manifolds;
  manifolds.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i) {
    if (manifolds[i]->getNumContacts() > 0) return true;
  }
  return false;
}

// Whether two convex shapes lie farther apart than `reach` along the line between their origins, with a little to
// spare for the rounding of the products: their distance is at least as great, and Bullet keeps no contact there.
bool ApartAlongCentres(const btCollisionObject& a, const btCollisionObject& b, btScalar reach) {
  if (!a.getCollisionShape()->isConvex() || !b.getCollisionShape()->isConvex()) return false;
  const auto& shapeA = *static_cast<const btConvexShape*>(a.getCollisionShape());
  const auto& shapeB = *static_cast<const btConvexShape*>(b.getCollisionShape());
  const btTransform& poseA = a.getWorldTransform();
  const btTransform& poseB = b.getWorldTransform();
  btVector3 axis = poseB.getOrigin() - poseA.getOrigin();
  const btScalar length = axis.length();
  if (!(length > SIMD_EPSILON)) return false;
  axis /= length;
  // With their margins: a box's reaches its sharp corners, which its box-to-box test meets.
  const btVector3 farA = poseA * shapeA.localGetSupportingVertex(axis * poseA.getBasis());
  const btVector3 nearB = poseB * shapeB.localGetSupportingVertex(-axis * poseB.getBasis());
  const btScalar gap = axis.dot(nearB - farA);
  const btScalar rounding = 1e-5f * (poseA.getOrigin().length() + poseB.getOrigin().length() + length + 1);
  return gap > reach + rounding;
}

// Whether the pair's narrow phase is to run in this step at all.
bool Meets(btBroadphasePair& pair, btCollisionDispatcher& dispatcher) {
  const btBroadphaseProxy& a = *pair.m_pProxy0;
  const btBroadphaseProxy& b = *pair.m_pProxy1;
  auto* first = static_cast<btCollisionObject*>(a.m_clientObject);
  auto* second = static_cast<btCollisionObject*>(b.m_clientObject);
  // As Bullet's own callback begins: a pair of two sleeping bodies, nearly all of a heap at rest, costs no more.
  if (!dispatcher.needsCollision(first, second)) return false;
  const auto* one = static_cast<const physics::Entry*>(first->getUserPointer());
  const auto* other = static_cast<const physics::Entry*>(second->getUserPointer());
  if (one && other && !one->compound && !other->compound && !HoldsContacts(pair)) {
    const btScalar reach = std::min(one->reach, other->reach);
    const btVector3 grown(reach, reach, reach);
    if (!TestAabbAgainstAabb2(a.m_aabbMin - grown, a.m_aabbMax + grown, b.m_aabbMin, b.m_aabbMax) ||
        ApartAlongCentres(*first, *second, reach))
      return false;
  }
  return true;
}

}  // namespace

void MeetNearPairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  if (Meets(pair, dispatcher)) btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

namespace {

// Does for a pair that has no algorithm yet what Bullet's own callback does first: gives it the algorithm from the
// dispatcher's pools, with the manifold that the algorithm makes as it is made, as box and sphere pairs do. Whether the
// pair then writes only that manifold, and so may meet on another thread; else it has met here and now.
bool MakeAlgorithm(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  if (!Meets(pair, dispatcher)) return false;
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const btCollisionObjectWrapper first(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
  const btCollisionObjectWrapper second(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
  pair.m_algorithm = dispatcher.findAlgorithm(&first, &second, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (SharedDispatcher::Shareable(pair)) return true;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  return false;
}

}  // namespace

void SharedDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                                 btDispatcher* dispatcher) {
  struct Sorter : btOverlapCallback {
    SharedDispatcher& self;
    explicit Sorter(SharedDispatcher& self) : self(self) {}
    bool processOverlap(btBroadphasePair& pair) override {
      auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
      auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
      if (!self.needsCollision(a, b)) return false;
      (self.sharing && Shareable(pair) ? self.shared : self.serial).push_back(&pair);
      return false;  // removes none
    }
  };
  serial.clear();
  shared.clear();
  sharing = workers && workers->Count() > 0;
  Sorter sorter(*this);
  if (info.m_deterministicOverlappingPairs && dynamic_cast<btHashedOverlappingPairCache*>(cache)) {
    VisitInOrder(*cache, sorter);
  } else {
    cache->processAllOverlappingPairs(&sorter, dispatcher, info);
  }
  const bool share = sharing && shared.size() >= kFewestShared;
  if (share) {
    dispatchInfo = &info;
    workers->Begin(shared.size(), &Meet, this);
  }
  // New pairs take their algorithms and manifolds here in the cache's order; those that then write only their own
  // manifold meet with the workers once the batch above is done.
  const bool makeFirst =
      sharing && getNearCallback() == &MeetNearPairs && info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE;
  fresh.clear();
  for (btBroadphasePair* pair : serial) {
    if (makeFirst && !pair->m_algorithm) {
      if (MakeAlgorithm(*pair, *this, info)) fresh.push_back(pair);
    } else {
      (*getNearCallback())(*pair, *this, info);
    }
  }
  if (share) {
    workers->Finish();
  } else {
    for (btBroadphasePair* pair : shared) (*getNearCallback())(*pair, *this, info);
  }
  if (fresh.size() >= kFewestShared) {
    dispatchInfo = &info;
    workers->Begin(fresh.size(), &MeetFresh, this);
    workers->Finish();
  } else {
    for (btBroadphasePair* pair : fresh) btCollisionDispatcher::defaultNearCallback(*pair, *this, info);
  }
}

bool SharedDispatcher::Shareable(const btBroadphasePair& pair) {
  if (!pair.m_algorithm) return false;
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!a->getCollisionShape()->isConvex() || !b->getCollisionShape()->isConvex()) return false;
  thread_local btManifoldArray manifolds;
  manifolds.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifolds);
  return manifolds.size() == 1;
}

void SharedDispatcher::VisitInOrder(btOverlappingPairCache& cache, btOverlapCallback& callback) {
  btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
  const auto id = [](const btBroadphaseProxy* proxy) {
    // Flipping the sign bit keeps the order of signed ids among unsigned ones.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(proxy ? proxy->m_uniqueId : -1) ^ 0x80000000u);
  };
  order.resize(static_cast<std::size_t>(pairs.size()));
  for (int i = 0; i < pairs.size(); ++i) {
    order[static_cast<std::size_t>(i)] = {id(pairs[i].m_pProxy0) << 32 | id(pairs[i].m_pProxy1), i};
  }
  std::ranges::sort(order, std::ranges::greater{}, &Ordered::key);
  for (const Ordered& pair : order) callback.processOverlap(pairs[pair.index]);
}

void SharedDispatcher::MeetFresh(void* self, std::size_t index) {
  auto& dispatcher = *static_cast<SharedDispatcher*>(self);
  btCollisionDispatcher::defaultNearCallback(*dispatcher.fresh[index], dispatcher, *dispatcher.dispatchInfo);
}

void SharedDispatcher::Meet(void* self, std::size_t index) {
  auto& dispatcher = *static_cast<SharedDispatcher*>(self);
  (*dispatcher.getNearCallback())(*dispatcher.shared[index], dispatcher, *dispatcher.dispatchInfo);
}

}  // namespace zembrel::physics
