#include "engine/physics/Narrowphase.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "engine/core/Workers.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

bool& ParallelNarrowphaseEnabled() {
    static bool on = true;
    return on;
}

long long& ParallelNarrowphasePairs() {
    static long long n = 0;
    return n;
}

namespace {

// Pairs a slice holds at least: a pair is a few hundred ns, waking a worker about as much as ten.
constexpr int kPairGrain = 64;

struct Collect final : btOverlapCallback {
    StepDispatcher* self;
    const btDispatcherInfo* info;
    bool (*prepare)(StepDispatcher*, btBroadphasePair&, const btDispatcherInfo&);
    bool processOverlap(btBroadphasePair& pair) override {
        prepare(self, pair, *info);
        return false;
    }
};

}  // namespace

StepDispatcher::StepDispatcher(btCollisionConfiguration* config, bool passApart)
    : btCollisionDispatcher(config), passApart_(passApart) {}

// As Bullet's near callback (with the pairs apart passed over), except that the algorithm of a
// pair that can run alone is left for the parallel part.
bool StepDispatcher::Prepare(btBroadphasePair& pair, const btDispatcherInfo& info) {
    if (passApart_ && PassOverApart(pair)) return false;
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!needsCollision(o0, o1)) return false;
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
    if (!pair.m_algorithm) pair.m_algorithm = findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm) return false;
    if (RunsAlone(pair.m_algorithm)) {
        deferred_.push_back(&pair);
        return true;
    }
    btManifoldResult result(&w0, &w1);
    pair.m_algorithm->processCollision(&w0, &w1, info, &result);
    return false;
}

void StepDispatcher::ProcessDeferred(int begin, int end, const btDispatcherInfo& info) {
    for (int i = begin; i < end; ++i) {
        btBroadphasePair& pair = *deferred_[static_cast<size_t>(i)];
        auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
        btManifoldResult result(&w0, &w1);
        retry_[static_cast<size_t>(i)] = !ProcessAlone(pair.m_algorithm, &w0, &w1, info, &result);
    }
}

void StepDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                               btDispatcher* dispatcher) {
    Workers& workers = Workers::Shared();
    if (!ParallelNarrowphaseEnabled() || workers.threadCount() == 1 ||
        info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE)
        return btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
    // The serial part, in Bullet's order: every algorithm and manifold is made here, in the order
    // the serial loop makes them.
    deferred_.clear();
    Collect collect;
    collect.self = this;
    collect.info = &info;
    collect.prepare = [](StepDispatcher* d, btBroadphasePair& p, const btDispatcherInfo& i) { return d->Prepare(p, i); };
    pairCache->processAllOverlappingPairs(&collect, dispatcher, info);
    // The pairs that run alone. Each writes only its own manifold (and its slot in retry_).
    const int n = static_cast<int>(deferred_.size());
    retry_.assign(deferred_.size(), 0);
    auto slice = [&](int begin, int end) { ProcessDeferred(begin, end, info); };
    workers.ParallelFor(n, kPairGrain, slice);
    ParallelNarrowphasePairs() += n;
    // A pair that found it needs its fallback made runs again here, whole (it changed nothing).
    for (int i = 0; i < n; ++i) {
        if (!retry_[static_cast<size_t>(i)]) continue;
        btBroadphasePair& pair = *deferred_[static_cast<size_t>(i)];
        auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
        btManifoldResult result(&w0, &w1);
        pair.m_algorithm->processCollision(&w0, &w1, info, &result);
        --ParallelNarrowphasePairs();
    }
}

}  // namespace engine::physics_detail
