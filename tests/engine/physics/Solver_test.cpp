// The solver's own contact-row setup and island solve against Bullet's: bare Bullet worlds built
// alike, one stepped by Bullet's solver and island manager, the others with our setup, our
// islands or both (the setup in SSE2 lanes and without), compared bit for bit after every step (every body's pose, velocities and
// activation state, every contact point's impulses and friction direction) over a table of
// scenes: friction anchors, warm starting on and off, restitution, split impulse on and off,
// several islands with one asleep and woken, a kinematic pusher, islands batched (by Bullet's
// default, a few manifolds at a time) and solved one by one, and the settings the setup leaves to Bullet (rolling friction, two friction directions, a
// joint) mixed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Solver.h"

using namespace engine::physics_detail;

namespace {

struct Case {
    const char* name;
    bool anchors = false;       // friction anchors on the moving bodies
    bool warmStart = true;
    float restitution = 0.f;    // of every body
    bool splitImpulse = true;
    bool sleeper = true;        // a resting island put to sleep, woken by a ball on step 60
    bool kinematic = false;     // a kinematic box pushing through the sleeping island
    int batch = 128;            // the island callback's batch size (1: every island on its own)
    bool deterministic = true;  // Bullet's deterministic pair and manifold order
    bool rolling = false;       // rolling friction on some bodies (Bullet's setup for their manifolds)
    bool twoDirections = false; // two friction directions (Bullet's setup throughout)
    bool joint = false;         // a point-to-point joint (Bullet's island solve)
    // The residual under which the iterations stop early (0: never), so that which islands are
    // solved together shows in the impulses.
    float residual = 0.f;
    bool planeFriction = false;  // friction directions from the contact plane alone, not the sliding
    bool soft = false;           // a global CFM, and some bodies with their own contact stiffness and damping
};

// The world's solve through our island code (Bullet's own where it does not cover the world).
class OwnIslandsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void solveConstraints(btContactSolverInfo& info) override {
        if (!SolveIslands(*this, info)) btDiscreteDynamicsWorld::solveConstraints(info);
    }
};

struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btTypedConstraint> joint;
    btRigidBody* kinematic = nullptr;
    btRigidBody* ball = nullptr;  // wakes the sleeping island

    enum Setup { kBulletsSetup, kOurs, kOursWithoutLanes };
    Scene(const Case& c, Setup setup, bool ownIslands) {
        InlineContactSetupEnabled() = setup != kBulletsSetup;
        ContactSetupInLanes() = setup != kOursWithoutLanes;
        solver = std::make_unique<InlineSolver>();
        InlineContactSetupEnabled() = true;
        ContactSetupInLanes() = true;
        if (ownIslands)
            world = std::make_unique<OwnIslandsWorld>(&dispatcher, &broadphase, solver.get(), &config);
        else
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        btContactSolverInfo& info = world->getSolverInfo();
        info.m_splitImpulse = c.splitImpulse;
        info.m_minimumSolverBatchSize = c.batch;
        info.m_leastSquaresResidualThreshold = c.residual;
        if (!c.warmStart) info.m_solverMode &= ~SOLVER_USE_WARMSTARTING;
        if (c.twoDirections) info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        if (c.planeFriction) info.m_solverMode |= SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION;
        if (c.soft) info.m_globalCfm = 2e-3f;
        world->getDispatchInfo().m_deterministicOverlappingPairs = c.deterministic;

        btCollisionShape* ground = Shape(std::make_unique<btBoxShape>(btVector3(30, 0.5f, 30)));
        Body(ground, 0, btVector3(0, -0.5f, 0), c);
        btCollisionShape* box = Shape(std::make_unique<btBoxShape>(btVector3(0.3f, 0.25f, 0.35f)));
        btCollisionShape* capsule = Shape(std::make_unique<btCapsuleShape>(0.2f, 0.8f));
        btCollisionShape* sphere = Shape(std::make_unique<btSphereShape>(0.3f));
        // Three piles far apart (three islands), each a tilted, spinning heap that tumbles.
        int n = 0;
        for (int pile = 0; pile < 3; ++pile) {
            const btScalar x0 = -8.f + 8.f * static_cast<btScalar>(pile);
            for (int i = 0; i < 9; ++i, ++n) {
                btCollisionShape* s = i % 3 == 0 ? box : i % 3 == 1 ? capsule : sphere;
                const btVector3 at(x0 + 0.35f * static_cast<btScalar>(i % 3) - 0.3f, 0.45f + 0.55f * static_cast<btScalar>(i / 3),
                                   0.3f * static_cast<btScalar>((i + pile) % 2));
                btRigidBody* b = Body(s, 1.f + 0.25f * static_cast<btScalar>(i % 4), at, c);
                b->getWorldTransform().setRotation(btQuaternion(btVector3(0.3f, 1, 0.2f).normalized(), 0.4f * static_cast<btScalar>(n)));
                b->setLinearVelocity(btVector3(0.8f - 0.2f * static_cast<btScalar>(i), -1.f, 0.5f * static_cast<btScalar>(pile - 1)));
                b->setAngularVelocity(btVector3(0.5f, static_cast<btScalar>(i % 3) - 1.f, 0.3f));
                if (c.soft && i % 3 == 2) b->setContactStiffnessAndDamping(4000.f, 60.f);
                if (c.rolling && i % 4 == 1) {
                    b->setRollingFriction(0.05f);
                    b->setSpinningFriction(0.05f);
                }
            }
        }
        if (c.sleeper) {
            // Two boxes resting on the ground, asleep, and a ball thrown at them.
            for (int i = 0; i < 2; ++i)
                Body(box, 1.f, btVector3(14.f + 0.61f * static_cast<btScalar>(i), 0.25f, 0), c)
                    ->forceActivationState(ISLAND_SLEEPING);
            ball = Body(sphere, 1.f, btVector3(12.5f, 0.8f, 0), c);
            ball->setGravity(btVector3(0, 0, 0));  // held up until step 60
        }
        if (c.kinematic) {
            // It comes at the sleeping island from the side and wakes it before the ball comes.
            kinematic = Body(box, 0, btVector3(14.3f, 0.25f, -2.f), c);
            kinematic->setCollisionFlags(kinematic->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            kinematic->setActivationState(DISABLE_DEACTIVATION);
        }
        if (c.joint) {
            btRigidBody* a = bodies[1].get();
            btRigidBody* b = bodies[2].get();
            joint = std::make_unique<btPoint2PointConstraint>(*a, *b, btVector3(0.2f, 0, 0), btVector3(-0.2f, 0, 0));
            world->addConstraint(joint.get(), true);
        }
    }
    ~Scene() {
        if (joint) world->removeConstraint(joint.get());
        for (auto& b : bodies) world->removeRigidBody(b.get());
    }

    btCollisionShape* Shape(std::unique_ptr<btCollisionShape> s) {
        shapes.push_back(std::move(s));
        return shapes.back().get();
    }
    btRigidBody* Body(btCollisionShape* shape, btScalar mass, const btVector3& at, const Case& c) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform.setOrigin(at);
        ci.m_friction = 0.6f;
        ci.m_restitution = c.restitution;
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        btRigidBody* b = bodies.back().get();
        if (c.anchors && mass > 0)
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_HAS_FRICTION_ANCHOR);
        world->addRigidBody(b);
        return b;
    }

    void Step(int step) {
        if (kinematic) {
            btTransform t = kinematic->getWorldTransform();
            t.setOrigin(t.getOrigin() + btVector3(0.002f, 0, 0.03f));
            kinematic->setWorldTransform(t);  // its velocity comes from the move
        }
        if (ball && step == 60) {
            ball->setGravity(world->getGravity());
            ball->setLinearVelocity(btVector3(5.f, 0, 0));
            ball->activate();
        }
        world->stepSimulation(1.f / 60.f, 0, 1.f / 60.f);
    }

    // Everything the solve leaves, as bit patterns (so -0 and +0, and NaNs, differ).
    std::vector<uint32_t> State() const {
        std::vector<uint32_t> out;
        auto put = [&](btScalar v) {
            uint32_t u;
            std::memcpy(&u, &v, sizeof u);
            out.push_back(u);
        };
        auto putVec = [&](const btVector3& v) {
            put(v.x());
            put(v.y());
            put(v.z());
        };
        for (const auto& b : bodies) {
            const btTransform& t = b->getWorldTransform();
            for (int r = 0; r < 3; ++r) putVec(t.getBasis()[r]);
            putVec(t.getOrigin());
            putVec(b->getLinearVelocity());
            putVec(b->getAngularVelocity());
            out.push_back(static_cast<uint32_t>(b->getActivationState()));
        }
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            out.push_back(static_cast<uint32_t>(m->getNumContacts()));
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& p = m->getContactPoint(k);
                put(p.m_appliedImpulse);
                put(p.m_appliedImpulseLateral1);
                put(p.m_appliedImpulseLateral2);
                putVec(p.m_lateralFrictionDir1);
                putVec(p.m_lateralFrictionDir2);
            }
        }
        return out;
    }

    int Contacts() const {
        int n = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) n += dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
        return n;
    }
};

// Where two states first differ ("" when they are the same).
std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "word " + std::to_string(i) + ": " + std::to_string(got[i]) + " against " + std::to_string(want[i]);
    return "";
}

const Case kCases[] = {
    {"plain"},
    {"friction anchors", true},
    {"fresh manifolds (no warm start)", false, false},
    {"restitution", false, true, 0.7f},
    {"split impulse off", false, true, 0.f, false},
    {"split impulse off, bouncing, anchored", true, true, 0.4f, false},
    {"kinematic pusher", false, true, 0.f, true, true, true},
    {"every island on its own, stopping early", false, true, 0.f, true, true, true, 1, true, false, false, false, 1e-4f},
    {"islands batched a few manifolds at a time", false, true, 0.f, true, true, true, 6, true, false, false, false, 1e-4f},
    {"islands batched by two", false, true, 0.f, true, true, true, 2, true, false, false, false, 1e-4f},
    {"all islands together, stopping early", false, true, 0.f, true, true, true, 128, true, false, false, false, 1e-4f},
    {"pairs in cache order", false, true, 0.f, true, true, false, 128, false},
    {"rolling friction on some (Bullet's rows between ours)", false, true, 0.f, true, true, false, 128, true, true},
    {"two friction directions (Bullet's setup)", true, true, 0.f, true, true, false, 128, true, false, true},
    {"friction directions from the contact plane", true, true, 0.2f, true, true, true, 128, true, false, false, false, 0.f, true},
    {"soft contacts", true, true, 0.1f, true, true, true, 128, true, false, false, false, 0.f, false, true},
    {"a joint (Bullet's islands)", false, true, 0.f, true, true, true, 128, true, false, false, true},
};

}  // namespace

TEST(Solver, ContactSetupAndIslandsMatchBulletsBitForBit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene bullet(c, Scene::kBulletsSetup, false);
        Scene setup(c, Scene::kOurs, false);
        Scene scalarSetup(c, Scene::kOursWithoutLanes, false);
        Scene islands(c, Scene::kBulletsSetup, true);
        Scene both(c, Scene::kOurs, true);
        int mostContacts = 0;
        bool slept = false, woke = false, wokeEarly = false;
        for (int step = 0; step < 150; ++step) {
            bullet.Step(step);
            setup.Step(step);
            scalarSetup.Step(step);
            islands.Step(step);
            both.Step(step);
            const std::vector<uint32_t> expected = bullet.State();
            ASSERT_EQ(FirstDifference(setup.State(), expected), "") << "our contact setup, step " << step;
            ASSERT_EQ(FirstDifference(scalarSetup.State(), expected), "") << "our setup without lanes, step " << step;
            ASSERT_EQ(FirstDifference(islands.State(), expected), "") << "our islands, step " << step;
            ASSERT_EQ(FirstDifference(both.State(), expected), "") << "both, step " << step;
            mostContacts = std::max(mostContacts, bullet.Contacts());
            if (c.sleeper) {
                const int state = bullet.bodies[28]->getActivationState();
                slept |= step == 30 && state == ISLAND_SLEEPING;
                woke |= step > 60 && state == ACTIVE_TAG;
                wokeEarly |= step < 60 && state == ACTIVE_TAG;
            }
        }
        EXPECT_GT(mostContacts, 40);  // the piles did touch down and heap up
        if (c.sleeper) {
            EXPECT_TRUE(slept) << "the resting island stayed asleep until the ball came";
            EXPECT_TRUE(woke) << "the ball woke it";
            EXPECT_EQ(wokeEarly, c.kinematic) << "the kinematic box wakes it before the ball comes";
        }
    }
}
