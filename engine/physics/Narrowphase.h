#pragma once
// Internal to engine/physics: the narrowphase with the pairs' own work spread over the worker
// pool. Each pair's algorithm writes only the pair's own manifold and reads poses nothing changes
// during the narrowphase, so most pairs can run on any thread. A pair that may make something (an
// algorithm, a manifold, a compound's child algorithms: the pools and the dispatcher's manifold
// list are not thread-safe, and the order manifolds are made in breaks ties in the solver) runs
// first, on the stepping thread, in Bullet's own pair order among such pairs; the rest, which make
// nothing, then run in parallel. Every pair ends the step with the same points as in the serial
// loop, so play is the same bit for bit whatever the thread count. With one thread every pair
// runs on the stepping thread in Bullet's order, through the same near callback.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::physics_detail {

class StepDispatcher final : public btCollisionDispatcher {
public:
    // passApart: pass over pairs too far apart for any contact (the near callback's test).
    StepDispatcher(btCollisionConfiguration* config, bool passApart);

    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;

    // The deferred pairs [begin, end) (a slice on a worker).
    void ProcessDeferred(int begin, int end, const btDispatcherInfo& info);

private:
    void RunSerial(btBroadphasePair& pair, const btDispatcherInfo& info);
    // Bullet's near callback for one pair, without the pairs-apart test.
    void RunPair(btBroadphasePair& pair, const btDispatcherInfo& info);

    bool passApart_;
    std::vector<btBroadphasePair*> deferred_, serial_;
    std::vector<unsigned char> left_;  // per deferred pair: done, to run again here, passed over
};

// Whether worlds made from now on spread the narrowphase over the worker pool (on by default;
// tests compare with Bullet's serial loop). With one worker thread the serial loop runs anyway.
bool& ParallelNarrowphaseEnabled();
// Pairs that may run alone are spread over the workers when at least this many (768; fewer run
// on the stepping thread, in the same way), and the pair-steps so spread since the process
// started (for tests and benchmarks).
int& ParallelNarrowphaseMinPairs();
long long& ParallelNarrowphasePairs();

// Whether the pair's own algorithm may run on a worker: it touches only its own manifold, which
// already exists, and would make nothing (TriggerOverlap.cpp).
bool RunsAlone(btCollisionAlgorithm* algorithm);
// Runs such an algorithm; false, having changed nothing, when it turns out to need something
// only the stepping thread may do (the box/capsule pair's Bullet fallback made on first need).
bool ProcessAlone(btCollisionAlgorithm* algorithm, const btCollisionObjectWrapper* w0,
                  const btCollisionObjectWrapper* w1, const btDispatcherInfo& info, btManifoldResult* result);

}  // namespace engine::physics_detail
