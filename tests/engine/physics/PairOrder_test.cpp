// The pair cache that reaches Bullet's deterministic pair order with a radix sort: the same pairs
// visited in the same order as Bullet's own cache (side by side, fed the same proxies, including
// proxy ids past 16 bits and a callback that removes pairs as it goes), and a whole world of
// bodies and triggers ending bit for bit where it ends with Bullet's cache.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/core/Workers.h"
#include "engine/physics/Narrowphase.h"
#include "engine/physics/PairOrder.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Solver.h"

using namespace engine;
using namespace engine::physics_detail;

namespace {

using Visit = std::pair<int, int>;  // the pair's proxy ids, in visiting order

struct Recorder final : btOverlapCallback {
    std::vector<Visit> seen;
    int removeEvery = 0;  // 0: keep all; n: ask to remove every n-th pair visited
    bool processOverlap(btBroadphasePair& p) override {
        seen.emplace_back(p.m_pProxy0->getUid(), p.m_pProxy1->getUid());
        return removeEvery > 0 && seen.size() % static_cast<size_t>(removeEvery) == 0;
    }
};

// A broadphase on the given cache, fed a seeded set of boxes after `churn` proxies made and freed
// (so the ids start high), with a third of them moved and some removed (so the pair array is in
// no particular order).
struct PairScene {
    // ownWalk: the broadphase that walks the trees for a moved box's pairs itself.
    explicit PairScene(btOverlappingPairCache* cache, bool ownWalk = false)
        : owned(ownWalk ? std::make_unique<TreeWalkBroadphase>(cache) : std::make_unique<btDbvtBroadphase>(cache)),
          broadphase(*owned) {}
    // The broadphase frees only its trees: the proxies still in it go back one by one.
    ~PairScene() {
        for (btBroadphaseProxy* p : proxies)
            if (p) {
                broadphase.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(p, dispatcher);
                broadphase.destroyProxy(p, dispatcher);
            }
    }
    std::unique_ptr<btDbvtBroadphase> owned;
    btDbvtBroadphase& broadphase;
    std::vector<btBroadphaseProxy*> proxies;
    btDispatcher* dispatcher = nullptr;

    void Fill(int boxes, int churn, unsigned seed, btDispatcher* d) {
        dispatcher = d;
        const btVector3 unit(0.5f, 0.5f, 0.5f);
        for (int i = 0; i < churn; ++i)
            broadphase.destroyProxy(broadphase.createProxy(-unit, unit, 0, nullptr, 1, -1, d), d);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> at(-6.f, 6.f), size(0.2f, 1.5f);
        for (int i = 0; i < boxes; ++i) {
            btVector3 c(at(rng), at(rng) * 0.3f, at(rng)), h(size(rng), size(rng), size(rng));
            proxies.push_back(broadphase.createProxy(c - h, c + h, 0, nullptr, 1, -1, d));
        }
        broadphase.calculateOverlappingPairs(d);
        for (size_t i = 0; i < proxies.size(); i += 3) {
            btVector3 c(at(rng), at(rng) * 0.3f, at(rng)), h(size(rng), size(rng), size(rng));
            broadphase.setAabb(proxies[i], c - h, c + h, d);
        }
        for (size_t i = 1; i < proxies.size(); i += 7) {
            broadphase.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(proxies[i], d);
            broadphase.destroyProxy(proxies[i], d);
            proxies[i] = nullptr;
        }
        broadphase.calculateOverlappingPairs(d);
    }
};

}  // namespace

TEST(PairOrder, VisitsPairsAsBulletsCacheDoes) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDispatcherInfo info;
    info.m_deterministicOverlappingPairs = true;
    struct Case {
        const char* what;
        int boxes, churn, removeEvery;
    } cases[] = {
        {"no pairs", 0, 0, 0},
        {"one box, no pair", 1, 0, 0},
        {"a handful", 6, 0, 0},
        {"a crowd", 400, 0, 0},
        {"a crowd with ids past 16 bits", 400, 70000, 0},
        {"the callback removing every fifth pair", 400, 300, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        btHashedOverlappingPairCache bulletCache;
        OrderedPairCache ours;
        PairScene a(&bulletCache), b(&ours);
        a.Fill(c.boxes, c.churn, 7, &dispatcher);
        b.Fill(c.boxes, c.churn, 7, &dispatcher);
        const int pairs = ours.getNumOverlappingPairs();
        ASSERT_EQ(pairs, bulletCache.getNumOverlappingPairs());
        if (c.boxes >= 400) {
            EXPECT_GT(pairs, 200);
        }
        Recorder ra, rb;
        ra.removeEvery = rb.removeEvery = c.removeEvery;
        bulletCache.processAllOverlappingPairs(&ra, &dispatcher, info);
        ours.processAllOverlappingPairs(&rb, &dispatcher, info);
        EXPECT_EQ(rb.seen, ra.seen);
        EXPECT_EQ(ours.getNumOverlappingPairs(), bulletCache.getNumOverlappingPairs());
        if (c.removeEvery > 0) {
            EXPECT_LT(ours.getNumOverlappingPairs(), pairs);
        }
        if (c.churn > 65536 && !rb.seen.empty()) {
            EXPECT_GT(rb.seen.front().first, 65536);
        }
        // What the order is: descending by (lower id, higher id).
        for (size_t i = 1; i < rb.seen.size() && c.removeEvery == 0; ++i) EXPECT_GT(rb.seen[i - 1], rb.seen[i]);
    }
}

namespace {
std::vector<Visit> PairArray(btOverlappingPairCache& cache) {
    std::vector<Visit> out;
    btBroadphasePairArray& pa = cache.getOverlappingPairArray();
    for (int i = 0; i < pa.size(); ++i)
        out.emplace_back(pa[i].m_pProxy0->getUid(), pa[i].m_pProxy1->getUid());
    return out;
}
}  // namespace

// Taking proxies out (each one's pairs found from its count, not by walking every pair) leaves the
// pair array in the very order Bullet's cache leaves it, slot for slot, through rounds of boxes
// moved, taken out and put in; and each proxy's count is its number of pairs.
TEST(PairOrder, TakingProxiesOutLeavesThePairArrayAsBulletsCacheDoes) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btHashedOverlappingPairCache bulletCache;
    OrderedPairCache ours;
    PairScene a(&bulletCache), b(&ours);
    a.Fill(300, 0, 11, &dispatcher);
    b.Fill(300, 0, 11, &dispatcher);
    ASSERT_EQ(PairArray(ours), PairArray(bulletCache));
    ASSERT_GT(ours.getNumOverlappingPairs(), 150);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-6.f, 6.f), size(0.2f, 1.5f);
    int removedWithPairs = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < 6; ++k) {
            const size_t i = rng() % a.proxies.size();
            if (!a.proxies[i]) {
                // Put a box back where the slot was emptied.
                btVector3 c(at(rng), at(rng) * 0.3f, at(rng)), h(size(rng), size(rng), size(rng));
                a.proxies[i] = a.broadphase.createProxy(c - h, c + h, 0, nullptr, 1, -1, &dispatcher);
                b.proxies[i] = b.broadphase.createProxy(c - h, c + h, 0, nullptr, 1, -1, &dispatcher);
            } else if (rng() % 2) {
                btVector3 c(at(rng), at(rng) * 0.3f, at(rng)), h(size(rng), size(rng), size(rng));
                a.broadphase.setAabb(a.proxies[i], c - h, c + h, &dispatcher);
                b.broadphase.setAabb(b.proxies[i], c - h, c + h, &dispatcher);
            } else {
                removedWithPairs += ours.PairsOf(b.proxies[i]) > 0;
                // As a world does: the pairs' algorithms first, then the pairs with the proxy.
                bulletCache.cleanProxyFromPairs(a.proxies[i], &dispatcher);
                ours.cleanProxyFromPairs(b.proxies[i], &dispatcher);
                a.broadphase.destroyProxy(a.proxies[i], &dispatcher);
                b.broadphase.destroyProxy(b.proxies[i], &dispatcher);
                a.proxies[i] = b.proxies[i] = nullptr;
            }
            ASSERT_EQ(PairArray(ours), PairArray(bulletCache));
        }
        a.broadphase.calculateOverlappingPairs(&dispatcher);
        b.broadphase.calculateOverlappingPairs(&dispatcher);
        ASSERT_EQ(PairArray(ours), PairArray(bulletCache));
        for (btBroadphaseProxy* p : b.proxies) {
            if (!p) continue;
            int n = 0;
            for (const Visit& v : PairArray(ours)) n += v.first == p->getUid() || v.second == p->getUid();
            ASSERT_EQ(ours.PairsOf(p), n);
        }
    }
    EXPECT_GT(removedWithPairs, 20);
}

// A moved box's new pairs found by our own walk of the trees (and a pair already there found
// before the filter is asked): the pair array slot for slot as Bullet's broadphase and cache leave
// it, and the same count of pairs offered (the cleanup's slice depends on it), through steps of
// boxes drifting (inside their fattened volumes and out of them), resting (into the other tree)
// and moving again, jumping, and pairs the filter refuses.
TEST(PairOrder, TreeWalkFindsThePairsBulletsWalkFinds) {
    struct Refuse final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return (p0->getUid() + p1->getUid()) % 5 != 0;
        }
    } refuse;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btHashedOverlappingPairCache bulletCache;
    OrderedPairCache ours;
    bulletCache.setOverlapFilterCallback(&refuse);
    ours.setOverlapFilterCallback(&refuse);
    PairScene a(&bulletCache), b(&ours, true);
    a.Fill(300, 0, 13, &dispatcher);
    b.Fill(300, 0, 13, &dispatcher);
    ASSERT_EQ(PairArray(ours), PairArray(bulletCache));
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> at(-6.f, 6.f), size(0.2f, 1.5f), drift(-0.12f, 0.12f);
    std::vector<btVector3> lo(a.proxies.size()), hi(a.proxies.size()), vel(a.proxies.size());
    for (size_t i = 0; i < a.proxies.size(); ++i) {
        if (!a.proxies[i]) continue;
        a.broadphase.getAabb(a.proxies[i], lo[i], hi[i]);
        vel[i] = btVector3(drift(rng), drift(rng) * 0.2f, drift(rng));
    }
    int walked = 0;
    for (int step = 0; step < 80; ++step) {
        SCOPED_TRACE(step);
        for (size_t i = 0; i < a.proxies.size(); ++i) {
            if (!a.proxies[i]) continue;
            const unsigned roll = rng() % 100;
            if (roll < 25) continue;  // at rest this step (after two, in the resting tree)
            if (roll < 27) {
                const btVector3 c(at(rng), at(rng) * 0.3f, at(rng)), h(size(rng), size(rng), size(rng));
                lo[i] = c - h;
                hi[i] = c + h;
            } else {
                lo[i] += vel[i];
                hi[i] += vel[i];
            }
            const unsigned updatesBefore = a.broadphase.m_updates_done;
            a.broadphase.setAabb(a.proxies[i], lo[i], hi[i], &dispatcher);
            b.broadphase.setAabb(b.proxies[i], lo[i], hi[i], &dispatcher);
            walked += a.broadphase.m_updates_done != updatesBefore;
            ASSERT_EQ(b.broadphase.m_newpairs, a.broadphase.m_newpairs) << "box " << i;
            ASSERT_EQ(b.broadphase.m_needcleanup, a.broadphase.m_needcleanup) << "box " << i;
        }
        ASSERT_EQ(PairArray(ours), PairArray(bulletCache));
        a.broadphase.calculateOverlappingPairs(&dispatcher);
        b.broadphase.calculateOverlappingPairs(&dispatcher);
        ASSERT_EQ(PairArray(ours), PairArray(bulletCache));
        ASSERT_EQ(b.broadphase.m_sets[1].m_leaves, a.broadphase.m_sets[1].m_leaves);
    }
    EXPECT_GT(walked, 3000);  // boxes did leave their fattened volumes
    EXPECT_GT(ours.getNumOverlappingPairs(), 100);
}

namespace {

// Upright walkers and tumbling bodies packed together, pushing through two trigger volumes into
// the corner of two walls: the positions after three seconds, made with either cache.
std::vector<glm::vec3> CrowdRun(bool ordered, bool passApart = true, bool inlineSolver = true,
                                int threads = 1, std::vector<glm::quat>* rotations = nullptr,
                                bool splitPairs = true, bool ownTreeWalk = true) {
    OrderedPairCacheEnabled() = ordered;
    TreeWalkEnabled() = ownTreeWalk;
    ParallelNarrowphaseEnabled() = splitPairs;
    PassApartPairsEnabled() = passApart;
    InlineSolverEnabled() = inlineSolver;
    const int threadsBefore = Workers::Shared().threadCount();
    Workers::Shared().SetThreadCount(threads);
    std::vector<glm::vec3> out;
    {
        Runtime rt;
        auto box = [](const glm::vec3& at, const glm::vec3& size, bool trigger) {
            auto* go = GameObject::Create("box");
            go->transform()->SetPosition(at);
            go->AddComponent<BoxCollider>(size)->SetIsTrigger(trigger);
        };
        box({0, -0.5f, 0}, {20, 1, 20}, false);
        box({4, 1, 0}, {0.4f, 2, 8}, false);
        box({0, 1, 4}, {8, 2, 0.4f}, false);
        box({1, 1, 1}, {2, 2, 2}, true);
        box({-2, 1, 2}, {1.5f, 2, 1.5f}, true);
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 60; ++i) {
            auto* go = GameObject::Create("walker");
            go->transform()->SetPosition({1.f + static_cast<float>(i % 6) * 0.42f, 0.62f + static_cast<float>(i / 30) * 1.3f,
                                          -3.f + static_cast<float>((i / 6) % 5) * 0.42f});
            go->AddComponent<CapsuleCollider>(0.2f, 1.2f);
            auto* rb = go->AddComponent<Rigidbody>();
            rb->SetDrag(1.5f);
            if (i % 5 != 0) rb->SetConstraints(kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ);
            rb->SetVelocity({3.f, 0, 1.f + static_cast<float>(i % 3)});
            bodies.push_back(rb);
        }
        // Carts of two boxes each (one compound shape): a pair with one has a manifold per box, and
        // those tie in Bullet's island order, so the order the pairs were visited shows.
        for (int i = 0; i < 4; ++i) {
            auto* cart = GameObject::Create("cart");
            cart->transform()->SetPosition({-1.f, 0.5f, -3.f + static_cast<float>(i) * 1.1f});
            for (float dx : {-0.3f, 0.3f}) {
                auto* part = GameObject::Create("part", cart->transform());
                part->transform()->SetLocalPosition({dx, 0, 0});
                part->AddComponent<BoxCollider>(glm::vec3(0.55f, 0.9f, 0.9f));
            }
            auto* rb = cart->AddComponent<Rigidbody>();
            rb->SetVelocity({4.f, 0, 0.5f});
            bodies.push_back(rb);
        }
        for (int f = 0; f < 180; ++f) rt.Frame(1.f / 60.f);
        for (Rigidbody* rb : bodies) {
            out.push_back(rb->transform()->position());
            if (rotations) rotations->push_back(rb->transform()->rotation());
        }
    }
    Workers::Shared().SetThreadCount(threadsBefore);
    ParallelNarrowphaseEnabled() = true;
    OrderedPairCacheEnabled() = true;
    TreeWalkEnabled() = true;
    PassApartPairsEnabled() = true;
    InlineSolverEnabled() = true;
    return out;
}

}  // namespace

TEST(PairOrder, SameWorldAsWithBulletsCache) {
    const std::vector<glm::vec3> ours = CrowdRun(true);
    const std::vector<glm::vec3> bullet = CrowdRun(false);
    ASSERT_EQ(ours.size(), bullet.size());
    int moved = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        // Bit for bit: the same contacts in the same order.
        EXPECT_EQ(ours[i].x, bullet[i].x) << i;
        EXPECT_EQ(ours[i].y, bullet[i].y) << i;
        EXPECT_EQ(ours[i].z, bullet[i].z) << i;
        moved += ours[i].x > 2.6f;
    }
    EXPECT_GT(moved, 20);  // the crowd did press on towards the walls
}

// Pairs whose own boxes (each grown by the contact threshold) are apart and whose manifolds are
// empty are passed over: nothing Bullet's callback could find there, so the same world bit for
// bit, carts and tumbling bodies included.
TEST(PairOrder, PassingOverPairsApartChangesNothing) {
    const long long before = PassedApartPairs();
    const std::vector<glm::vec3> passed = CrowdRun(true, true);
    const long long skipped = PassedApartPairs() - before;
    const std::vector<glm::vec3> all = CrowdRun(true, false);
    EXPECT_EQ(PassedApartPairs() - before, skipped);  // switched off, none passed over
    EXPECT_GT(skipped, 1000);
    ASSERT_EQ(passed.size(), all.size());
    for (size_t i = 0; i < passed.size(); ++i) {
        EXPECT_EQ(passed[i].x, all[i].x) << i;
        EXPECT_EQ(passed[i].y, all[i].y) << i;
        EXPECT_EQ(passed[i].z, all[i].z) << i;
    }
}

// The solver's contact iterations inlined: the same impulses, so the same world bit for bit.
TEST(PairOrder, InlineSolverMovesTheCrowdAsBulletsDoes) {
    const std::vector<glm::vec3> inlined = CrowdRun(true, true, true);
    const std::vector<glm::vec3> bullet = CrowdRun(true, true, false);
    ASSERT_EQ(inlined.size(), bullet.size());
    for (size_t i = 0; i < inlined.size(); ++i) {
        EXPECT_EQ(inlined[i].x, bullet[i].x) << i;
        EXPECT_EQ(inlined[i].y, bullet[i].y) << i;
        EXPECT_EQ(inlined[i].z, bullet[i].z) << i;
    }
}

// The broadphase's own walk for a moved body's pairs: the same pairs in the same order, so the
// same world bit for bit, carts and tumbling bodies included.
TEST(PairOrder, TreeWalkMovesTheCrowdAsBulletsWalkDoes) {
    std::vector<glm::quat> oursTurns, bulletTurns;
    const std::vector<glm::vec3> ours = CrowdRun(true, true, true, 1, &oursTurns, true, true);
    const std::vector<glm::vec3> bullet = CrowdRun(true, true, true, 1, &bulletTurns, true, false);
    ASSERT_EQ(ours.size(), bullet.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].x, bullet[i].x) << i;
        EXPECT_EQ(ours[i].y, bullet[i].y) << i;
        EXPECT_EQ(ours[i].z, bullet[i].z) << i;
        EXPECT_EQ(oursTurns[i], bulletTurns[i]) << i;
    }
}

// The narrowphase in two kinds of pairs (those that may make something first, in Bullet's order,
// then the rest) spread over worker threads: each pair's own points, the manifolds made in the
// serial order, so the same world as Bullet's own loop bit for bit with any thread count (one
// thread: every pair through our near callback in Bullet's order), carts and tumbling bodies
// included (and the same again run to run with threads).
TEST(PairOrder, ThreadsMoveTheCrowdAsBulletsLoopDoes) {
    std::vector<glm::quat> serialTurns;
    const std::vector<glm::vec3> serial = CrowdRun(true, true, true, 1, &serialTurns, false);
    const int minPairs = ParallelNarrowphaseMinPairs();
    ParallelNarrowphaseMinPairs() = 1;  // this crowd is smaller than the game's packed stops
    for (int threads : {1, 2, 4, 4}) {
        const long long before = ParallelNarrowphasePairs();
        std::vector<glm::quat> turns;
        const std::vector<glm::vec3> spread = CrowdRun(true, true, true, threads, &turns);
        if (threads > 1) {
            EXPECT_GT(ParallelNarrowphasePairs() - before, 10000) << threads << " threads: the pairs ran apart";
        }
        ASSERT_EQ(spread.size(), serial.size());
        for (size_t i = 0; i < serial.size(); ++i) {
            EXPECT_EQ(spread[i].x, serial[i].x) << threads << " threads, body " << i;
            EXPECT_EQ(spread[i].y, serial[i].y) << threads << " threads, body " << i;
            EXPECT_EQ(spread[i].z, serial[i].z) << threads << " threads, body " << i;
            EXPECT_EQ(turns[i], serialTurns[i]) << threads << " threads, body " << i;
        }
    }
    // Below the threshold the same pairs run on the stepping thread, in the same way.
    ParallelNarrowphaseMinPairs() = 1 << 30;
    const long long before = ParallelNarrowphasePairs();
    EXPECT_EQ(CrowdRun(true, true, true, 4), serial);
    EXPECT_EQ(ParallelNarrowphasePairs(), before);
    ParallelNarrowphaseMinPairs() = minPairs;
}
