#include "engine/physics/PairOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

bool& OrderedPairCacheEnabled() {
    static bool on = true;
    return on;
}

bool OrderedPairCache::VisitOrder(std::vector<int>& out) {
    out.clear();
    btBroadphasePairArray& pa = getOverlappingPairArray();
    const int n = pa.size();
    if (n == 0) return true;
    // Key = (id0, id1, index) packed high to low; ids and index need this many bits each.
    uint32_t maxId = 0;
    for (int i = 0; i < n; ++i) {
        const btBroadphasePair& p = pa[i];
        if (!p.m_pProxy0 || !p.m_pProxy1 || p.m_pProxy0->m_uniqueId < 0 || p.m_pProxy1->m_uniqueId < 0) return false;
        maxId |= static_cast<uint32_t>(p.m_pProxy0->m_uniqueId) | static_cast<uint32_t>(p.m_pProxy1->m_uniqueId);
    }
    const int idBits = std::max(1, static_cast<int>(std::bit_width(maxId)));
    const int indexBits = std::max(1, static_cast<int>(std::bit_width(static_cast<uint32_t>(n - 1))));
    if (2 * idBits + indexBits > 64) return false;
    keys_.resize(static_cast<size_t>(n));
    scratch_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const btBroadphasePair& p = pa[i];
        keys_[static_cast<size_t>(i)] = (static_cast<uint64_t>(p.m_pProxy0->m_uniqueId) << (idBits + indexBits)) |
                                        (static_cast<uint64_t>(p.m_pProxy1->m_uniqueId) << indexBits) |
                                        static_cast<uint64_t>(i);
    }
    // Least significant digit first over the id bits only (the index bits are unique per pair and
    // only travel along): 8-bit digits, stable passes; a digit every key shares is skipped.
    constexpr int kDigit = 8;
    constexpr uint64_t kMask = (uint64_t{1} << kDigit) - 1;
    const int top = 2 * idBits + indexBits;
    uint64_t* src = keys_.data();
    uint64_t* dst = scratch_.data();
    std::array<uint32_t, (1u << kDigit) + 1> count;
    for (int shift = indexBits; shift < top; shift += kDigit) {
        count.fill(0);
        for (int i = 0; i < n; ++i) ++count[((src[i] >> shift) & kMask) + 1];
        if (count[((src[0] >> shift) & kMask) + 1] == static_cast<uint32_t>(n)) continue;
        for (size_t d = 0; d + 1 < count.size(); ++d) count[d + 1] += count[d];
        for (int i = 0; i < n; ++i) dst[count[(src[i] >> shift) & kMask]++] = src[i];
        std::swap(src, dst);
    }
    // Ascending now; Bullet visits the highest key first.
    const uint64_t indexMask = (uint64_t{1} << indexBits) - 1;
    // Room to grow by half again: a crowd's pair count creeping up a pair at a time would
    // otherwise take a fresh block most steps.
    if (out.capacity() < static_cast<size_t>(n)) out.reserve(static_cast<size_t>(n) * 3 / 2);
    out.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = static_cast<int>(src[n - 1 - i] & indexMask);
    return true;
}

void OrderedPairCache::Count(const btBroadphaseProxy* p, int delta) {
    if (!counting_) return;
    const int id = p->m_uniqueId;
    if (id < 0 || id >= kMaxCountedId) {
        counting_ = false;
        pairsOf_.clear();
        pairsOf_.shrink_to_fit();
        return;
    }
    if (static_cast<size_t>(id) >= pairsOf_.size())
        pairsOf_.resize(std::max<size_t>(static_cast<size_t>(id) + 1, pairsOf_.size() * 2), 0);
    pairsOf_[static_cast<size_t>(id)] += delta;
}

int OrderedPairCache::PairsOf(const btBroadphaseProxy* p) const {
    if (!counting_) return -1;
    const int id = p->m_uniqueId;
    if (id < 0) return -1;
    return static_cast<size_t>(id) < pairsOf_.size() ? pairsOf_[static_cast<size_t>(id)] : 0;
}

btBroadphasePair* OrderedPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
    // Most leaves a moved box's walk meets are pairs already there: found before the filter is
    // asked (Bullet asks it first, then finds the pair; the pair is the same either way, and the
    // broadphase, the only caller, does not read what comes back).
    if (btBroadphasePair* pair = btHashedOverlappingPairCache::findPair(proxy0, proxy1)) return pair;
    const int before = btHashedOverlappingPairCache::getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (btHashedOverlappingPairCache::getNumOverlappingPairs() != before) {
        Count(proxy0, 1);
        Count(proxy1, 1);
        ++changes_;
    }
    return pair;
}

void* OrderedPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                              btDispatcher* dispatcher) {
    const int before = btHashedOverlappingPairCache::getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (btHashedOverlappingPairCache::getNumOverlappingPairs() != before) {
        Count(proxy0, -1);
        Count(proxy1, -1);
        ++changes_;
    }
    return info;
}

// Bullet's walk (a removed pair's slot takes the last pair, which is looked at next), begun at the
// proxy's first pair when the walk that just cleaned its pairs found it (nothing before it matches
// or moves), ended once the proxy has no pair left.
void OrderedPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                             btDispatcher* dispatcher) {
    int left = PairsOf(proxy);
    if (left < 0)
        return btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
    if (left == 0) return;
    btBroadphasePairArray& pa = btHashedOverlappingPairCache::getOverlappingPairArray();
    int i = cleaned_.proxy == proxy && cleaned_.changes == changes_ ? cleaned_.first : 0;
    while (left > 0 && i < pa.size()) {
        btBroadphasePair& p = pa[i];
        if (p.m_pProxy0 == proxy || p.m_pProxy1 == proxy) {
            removeOverlappingPair(p.m_pProxy0, p.m_pProxy1, dispatcher);
            --left;
        } else {
            ++i;
        }
    }
}

// The proxy's pairs lose their algorithms (and so their manifolds), in array order as Bullet's.
// A world removing an object cleans its pairs and then removes them: where the first one is is
// kept for that.
void OrderedPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    int left = PairsOf(proxy);
    if (left < 0) return btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
    btBroadphasePairArray& pa = btHashedOverlappingPairCache::getOverlappingPairArray();
    int first = -1;
    for (int i = 0; left > 0 && i < pa.size(); ++i) {
        btBroadphasePair& p = pa[i];
        if (p.m_pProxy0 == proxy || p.m_pProxy1 == proxy) {
            if (first < 0) first = i;
            cleanOverlappingPair(p, dispatcher);
            --left;
        }
    }
    cleaned_ = {proxy, changes_, std::max(first, 0)};
}

void OrderedPairCache::processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                                  const btDispatcherInfo& info) {
    static thread_local std::vector<int> order;
    if (!info.m_deterministicOverlappingPairs || !VisitOrder(order))
        return btHashedOverlappingPairCache::processAllOverlappingPairs(callback, dispatcher, info);
    // As Bullet's loop: a pair the callback asks to remove goes at once and the position is not
    // advanced (the dispatcher's callback never asks).
    btBroadphasePairArray& pa = getOverlappingPairArray();
    for (size_t i = 0; i < order.size();) {
        btBroadphasePair* pair = &pa[order[i]];
        if (callback->processOverlap(*pair))
            removeOverlappingPair(pair->m_pProxy0, pair->m_pProxy1, dispatcher);
        else
            ++i;
    }
}

bool& TreeWalkEnabled() {
    static bool on = true;
    return on;
}

void TreeWalkBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                 btDispatcher* dispatcher) {
    if (m_deferedcollide) return btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    // Bullet's update, told to leave the walk to the pair search (which it then does not run:
    // that is only with deferred collision on). It marks the cleanup needed exactly when it would
    // have walked.
    const bool cleanupBefore = m_needcleanup;
    m_needcleanup = false;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    const bool walk = m_needcleanup;
    m_needcleanup = cleanupBefore || walk;
    if (!walk) return;
    const btDbvtNode* leaf = static_cast<btDbvtProxy*>(proxy)->leaf;
    Walk(m_sets[1].m_root, leaf);  // the resting set first, as Bullet
    Walk(m_sets[0].m_root, leaf);
}

// Bullet's collideTTpersistentStack(root, leaf): a node equal to the leaf is passed over, one
// apart from it ends there, an inner node gives its children (child 0 pushed first, so child 1 is
// looked at first), and a leaf is a pair for the cache, counted as new.
void TreeWalkBroadphase::Walk(const btDbvtNode* root, const btDbvtNode* leaf) {
    if (!root) return;
    const btVector3& lo = leaf->volume.Mins();
    const btVector3& hi = leaf->volume.Maxs();
#if defined(__SSE2__)
    const __m128 lo4 = _mm_loadu_ps(&lo.x()), hi4 = _mm_loadu_ps(&hi.x());
#else
    const btScalar loX = lo.x(), loY = lo.y(), loZ = lo.z(), hiX = hi.x(), hiY = hi.y(), hiZ = hi.z();
#endif
    auto* moved = static_cast<btBroadphaseProxy*>(leaf->data);
    static thread_local std::vector<const btDbvtNode*> nodes(64);  // kept across worlds
    const btDbvtNode** stack = nodes.data();
    size_t capacity = nodes.size(), depth = 0;
    stack[depth++] = root;
    do {
        const btDbvtNode* n = stack[--depth];
        if (n == leaf) continue;
        const btVector3& nlo = n->volume.Mins();
        const btVector3& nhi = n->volume.Maxs();
        // Bullet's Intersect(node, leaf): on every axis node min <= leaf max and node max >= leaf
        // min (false where a value is NaN, as there); the fourth lane is not looked at.
#if defined(__SSE2__)
        const __m128 meets = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(&nlo.x()), hi4), _mm_cmpge_ps(_mm_loadu_ps(&nhi.x()), lo4));
        if ((_mm_movemask_ps(meets) & 7) != 7) continue;
#else
        if (!(nlo.x() <= hiX && nhi.x() >= loX && nlo.y() <= hiY && nhi.y() >= loY && nlo.z() <= hiZ &&
              nhi.z() >= loZ))
            continue;
#endif
        if (n->isinternal()) {
            if (depth + 2 > capacity) {
                nodes.resize(capacity * 2);
                stack = nodes.data();
                capacity = nodes.size();
            }
            stack[depth++] = n->childs[0];
            stack[depth++] = n->childs[1];
        } else {
            m_paircache->addOverlappingPair(static_cast<btBroadphaseProxy*>(n->data), moved);
            ++m_newpairs;
        }
    } while (depth);
}

}  // namespace engine::physics_detail
