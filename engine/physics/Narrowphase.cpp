#include "engine/physics/Narrowphase.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>

#include "engine/core/Workers.h"
#include "engine/physics/ContactPoints.h"
#include "engine/physics/PairOrder.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

bool& ParallelNarrowphaseEnabled() {
    static bool on = true;
    return on;
}

int& ParallelNarrowphaseMinPairs() {
    // Below this the workers' wake-up and the manifolds' cache lines travelling to their cores
    // and back cost more than they save.
    static int n = 768;
    return n;
}

long long& ParallelNarrowphasePairs() {
    static long long n = 0;
    return n;
}

namespace {

// Pairs a slice holds at least: a pair is a few hundred ns, waking a worker about as much as ten.
constexpr int kPairGrain = 128;

// What a deferred pair's slice left for the stepping thread.
enum Left : unsigned char { kDone = 0, kRetry = 1, kPassedApart = 2 };

btCollisionObject* Object0(const btBroadphasePair& p) {
    return static_cast<btCollisionObject*>(p.m_pProxy0->m_clientObject);
}
btCollisionObject* Object1(const btBroadphasePair& p) {
    return static_cast<btCollisionObject*>(p.m_pProxy1->m_clientObject);
}

// Bullet's visiting order with deterministic pairs: descending by the stored pair's proxy ids
// (the lower id is proxy 0), each key unique.
bool VisitedBefore(const btBroadphasePair* a, const btBroadphasePair* b) {
    const int a0 = a->m_pProxy0->m_uniqueId, b0 = b->m_pProxy0->m_uniqueId;
    return a0 > b0 || (a0 == b0 && a->m_pProxy1->m_uniqueId > b->m_pProxy1->m_uniqueId);
}

}  // namespace

StepDispatcher::StepDispatcher(btCollisionConfiguration* config, bool passApart)
    : btCollisionDispatcher(config), passApart_(passApart) {}

// Bullet's near callback (defaultNearCallback, step for step, for discrete steps: the pair's
// algorithm made on first need, then run with a fresh result), with the pairs apart passed over.
void StepDispatcher::RunSerial(btBroadphasePair& pair, const btDispatcherInfo& info) {
    if (passApart_ && PassOverApart(pair)) return;
    RunPair(pair, info);
}

void StepDispatcher::RunPair(btBroadphasePair& pair, const btDispatcherInfo& info) {
    btCollisionObject* o0 = Object0(pair);
    btCollisionObject* o1 = Object1(pair);
    if (!needsCollision(o0, o1)) return;
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
    if (!pair.m_algorithm) pair.m_algorithm = findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm) return;
    StepResult result(&w0, &w1);
    pair.m_algorithm->processCollision(&w0, &w1, info, &result);
}

void StepDispatcher::ProcessDeferred(int begin, int end, const btDispatcherInfo& info) {
    for (int i = begin; i < end; ++i) {
        btBroadphasePair& pair = *deferred_[static_cast<size_t>(i)];
        if (passApart_ && ApartAndEmpty(pair)) {
            left_[static_cast<size_t>(i)] = kPassedApart;
            continue;
        }
        btCollisionObject* o0 = Object0(pair);
        btCollisionObject* o1 = Object1(pair);
        if (!needsCollision(o0, o1)) continue;
        btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
        StepResult result(&w0, &w1);
        if (!ProcessAlone(pair.m_algorithm, &w0, &w1, info, &result)) left_[static_cast<size_t>(i)] = kRetry;
    }
}

void StepDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache,
                                               const btDispatcherInfo& info, btDispatcher* dispatcher) {
    Workers& workers = Workers::Shared();
    if (!ParallelNarrowphaseEnabled() || info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE)
        return btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
    // One thread: every pair in Bullet's visiting order through the near callback above, without
    // Bullet's pair callback and function pointer around each (the two kinds of pairs apart cost
    // more than the full sort they save: 8.83 M instructions a step against 8.76 at bridge level
    // 29). The near callback never asks for its pair to be removed, so the order stays valid.
    if (workers.threadCount() == 1) {
        static thread_local std::vector<int> order;  // kept across worlds, as its room
        auto* ordered = dynamic_cast<OrderedPairCache*>(pairCache);
        if (!ordered || !info.m_deterministicOverlappingPairs || !ordered->VisitOrder(order))
            return btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
        btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
        for (const int i : order) RunSerial(pairs[i], info);
        return;
    }
    btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
    const int minPairs = ParallelNarrowphaseMinPairs();
    deferred_.clear();
    serial_.clear();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& p = pairs[i];
        if (!p.m_pProxy0 || !p.m_pProxy1)  // never from the broadphase; Bullet's loop copes
            return btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
        (p.m_algorithm && RunsAlone(p.m_algorithm) ? deferred_ : serial_).push_back(&p);
    }
    // The pairs that may make something, on this thread in Bullet's order among themselves: the
    // algorithms and manifolds come in the serial loop's order (the other pairs make nothing,
    // so where they fall between these does not matter).
    if (info.m_deterministicOverlappingPairs) std::sort(serial_.begin(), serial_.end(), VisitedBefore);
    for (btBroadphasePair* p : serial_) RunSerial(*p, info);
    // The rest, spread over the workers. Each writes only its own manifold and its slot of left_.
    const int n = static_cast<int>(deferred_.size());
    left_.assign(deferred_.size(), kDone);
    auto slice = [&](int begin, int end) { ProcessDeferred(begin, end, info); };
    if (n >= minPairs) {
        workers.ParallelFor(n, kPairGrain, slice);
        ParallelNarrowphasePairs() += n;
    } else {
        slice(0, n);
    }
    for (int i = 0; i < n; ++i) {
        if (left_[static_cast<size_t>(i)] == kPassedApart) {
            ++PassedApartPairs();
        } else if (left_[static_cast<size_t>(i)] == kRetry) {
            // Its fallback to make (a first edge or corner): the pair changed nothing, so it runs
            // whole here.
            RunPair(*deferred_[static_cast<size_t>(i)], info);
        }
    }
}

}  // namespace engine::physics_detail
