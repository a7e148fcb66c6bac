// The exact box/capsule distance (upright or tilted) used for trigger and solid pairs, checked against
// Bullet's own GJK/EPA answer on a table of poses (distance, and the normal near contact), then
// through the real layer: enter/stay/exit the same with and without the fast path (including a
// capsule that is part of a compound body), and bodies resting, sliding along and stopped by
// turned boxes ending where Bullet's algorithm leaves them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/physics/ContactPoints.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/TriggerOverlap.h"

using namespace engine;
using namespace engine::physics_detail;

namespace {

// Bullet's distance for the pair with its default algorithms (what the game used before).
struct BulletReference {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    btVector3 normalOnCapsule{0, 0, 0};  // of the deepest point: from the capsule towards the box

    // The deepest point's distance, or +inf when Bullet reports no point.
    float Distance(btBoxShape& box, const btTransform& bp, btCapsuleShape& cap, const btTransform& cp) {
        btCollisionObject a, b;
        a.setCollisionShape(&box);
        a.setWorldTransform(bp);
        b.setCollisionShape(&cap);
        b.setWorldTransform(cp);
        struct Cb final : btCollisionWorld::ContactResultCallback {
            float best = INFINITY;
            btVector3 normal{0, 0, 0};
            btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                if (p.getDistance() < best) {
                    best = static_cast<float>(p.getDistance());
                    normal = p.m_normalWorldOnB;
                }
                return 0;
            }
        } cb;
        world.contactPairTest(&a, &b, cb);
        normalOnCapsule = cb.normal;
        return cb.best;
    }
};

struct Pose {
    const char* what;
    glm::vec3 half;      // box half extents
    glm::vec3 boxEuler;  // degrees
    glm::vec3 capPos;    // world
    glm::vec3 capEuler;  // degrees (axis stays parallel to a box axis unless the row says so)
    float radius, height;
};

btTransform Tf(const glm::vec3& pos, const glm::vec3& eulerDeg) {
    glm::quat q(glm::radians(eulerDeg));
    return btTransform(ToBt(q), ToBt(pos));
}

}  // namespace

TEST(TriggerOverlap, MatchesBulletOnATableOfPoses) {
    const float r = 0.225f, h = 0.9f;  // a passenger: 0.45 m wide, 0.9 m tall
    std::vector<Pose> rows = {
        {"centred", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, r, h},
        {"beside a face, apart", {1, 0.5f, 1}, {0, 0, 0}, {1.3f, 0, 0}, {0, 0, 0}, r, h},
        {"beside a face, 1 cm in", {1, 0.5f, 1}, {0, 0, 0}, {1.215f, 0, 0}, {0, 0, 0}, r, h},
        {"beside a face, 1 cm out", {1, 0.5f, 1}, {0, 0, 0}, {1.235f, 0, 0}, {0, 0, 0}, r, h},
        {"above, cap touching 2 cm deep", {1, 0.2f, 1}, {0, 0, 0}, {0.3f, 0.63f, 0}, {0, 0, 0}, r, h},
        {"below, apart", {1, 0.2f, 1}, {0, 0, 0}, {0, -0.7f, 0}, {0, 0, 0}, r, h},
        {"near a vertical edge, outside", {1, 1, 1}, {0, 0, 0}, {1.18f, 0, 1.18f}, {0, 0, 0}, r, h},
        {"near a vertical edge, inside", {1, 1, 1}, {0, 0, 0}, {1.1f, 0, 1.1f}, {0, 0, 0}, r, h},
        {"box turned 30 about y", {0.6f, 1, 2}, {0, 30, 0}, {0.9f, 0.2f, 0.1f}, {0, 0, 0}, r, h},
        {"box turned 45, capsule turned 80 about y", {0.6f, 1, 2}, {0, 45, 0}, {-0.6f, 0, 0.8f}, {0, 80, 0}, r,
         h},
        {"box lying on its side, capsule along its axis", {0.5f, 2, 0.5f}, {0, 0, 90}, {0, 0.6f, 0}, {0, 0, 90},
         r, h},
        {"thin door volume, capsule through it", {0.8f, 1, 0.05f}, {0, 10, 0}, {0.2f, 0.4f, 0.1f}, {0, 10, 0}, r,
         h},
        {"sphere-like short capsule at a corner", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0.62f, 0.62f, 0.62f}, {0, 0, 0},
         0.3f, 0.6f},
        // Tilted capsules (a passenger on a ramp, a tumbling body): the general nearest point.
        {"on a ramp tilted 12", {3, 0.2f, 1}, {0, 0, 12}, {0.5f, 0.9f, 0}, {0, 0, 0}, r, h},
        {"leaning 30 on a face", {1, 1, 1}, {0, 0, 0}, {1.5f, 0, 0}, {0, 0, 30}, r, h},
        {"leaning 30 onto an edge", {1, 1, 1}, {0, 0, 0}, {1.3f, 1.25f, 0}, {0, 0, -35}, r, h},
        {"lying across a turned box", {0.6f, 0.3f, 2}, {0, 40, 0}, {0.2f, 0.55f, 0.3f}, {90, 0, 0}, r, h},
        {"tilted near a corner", {0.5f, 0.5f, 0.5f}, {0, 25, 0}, {0.8f, 0.9f, -0.7f}, {20, 0, 35}, r, h},
    };
    // A seeded sweep of poses around boxes turned about y, as the game's volumes are.
    uint32_t s = 2024;
    auto rnd = [&] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.f;
    };
    for (int i = 0; i < 400; ++i) {
        glm::vec3 half(0.1f + 2 * rnd(), 0.1f + 1.5f * rnd(), 0.05f + 2 * rnd());
        float yaw = 360 * rnd();
        glm::vec3 p((rnd() - 0.5f) * 2.f * (half.x + 0.8f), (rnd() - 0.5f) * 2.f * (half.y + 0.9f),
                    (rnd() - 0.5f) * 2.f * (half.z + 0.8f));
        rows.push_back({"sweep", half, {0, yaw, 0}, p, {0, 360 * rnd(), 0}, 0.15f + 0.2f * rnd(), 0.9f + rnd()});
    }
    // And capsules at any angle around boxes at any angle.
    for (int i = 0; i < 400; ++i) {
        glm::vec3 half(0.1f + 2 * rnd(), 0.1f + 1.5f * rnd(), 0.05f + 2 * rnd());
        glm::vec3 boxEuler(60 * (rnd() - 0.5f), 360 * rnd(), 60 * (rnd() - 0.5f));
        glm::vec3 p((rnd() - 0.5f) * 2.f * (half.x + 0.8f), (rnd() - 0.5f) * 2.f * (half.y + 0.9f),
                    (rnd() - 0.5f) * 2.f * (half.z + 0.8f));
        rows.push_back({"tilted sweep", half, boxEuler, p, {180 * rnd(), 360 * rnd(), 180 * rnd()},
                        0.15f + 0.2f * rnd(), 0.9f + rnd()});
    }

    BulletReference ref;
    int agree = 0, close = 0;
    for (const Pose& row : rows) {
        SCOPED_TRACE(row.what);
        btBoxShape box(ToBt(row.half));
        btCapsuleShape cap(row.radius, row.height - 2 * row.radius);
        const btTransform bp = Tf({0, 0, 0}, row.boxEuler);
        const btTransform cp = Tf(row.capPos, row.capEuler);
        const BoxCapsuleContact ours = BoxCapsuleDistance(box, bp, cap, cp);
        const float theirs = ref.Distance(box, bp, cap, cp);
        // The true distance, from the segment sampled densely against the core box.
        {
            const btVector3 up = cp.getBasis().getColumn(1);
            const btVector3& core = box.getImplicitShapeDimensions();
            float best = INFINITY;
            for (int j = 0; j <= 8000; ++j) {
                const btVector3 p = bp.invXform(cp.getOrigin() + up * (cap.getHalfHeight() * (2.f * static_cast<float>(j) / 8000.f - 1.f)));
                btVector3 out(0, 0, 0);
                for (int a = 0; a < 3; ++a) out[a] = std::max(btScalar(0), std::fabs(p[a]) - core[a]);
                best = std::min(best, static_cast<float>(out.length()));
            }
            if (best > 0) {
                EXPECT_NEAR(ours.distance, best - box.getMargin() - cap.getRadius(), 2e-4f) << "brute";
            }
        }
        // Bullet reports points only within its breaking threshold; within 1 mm of touching either
        // answer is fine (GJK's own tolerance).
        if (std::fabs(ours.distance) < 1e-3f || std::fabs(theirs) < 1e-3f) {
            ++close;
            continue;
        }
        EXPECT_EQ(ours.distance < 0, theirs < 0) << "ours " << ours.distance << " Bullet " << theirs;
        // Near contact the distances agree too, and so does the normal a solid pair pushes along
        // (Bullet's points from the capsule to the box): within the 2 cm a manifold keeps a point.
        // Farther out GJK stops early, by design (one tilted pose: 3.9 cm for a true 2.4).
        if (theirs < 0.02f && theirs > -0.05f) {
            EXPECT_NEAR(ours.distance, theirs, 2e-3f);
            EXPECT_GT(ours.normal.dot(-ref.normalOnCapsule), 0.999f);
        }
        if (ours.distance < 0) {
            // The reported point lies on the box's rounded surface (one margin off its core box).
            const btVector3 local = bp.invXform(ours.onBox);
            const btVector3& core = box.getImplicitShapeDimensions();
            btVector3 out(0, 0, 0);
            for (int k = 0; k < 3; ++k) out[k] = std::max(btScalar(0), std::fabs(local[k]) - core[k]);
            EXPECT_NEAR(out.length(), box.getMargin(), 1e-4f);
            EXPECT_NEAR(ours.normal.length(), 1.f, 1e-4f);
        }
        ++agree;
    }
    EXPECT_GT(agree, 700);
    EXPECT_LT(close, 20);
}

// A segment that reaches the core box is deeper than the margins: flagged, so that a solid pair
// keeps Bullet's way out, upright or tilted; one just clear of the core is not.
TEST(TriggerOverlap, SegmentsReachingTheCoreAreFlagged) {
    btBoxShape box(btVector3(1, 1, 1));
    btCapsuleShape cap(0.2f, 0.5f);
    const btScalar core = box.getImplicitShapeDimensions().x();
    struct Row {
        const char* what;
        glm::vec3 at, euler;
        bool deep;
    } rows[] = {
        {"upright through the middle", {0.5f, 0, 0}, {0, 0, 0}, true},
        {"tilted through the middle", {0.5f, 0, 0.2f}, {20, 0, 35}, true},
        {"tilted, one end inside", {core + 0.2f, 0, 0}, {0, 0, 60}, true},
        {"tilted 5, just clear of the core", {core + 0.1f, 0, 0}, {0, 0, 5}, false},
        {"upright beside a face, in the margin", {core + 0.01f, 0, 0}, {0, 0, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BoxCapsuleContact c = BoxCapsuleDistance(box, Tf({0, 0, 0}, {0, 0, 0}), cap, Tf(row.at, row.euler));
        EXPECT_EQ(c.coreOverlap, row.deep);
        EXPECT_LT(c.distance, 0.f);
        if (row.deep) {
            EXPECT_LE(c.distance, -(box.getMargin() + cap.getRadius()) + 1e-5f);
        }
    }
}

namespace {

struct Recorder final : Component {
    RS_COMPONENT(Recorder)
public:
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider* c) override { log->push_back("Enter " + c->gameObject()->name); }
    void OnTriggerStay(Collider* c) override { log->push_back("Stay " + c->gameObject()->name); }
    void OnTriggerExit(Collider* c) override { log->push_back("Exit " + c->gameObject()->name); }
};

// Capsule bodies walking through turned trigger boxes (one walker upright, one a compound body of
// a capsule and a box, one tumbling): the events step by step.
std::vector<std::string> WalkThroughTriggers(bool fastPath) {
    TriggerFastPathEnabled() = fastPath;
    Runtime rt;
    std::vector<std::string> log;
    const glm::vec3 doors[] = {{0, 1, 0}, {2.5f, 1, 0.3f}, {5, 0.6f, -0.2f}};
    for (int i = 0; i < 3; ++i) {
        auto* d = GameObject::Create("door" + std::to_string(i));
        d->transform()->SetPosition(doors[i]);
        d->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(0, 20.f * static_cast<float>(i) + 5, 0))));
        auto* box = d->AddComponent<BoxCollider>(glm::vec3(0.6f, 1.2f, 1.5f));
        box->SetIsTrigger(true);
        d->AddComponent<Recorder>()->log = &log;
    }
    auto walker = [&](const std::string& name, float z, bool compound, bool tumble) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition({-1.5f, 0.9f, z});
        go->AddComponent<CapsuleCollider>(0.225f, 0.9f);
        if (compound) {
            auto* bag = GameObject::Create(name + ".bag", go->transform());
            bag->transform()->SetLocalPosition({0, 0.2f, -0.3f});
            bag->AddComponent<BoxCollider>(glm::vec3(0.2f, 0.3f, 0.2f));
        }
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        if (!tumble) rb->SetConstraints(kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ);
        rb->SetVelocity({2.5f, 0, 0});
        if (tumble) rb->SetAngularVelocity({0.7f, 0, 1.3f});
        go->AddComponent<Recorder>()->log = &log;
    };
    walker("upright", 0.1f, false, false);
    walker("carrying", -0.5f, true, false);
    walker("tumbling", 0.6f, false, true);
    for (int f = 0; f < 200; ++f) {
        rt.Frame(1.f / 60.f);
        log.push_back("--");
    }
    TriggerFastPathEnabled() = true;
    return log;
}

}  // namespace

TEST(TriggerOverlap, SameEventsAsBulletThroughTheLayer) {
    const auto before = TriggerFastPathCounters();
    const std::vector<std::string> fast = WalkThroughTriggers(true);
    const auto after = TriggerFastPathCounters();
    const std::vector<std::string> bullet = WalkThroughTriggers(false);
    EXPECT_GT(after.exact - before.exact, 100);  // upright and tumbling walkers took the exact test
    int enters = 0;
    for (const auto& e : fast) enters += e.rfind("Enter", 0) == 0;
    EXPECT_GE(enters, 2 * 3 * 3);  // every walker through every door, both sides hear it
    EXPECT_EQ(fast, bullet);
}

namespace {

// Capsule bodies on a floor turned about y: one settling from a drop, one walking into a turned
// wall, one sliding along it, one pushed off the edge onto a lower step, one tumbling (on the
// exact test too, but chaotic: not compared). Their positions after four seconds.
std::vector<glm::vec3> SolidRun(bool fastPath, long long* exact, long long* fallback) {
    SolidFastPathEnabled() = fastPath;
    const auto before = TriggerFastPathCounters();
    std::vector<glm::vec3> out;
    {
        Runtime rt;
        auto box = [](const std::string& name, const glm::vec3& at, const glm::vec3& size, float yaw) {
            auto* go = GameObject::Create(name);
            go->transform()->SetPosition(at);
            go->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(0, yaw, 0))));
            go->AddComponent<BoxCollider>(size);
        };
        box("floor", {0, -0.5f, 0}, {12, 1, 12}, 17);
        box("step", {0, -1.5f, 9}, {12, 1, 6}, 0);
        box("wall", {3, 1, 0}, {0.4f, 2, 8}, 17);
        std::vector<Rigidbody*> bodies;
        auto slippery = std::make_shared<PhysicMaterial>();  // as the passengers are
        slippery->dynamicFriction = slippery->staticFriction = 0.1f;
        slippery->frictionCombine = PhysicMaterialCombine::Minimum;
        auto walker = [&](const std::string& name, const glm::vec3& at, const glm::vec3& v, bool upright) {
            auto* go = GameObject::Create(name);
            go->transform()->SetPosition(at);
            go->AddComponent<CapsuleCollider>(0.225f, 1.2f)->SetMaterial(slippery);
            auto* rb = go->AddComponent<Rigidbody>();
            rb->SetDrag(1.5f);
            if (upright) rb->SetConstraints(kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ);
            rb->SetVelocity(v);
            if (!upright) rb->SetAngularVelocity({0.5f, 0, 2.f});
            bodies.push_back(rb);
        };
        walker("drop", {-2, 1.5f, -2}, {0, 0, 0}, true);
        walker("into the wall", {0, 0.61f, 0}, {6, 0, 0}, true);
        walker("along the wall", {2.2f, 0.61f, -2}, {2, 0, 4}, true);
        walker("off the edge", {-1, 0.61f, 4}, {0, 0, 6}, true);
        walker("tumbling", {-3, 2.f, 1}, {0.5f, 0, 0}, false);
        for (int f = 0; f < 240; ++f) rt.Frame(1.f / 60.f);
        for (Rigidbody* rb : bodies) out.push_back(rb->transform()->position());
    }
    SolidFastPathEnabled() = true;
    *exact = TriggerFastPathCounters().solidExact - before.solidExact;
    *fallback = TriggerFastPathCounters().solidFallback - before.solidFallback;
    return out;
}

}  // namespace

TEST(TriggerOverlap, SolidBodiesEndWhereBulletLeavesThem) {
    long long exact = 0, fallback = 0, bulletExact = 0, bulletFallback = 0;
    const std::vector<glm::vec3> fast = SolidRun(true, &exact, &fallback);
    const std::vector<glm::vec3> bullet = SolidRun(false, &bulletExact, &bulletFallback);
    EXPECT_GT(exact, 500);  // the upright and the tumbling bodies took the exact test
    EXPECT_EQ(bulletExact + bulletFallback, 0);
    const char* names[] = {"drop", "into the wall", "along the wall", "off the edge", "tumbling"};
    ASSERT_EQ(fast.size(), bullet.size());
    for (size_t i = 0; i + 1 < fast.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // Within a millimetre: the same contacts, up to GJK's tolerance.
        EXPECT_NEAR(fast[i].x, bullet[i].x, 1e-3f);
        EXPECT_NEAR(fast[i].y, bullet[i].y, 1e-3f);
        EXPECT_NEAR(fast[i].z, bullet[i].z, 1e-3f);
    }
    // They did meet what they were sent at: standing on the floor, against the wall's face
    // (0.2 half thickness + 0.225 radius from its middle), down on the step.
    EXPECT_NEAR(fast[0].y, 0.6f, 0.01f);
    const glm::vec3 wallNormal = glm::quat(glm::radians(glm::vec3(0, 17, 0))) * glm::vec3(1, 0, 0);
    for (int i : {1, 2}) EXPECT_NEAR(glm::dot(fast[i] - glm::vec3(3, 0, 0), wallNormal), -0.425f, 0.01f) << names[i];
    EXPECT_NEAR(fast[3].y, -0.4f, 0.01f);
}

// Capsule pairs through our algorithm and through Bullet's convex algorithm, from the same poses
// (side by side, crossing, end to end, tilted, one inside the other, the two at one place, capsules
// along x and z, just inside and just outside the contact threshold), then moved together over a
// few steps: the same manifold, point for point and bit for bit.
TEST(TriggerOverlap, CapsulePairsAsBulletsConvexAlgorithm) {
    struct CapsulePose {
        const char* name;
        int axisA, axisB;  // 0: along x, 1: upright, 2: along z
        btVector3 at;      // B's centre, A at the origin
        btVector3 turnAxis;
        float turn;        // B's rotation (rad)
    };
    const CapsulePose poses[] = {
        {"side by side", 1, 1, btVector3(0.38f, 0.1f, 0), btVector3(0, 1, 0), 0},
        {"crossing", 1, 0, btVector3(0.35f, 0.2f, 0.05f), btVector3(0, 1, 0), 0.3f},
        {"end to end", 1, 1, btVector3(0.02f, 1.2f, 0.01f), btVector3(1, 0, 0), 0.05f},
        {"tilted", 1, 1, btVector3(0.3f, 0.4f, 0.2f), btVector3(1, 0, 1), 0.9f},
        {"one inside the other", 1, 1, btVector3(0.05f, 0.1f, 0.02f), btVector3(0, 0, 1), 0.2f},
        {"at one place", 1, 1, btVector3(0, 0, 0), btVector3(0, 1, 0), 0},
        {"along x and z", 0, 2, btVector3(0.1f, 0.39f, 0.1f), btVector3(0, 1, 0), 0.7f},
        {"just inside the threshold", 1, 1, btVector3(0.4f + 0.008f, 0, 0), btVector3(0, 1, 0), 0},
        {"just outside the threshold", 1, 1, btVector3(0, 0, 0.4f + 0.05f), btVector3(0, 1, 0), 0},
    };
    auto shape = [](int axis) -> std::unique_ptr<btCapsuleShape> {
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(0.2f, 0.8f);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(0.2f, 0.8f);
        return std::make_unique<btCapsuleShape>(0.2f, 0.8f);
    };
    for (const CapsulePose& p : poses) {
        SCOPED_TRACE(p.name);
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher ours(&config), bullets(&config);
        TriggerFastPath fast(ours, config);
        std::unique_ptr<btCapsuleShape> sa = shape(p.axisA), sb = shape(p.axisB);
        btCollisionObject a, b;
        a.setCollisionShape(sa.get());
        b.setCollisionShape(sb.get());
        btTransform ta(btQuaternion(btVector3(0, 0, 1), 0.1f), btVector3(0, 0, 0));
        btTransform tb(btQuaternion(p.turnAxis.normalized(), p.turn), p.at);
        btDispatcherInfo info;
        btCollisionAlgorithm* algorithms[2] = {nullptr, nullptr};
        btCollisionDispatcher* dispatchers[2] = {&ours, &bullets};
        int touching = 0;
        for (int step = 0; step < 12; ++step) {
            SCOPED_TRACE(step);
            a.setWorldTransform(ta);
            b.setWorldTransform(tb);
            btCollisionObjectWrapper wa(nullptr, sa.get(), &a, a.getWorldTransform(), -1, -1);
            btCollisionObjectWrapper wb(nullptr, sb.get(), &b, b.getWorldTransform(), -1, -1);
            const btPersistentManifold* manifolds[2] = {nullptr, nullptr};
            for (int k = 0; k < 2; ++k) {
                if (!algorithms[k]) algorithms[k] = dispatchers[k]->findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
                StepResult result(&wa, &wb);
                algorithms[k]->processCollision(&wa, &wb, info, &result);
                manifolds[k] = result.getPersistentManifold();
            }
            ASSERT_NE(typeid(*algorithms[0]), typeid(*algorithms[1])) << "ours against Bullet's";
            ASSERT_EQ(manifolds[0]->getNumContacts(), manifolds[1]->getNumContacts());
            for (int i = 0; i < manifolds[0]->getNumContacts(); ++i) {
                const btManifoldPoint& x = manifolds[0]->getContactPoint(i);
                const btManifoldPoint& y = manifolds[1]->getContactPoint(i);
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(x.m_positionWorldOnB[c], y.m_positionWorldOnB[c]) << i;
                    EXPECT_EQ(x.m_positionWorldOnA[c], y.m_positionWorldOnA[c]) << i;
                    EXPECT_EQ(x.m_normalWorldOnB[c], y.m_normalWorldOnB[c]) << i;
                    EXPECT_EQ(x.m_localPointA[c], y.m_localPointA[c]) << i;
                }
                EXPECT_EQ(x.getDistance(), y.getDistance()) << i;
                EXPECT_EQ(x.m_lifeTime, y.m_lifeTime) << i;
            }
            touching += manifolds[1]->getNumContacts() > 0;
            // Both move a little: the points are kept, replaced or dropped alike.
            tb.setOrigin(tb.getOrigin() + btVector3(0.004f, -0.003f, 0.002f));
            tb.setRotation(tb.getRotation() * btQuaternion(btVector3(0, 0, 1), 0.04f));
        }
        for (int k = 0; k < 2; ++k) {
            algorithms[k]->~btCollisionAlgorithm();
            dispatchers[k]->freeCollisionAlgorithm(algorithms[k]);
        }
        if (std::string(p.name) == "just outside the threshold") {
            EXPECT_EQ(touching, 0);
        } else {
            EXPECT_GT(touching, 0);
        }
    }
}

// The crowd with tumbling walkers and carts through the game's layer, capsule pairs through our
// algorithm or Bullet's: the same world bit for bit.
TEST(TriggerOverlap, CapsulePairsMoveTheCrowdAsBulletsDoes) {
    auto run = [](bool own) {
        CapsulePairsEnabled() = own;
        Runtime rt;
        auto* floor = GameObject::Create("floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>(glm::vec3(20, 1, 20));
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 40; ++i) {
            auto* go = GameObject::Create("walker");
            go->transform()->SetPosition({0.3f * static_cast<float>(i % 5), 0.62f + 1.3f * static_cast<float>(i / 20),
                                          0.3f * static_cast<float>((i / 5) % 4)});
            go->AddComponent<CapsuleCollider>(0.2f, 1.2f);
            auto* rb = go->AddComponent<Rigidbody>();
            if (i % 3 != 0) rb->SetConstraints(kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ);
            rb->SetVelocity({1.f - 0.05f * static_cast<float>(i), 0, 0.5f});
            bodies.push_back(rb);
        }
        for (int f = 0; f < 120; ++f) rt.Frame(1.f / 60.f);
        std::vector<float> out;
        for (Rigidbody* rb : bodies) {
            const glm::vec3 p = rb->transform()->position();
            const glm::quat q = rb->transform()->rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        CapsulePairsEnabled() = true;
        return out;
    };
    EXPECT_EQ(run(true), run(false));
}
