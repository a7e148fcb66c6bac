#pragma once
// Internal to engine/physics: Bullet's hashed pair cache with a faster way to the order it already
// uses. With deterministic pairs on, Bullet visits the pairs every step in descending order of
// their proxies' unique ids (lower id first within a pair, so each key is unique) and re-sorts the
// whole array with a comparison quicksort to get there. This cache reaches the same order with a
// radix sort of packed keys: the same pairs in the same order, so the same contacts and the same
// play, in a fraction of the time.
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

private:
    std::vector<uint64_t> keys_, scratch_;
};

// Whether worlds made from now on use this cache (on by default; tests compare with Bullet's).
bool& OrderedPairCacheEnabled();

}  // namespace engine::physics_detail
