#pragma once
// Internal to engine/physics: Bullet's hashed pair cache with a faster way to the order it already
// uses. With deterministic pairs on, Bullet visits the pairs every step in descending order of
// their proxies' unique ids (lower id first within a pair, so each key is unique) and re-sorts the
// whole array with a comparison quicksort to get there. This cache reaches the same order with a
// radix sort of packed keys: the same pairs in the same order, so the same contacts and the same
// play, in a fraction of the time.
//
// It also counts each proxy's pairs, so that taking a proxy out (every removal and rebuild of a
// body) does not walk the whole pair array, twice, to find pairs it does not have: a level start
// takes hundreds of bodies out and puts them back among thousands of pairs. A proxy with pairs
// has them removed by the same walk as Bullet's (ascending position, the last pair moved into a
// freed slot looked at again), begun at its first pair when the walk that cleaned its pairs just
// before found it, and stopped once its last pair is gone, so the array ends as it does with
// Bullet's cache.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class OrderedPairCache final : public btHashedOverlappingPairCache {
public:
    using btHashedOverlappingPairCache::processAllOverlappingPairs;
    void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                    const btDispatcherInfo& info) override;

    // Indices into the pair array in the order the pairs are visited (for tests): descending by
    // (lower unique id, higher unique id). False when some pair has no proxy or a negative id or
    // the keys do not fit 64 bits (Bullet's own sort is used then).
    bool VisitOrder(std::vector<int>& out);

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // How many pairs hold the proxy (-1: not counted; Bullet's walks are used then).
    int PairsOf(const btBroadphaseProxy* proxy) const;

private:
    std::vector<uint64_t> keys_, scratch_;
    // Pairs per proxy, by unique id (dense: ids count up from 1 in each broadphase). Off for good
    // once a proxy's id does not fit (negative or past kMaxCountedId).
    static constexpr int kMaxCountedId = 1 << 24;
    std::vector<int> pairsOf_;
    bool counting_ = true;
    void Count(const btBroadphaseProxy* p, int delta);
    // The last proxy whose pairs were cleaned, where its first pair was, and the array's
    // changes (pairs added or removed) by then: its removal starts there while nothing changed.
    struct Cleaned {
        const btBroadphaseProxy* proxy = nullptr;
        uint64_t changes = 0;
        int first = 0;
    } cleaned_;
    uint64_t changes_ = 0;
};

// Whether worlds made from now on use this cache (on by default; tests compare with Bullet's).
bool& OrderedPairCacheEnabled();

// Bullet's dbvt broadphase with one part done here: the walk that looks for a moved box's new
// pairs. When a box leaves its fattened volume (a walking passenger every step or two), Bullet
// walks both trees against it with a stack of node pairs and a virtual call per overlapping leaf;
// a packed stop makes ~250 such walks a step. This walk visits the same nodes in the same order
// (child 1's side first) against the one box, and offers the same leaves to the pair cache in the
// same order and counts them as Bullet does (the cleanup's slice of pairs depends on that count),
// so the pair array comes out slot for slot the same. Everything else (the fattened volumes, the
// stages, the cleanup) is Bullet's own code: its update runs with the walk held back.
class TreeWalkBroadphase final : public btDbvtBroadphase {
public:
    explicit TreeWalkBroadphase(btOverlappingPairCache* cache) : btDbvtBroadphase(cache) {}
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

private:
    void Walk(const btDbvtNode* root, const btDbvtNode* leaf);
};

// Whether worlds made from now on use it (on by default; tests compare with Bullet's walk).
bool& TreeWalkEnabled();

}  // namespace engine::physics_detail
