// Contact points added and refreshed by our manifold result against Bullet's own: two manifolds
// of the same pair fed the same points (new ones, ones close enough to replace a kept point, a
// fifth that makes the manifold choose which four to keep, ones beyond the breaking threshold, a
// pair seen from either side, with part ids, friction anchors and contact stiffness), then both
// refreshed as the objects move (points dropped along and across the normal); every field of
// every point the same bit for bit after each call.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/ContactPoints.h"

using namespace engine::physics_detail;

namespace {

struct Case {
    const char* name;
    bool swapped = false;    // the result's first object is the manifold's second
    int flags0 = 0, flags1 = 0;  // collision flags of the two objects
    int part = -1;           // part and index ids the result carries (-1: none set)
};

// Every field of a point, as bit patterns (the fourth lane of its vectors left out).
std::vector<uint32_t> Fields(const btPersistentManifold& m) {
    std::vector<uint32_t> out;
    auto put = [&](const void* p, size_t n) {
        for (size_t i = 0; i < n; i += 4) {
            uint32_t u;
            std::memcpy(&u, static_cast<const char*>(p) + i, 4);
            out.push_back(u);
        }
    };
    auto vec = [&](const btVector3& v) { put(v.m_floats, 12); };
    out.push_back(static_cast<uint32_t>(m.getNumContacts()));
    for (int i = 0; i < m.getNumContacts(); ++i) {
        const btManifoldPoint& p = m.getContactPoint(i);
        vec(p.m_localPointA);
        vec(p.m_localPointB);
        vec(p.m_positionWorldOnB);
        vec(p.m_positionWorldOnA);
        vec(p.m_normalWorldOnB);
        vec(p.m_lateralFrictionDir1);
        vec(p.m_lateralFrictionDir2);
        for (const btScalar* f : {&p.m_distance1, &p.m_combinedFriction, &p.m_combinedRollingFriction,
                                  &p.m_combinedSpinningFriction, &p.m_combinedRestitution, &p.m_appliedImpulse,
                                  &p.m_prevRHS, &p.m_appliedImpulseLateral1, &p.m_appliedImpulseLateral2,
                                  &p.m_contactMotion1, &p.m_contactMotion2, &p.m_contactCFM, &p.m_contactERP,
                                  &p.m_frictionCFM})
            put(f, 4);
        for (const int i : {p.m_partId0, p.m_partId1, p.m_index0, p.m_index1, p.m_contactPointFlags, p.m_lifeTime})
            out.push_back(static_cast<uint32_t>(i));
        out.push_back(p.m_userPersistentData != nullptr);
    }
    return out;
}

std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) return "word " + std::to_string(i);
    return "";
}

const Case kCases[] = {
    {"plain"},
    {"seen from the other side", true},
    {"friction anchors", false, btCollisionObject::CF_HAS_FRICTION_ANCHOR},
    {"friction anchors, other side", true, 0, btCollisionObject::CF_HAS_FRICTION_ANCHOR},
    {"contact stiffness and damping", false, btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING},
    {"compound parts", true, 0, 0, 3},
};

}  // namespace

TEST(ContactPoints, AddAndRefreshAsBulletsResultDoes) {
    btBoxShape box(btVector3(1, 0.5f, 1));
    btCapsuleShape capsule(0.25f, 1.f);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        btCollisionObject a, b;
        a.setCollisionShape(&box);
        b.setCollisionShape(&capsule);
        a.setFriction(0.7f);
        b.setFriction(0.4f);
        a.setRestitution(0.2f);
        b.setRestitution(0.5f);
        b.setRollingFriction(0.03f);
        a.setSpinningFriction(0.02f);
        a.setCollisionFlags(a.getCollisionFlags() | c.flags0);
        b.setCollisionFlags(b.getCollisionFlags() | c.flags1);
        if ((c.flags0 | c.flags1) & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING) {
            a.setContactStiffnessAndDamping(3000.f, 40.f);
            b.setContactStiffnessAndDamping(5000.f, 20.f);
        }
        btTransform ta(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0.2f, 0, -0.1f));
        btTransform tb(btQuaternion(btVector3(1, 0, 0.2f).normalized(), 0.1f), btVector3(0.1f, 1.2f, 0.3f));
        a.setWorldTransform(ta);
        b.setWorldTransform(tb);
        const btScalar breaking = 0.02f;
        btPersistentManifold ours(&a, &b, 0, breaking, breaking), bullets(&a, &b, 0, breaking, breaking);
        btCollisionObjectWrapper wa(nullptr, &box, &a, a.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wb(nullptr, &capsule, &b, b.getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper* first = c.swapped ? &wb : &wa;
        const btCollisionObjectWrapper* second = c.swapped ? &wa : &wb;
        StepResult mine(first, second);
        btManifoldResult theirs(first, second);
        mine.setPersistentManifold(&ours);
        theirs.setPersistentManifold(&bullets);
        if (c.part >= 0) {
            mine.setShapeIdentifiersA(c.part, c.part + 1);
            theirs.setShapeIdentifiersA(c.part, c.part + 1);
            mine.setShapeIdentifiersB(c.part + 2, c.part + 3);
            theirs.setShapeIdentifiersB(c.part + 2, c.part + 3);
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> spot(-0.6f, 0.6f), tilt(-0.2f, 0.2f), deep(-0.03f, 0.025f);
        std::vector<btVector3> kept;  // points offered, to offer again nearby
        int replaced = 0, added = 0, dropped = 0;  // replaced: a kept point's slot taken (near, or the manifold full)
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(round);
            for (int k = 0; k < 3; ++k) {
                btVector3 at(spot(rng), 0.5f, spot(rng));
                if (!kept.empty() && rng() % 2)  // close to a kept point: the manifold replaces it
                    at = kept[rng() % kept.size()] + btVector3(tilt(rng), 0, tilt(rng)) * 0.01f;
                kept.push_back(at);
                const btVector3 normal = btVector3(tilt(rng), 1, tilt(rng)).normalized();
                const btScalar depth = deep(rng);
                const int before = bullets.getNumContacts();
                if (round % 7 == 3) {  // the solver's impulses, which a replacement may keep
                    for (btPersistentManifold* m : {&ours, &bullets})
                        for (int i = 0; i < m->getNumContacts(); ++i) {
                            m->getContactPoint(i).m_appliedImpulse = 0.5f + static_cast<float>(i);
                            m->getContactPoint(i).m_appliedImpulseLateral1 = (i % 2 ? 0.1f : 2.f);
                        }
                }
                mine.addContactPoint(normal, at, depth);
                theirs.addContactPoint(normal, at, depth);
                ASSERT_EQ(FirstDifference(Fields(ours), Fields(bullets)), "") << "after a point, " << k;
                added += bullets.getNumContacts() > before;
                replaced += bullets.getNumContacts() == before && depth <= breaking;
            }
            // The objects move; both refresh.
            ta.setOrigin(ta.getOrigin() + btVector3(tilt(rng), tilt(rng), tilt(rng)) * 0.05f);
            tb.setRotation(tb.getRotation() * btQuaternion(btVector3(0, 0, 1), tilt(rng) * 0.05f));
            a.setWorldTransform(ta);
            b.setWorldTransform(tb);
            const int before = bullets.getNumContacts();
            RefreshContactPoints(mine);
            theirs.refreshContactPoints();
            dropped += before - bullets.getNumContacts();
            ASSERT_EQ(FirstDifference(Fields(ours), Fields(bullets)), "") << "after the refresh";
        }
        EXPECT_GT(added, 10);
        EXPECT_GT(replaced, 20);
        EXPECT_GT(dropped, 10);
    }
}
