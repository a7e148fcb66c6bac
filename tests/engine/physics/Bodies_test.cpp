// Rigid bodies: gravity and rest, mass 0, freezes, forces and explosions, kinematic and parented
// carrying, compound bodies, scale, determinism.
#include <LinearMath/btPoolAllocator.h>

#include <cstring>
#include <functional>
#include <random>

#include "PhysicsFixture.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsInternal.h"

using namespace engine;
using physics_test::PhysicsTest;

TEST_F(PhysicsTest, FallingBodyLandsOnStaticBoxAndSleeps) {
    Box("floor", {0, 0, 0}, {10, 1, 10});  // top at y = 0.5
    GameObject* ball = Ball("ball", {0, 5, 0});
    auto* rb = ball->GetComponent<Rigidbody>();

    Frames(30);
    EXPECT_LT(ball->transform()->position().y, 5.f - 0.5f * 9.81f * 0.25f + 0.1f);  // free fall for 0.5 s
    EXPECT_LT(rb->velocity().y, -3.f);

    Frames(300);
    EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.03f);
    EXPECT_NEAR(glm::length(rb->velocity()), 0.f, 1e-3f);
    EXPECT_TRUE(rb->IsSleeping());

    // A push on a sleeping body wakes it (Bullet alone would drop it).
    rb->AddForce({0, 5, 0}, ForceMode::Impulse);
    EXPECT_FALSE(rb->IsSleeping());
    Steps(1);
    EXPECT_GT(rb->velocity().y, 4.f);
    Frames(120);
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(PhysicsTest, MassZeroIsNegligibleNotStatic) {
    Box("floor", {0, 0, 0}, {10, 1, 10});
    GameObject* ball = Ball("ball", {0, 5, 0});
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->SetMass(0.f);
    EXPECT_EQ(rb->mass(), 0.f);

    Frames(30);
    EXPECT_LT(ball->transform()->position().y, 4.f);  // it falls
    rb->AddForce({1e-4f, 0, 0}, ForceMode::Impulse);  // 1e-4 N·s on 1e-4 kg: 1 m/s
    Steps(1);
    EXPECT_GT(rb->velocity().x, 0.5f);

    Frames(240);
    EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.05f);  // and rests on the floor
}

TEST_F(PhysicsTest, ForceModesTable) {
    struct Case {
        ForceMode mode;
        float mass;
        float expectedVx;  // m/s after one step of a push of 10 along x
    } cases[] = {
        {ForceMode::Force, 2.f, 10.f / 2.f * 0.02f},
        {ForceMode::Acceleration, 2.f, 10.f * 0.02f},
        {ForceMode::Impulse, 2.f, 10.f / 2.f},
        {ForceMode::VelocityChange, 2.f, 10.f},
    };
    std::vector<Rigidbody*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        GameObject* b = Ball("b" + std::to_string(i), {0, 0, 5.f * static_cast<float>(i)});
        auto* rb = b->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetMass(cases[i].mass);
        bodies.push_back(rb);
    }
    Steps(1);
    for (size_t i = 0; i < std::size(cases); ++i) bodies[i]->AddForce({10, 0, 0}, cases[i].mode);
    Steps(1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expectedVx, 1e-4f) << "case " << i;
    Steps(1);  // Force and Acceleration last one step only
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expectedVx, 1e-4f) << "case " << i;
}

TEST_F(PhysicsTest, DragSlowsAsOneOverOnePlusKdtPerStep) {
    GameObject* b = Ball("b", {0, 0, 0});
    auto* rb = b->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetDrag(4.f);
    rb->SetVelocity({10, 0, 0});
    Steps(50);  // 1 s
    EXPECT_NEAR(rb->velocity().x, 10.f * std::pow(1.f / 1.08f, 50.f), 2e-3f);
}

TEST_F(PhysicsTest, FreezesKeepHeightAndRotation) {
    GameObject* b = Ball("b", {0, 3, 0});
    auto* rb = b->GetComponent<Rigidbody>();
    rb->SetConstraints(kFreezePositionY | kFreezeRotation);
    rb->SetVelocity({2, 5, 0});  // the y part is dropped
    EXPECT_EQ(rb->velocity().y, 0.f);
    rb->AddForce({0, 50, 30}, ForceMode::Impulse);
    rb->AddTorque({5, 5, 5}, ForceMode::Impulse);
    Frames(60);
    EXPECT_EQ(b->transform()->position().y, 3.f);  // exactly: gravity and pushes both ignored
    EXPECT_GT(b->transform()->position().x, 1.5f);
    EXPECT_GT(b->transform()->position().z, 10.f);
    EXPECT_EQ(glm::length(rb->angularVelocity()), 0.f);
    glm::quat q = b->transform()->rotation();
    EXPECT_FLOAT_EQ(std::fabs(q.w), 1.f);

    rb->SetConstraints(kConstraintsNone);  // released: it falls again
    Frames(30);
    EXPECT_LT(b->transform()->position().y, 2.5f);
}

TEST_F(PhysicsTest, ExplosionFalloffDirectionAndRange) {
    // Bodies on a line along +x from the centre; a positive upwards modifier throws them up.
    const glm::vec3 centre(0, 0, 0);
    struct Case {
        float x;
        bool moves;
    } cases[] = {{1.5f, true}, {2.5f, true}, {4.f, true}, {6.f, false}, {-2.5f, true}};
    std::vector<Rigidbody*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        GameObject* b = Ball("b" + std::to_string(i), {cases[i].x, 0, 0}, 0.25f);
        auto* rb = b->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        bodies.push_back(rb);
    }
    Steps(1);
    for (Rigidbody* rb : bodies) rb->AddExplosionForce(10.f, centre, 5.f, 1.f, ForceMode::Impulse);
    Steps(1);
    // Nearest surface point at |x| - 0.25; strength 10 * (1 - d / 5) on 1 kg.
    for (size_t i = 0; i < std::size(cases); ++i) {
        glm::vec3 v = bodies[i]->velocity();
        if (!cases[i].moves) {
            EXPECT_EQ(glm::length(v), 0.f) << "beyond the radius";
            continue;
        }
        float d = std::fabs(cases[i].x) - 0.25f;
        EXPECT_NEAR(glm::length(v), 10.f * (1.f - d / 5.f), 0.05f) << "case " << i;
        EXPECT_GT(v.y, 0.f) << "thrown up";
        EXPECT_GT(v.x * cases[i].x, 0.f) << "pushed away from the centre";
    }
    EXPECT_GT(glm::length(bodies[0]->velocity()), glm::length(bodies[1]->velocity()));
    EXPECT_GT(glm::length(bodies[1]->velocity()), glm::length(bodies[2]->velocity()));
    EXPECT_NEAR(glm::length(bodies[1]->velocity()), glm::length(bodies[4]->velocity()), 1e-4f);
    // Radius 0: full strength regardless of distance.
    Rigidbody* far = bodies[3];
    far->AddExplosionForce(10.f, centre, 0.f, 0.f, ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(glm::length(far->velocity()), 10.f, 0.05f);
}

TEST_F(PhysicsTest, KinematicPlatformMovedByCodeCarriesARider) {
    GameObject* platform = Box("platform", {0, 0, 0}, {4, 0.5f, 4});
    auto* prb = platform->AddComponent<Rigidbody>();
    prb->SetIsKinematic(true);
    GameObject* rider = Box("rider", {0, 0.75f, 0}, {0.5f, 0.5f, 0.5f});
    rider->AddComponent<Rigidbody>();
    Frames(60);  // settle
    glm::vec3 start = rider->transform()->position();
    for (int i = 0; i < 60; ++i) {  // 1 m/s along x, moved by code each frame
        platform->transform()->Translate({1.f / 60.f, 0, 0}, Space::World);
        rt.Frame(physics_test::kFrame);
    }
    glm::vec3 moved = rider->transform()->position() - start;
    EXPECT_NEAR(moved.x, 1.f, 0.3f) << "friction carries it along";
    EXPECT_NEAR(rider->transform()->position().y, 0.5f, 0.05f) << "still on top";

    // The kinematic body also pushes: a box in its way is shoved aside.
    GameObject* obstacle = Box("obstacle", {3.5f, 0.6f, 0}, {0.5f, 0.5f, 0.5f});
    obstacle->AddComponent<Rigidbody>();
    Frames(10);
    float before = obstacle->transform()->position().x;
    for (int i = 0; i < 60; ++i) {
        platform->transform()->Translate({2.f / 60.f, 0, 0}, Space::World);
        rt.Frame(physics_test::kFrame);
    }
    EXPECT_GT(obstacle->transform()->position().x, before + 0.5f);

    // Placing it far away in one go is a teleport: nothing it lands by is flung.
    GameObject* bystander = Box("bystander", {29.74f, 0, 0}, {0.5f, 0.5f, 0.5f});  // touching its far side
    bystander->AddComponent<Rigidbody>()->SetUseGravity(false);
    Frames(1);
    platform->transform()->SetPosition({27.5f, 0, 0});
    Frames(1);
    EXPECT_LT(glm::length(bystander->GetComponent<Rigidbody>()->velocity()), 2.f);
}

TEST_F(PhysicsTest, BodiesParentedUnderAMovingVehicleRideWithIt) {
    // A vehicle as the game has it: no body, a floor collider, moved a fixed step per frame;
    // passengers are dynamic bodies parented under it.
    GameObject* vehicle = GameObject::Create("vehicle");
    Box("floor", {0, 0, 0}, {6, 0.5f, 3}, vehicle->transform());
    std::vector<GameObject*> riders;
    for (int i = 0; i < 5; ++i) {
        GameObject* p = GameObject::Create("p" + std::to_string(i), vehicle->transform());
        p->transform()->SetLocalPosition({-2.f + static_cast<float>(i), 0.25f + 0.45f, 0});
        p->AddComponent<CapsuleCollider>(0.225f, 0.9f);
        auto* rb = p->AddComponent<Rigidbody>();
        rb->SetMass(0.f);
        rb->SetConstraints(kFreezeRotation);  // upright, as passengers stand
        riders.push_back(p);
    }
    Frames(120);  // settle on the floor
    std::vector<glm::vec3> local;
    for (auto* p : riders) local.push_back(p->transform()->localPosition());
    for (int i = 0; i < 120; ++i) {  // 0.1 units per frame along -x, and a little turn
        vehicle->transform()->Translate({-0.1f, 0, 0}, Space::World);
        vehicle->transform()->Rotate({0, 0.2f, 0});
        rt.Frame(physics_test::kFrame);
    }
    for (size_t i = 0; i < riders.size(); ++i) {
        glm::vec3 d = riders[i]->transform()->localPosition() - local[i];
        EXPECT_LT(glm::length(d), 0.02f) << "rider " << i << " drifted";
    }
    EXPECT_NEAR(vehicle->transform()->position().x, -12.f, 1e-3f);
}

namespace {
class HitLog : public Component {
    RS_COMPONENT(HitLog)
public:
    std::vector<Collider*> hits;
    void OnCollisionEnter(const Collision& c) override { hits.push_back(c.collider); }
};
}  // namespace

TEST_F(PhysicsTest, CollidersOnChildrenFormOneCompoundBody) {
    auto* floorLog = Box("floor", {0, 0, 0}, {10, 1, 10})->AddComponent<HitLog>();
    GameObject* root = GameObject::Create("root");
    root->transform()->SetPosition({0, 3, 0});
    GameObject* a = Box("a", {-1, 3, 0}, {1, 1, 1}, root->transform());
    GameObject* b = Box("b", {1, 3, 0}, {1, 1, 1}, root->transform());
    GameObject* top = Box("top", {1, 4, 0}, {1, 1, 1}, root->transform());  // never touches the floor
    EXPECT_EQ(a->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    auto* rb = root->AddComponent<Rigidbody>();
    EXPECT_EQ(a->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    EXPECT_EQ(b->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    EXPECT_NEAR(rb->worldCenterOfMass().x, 1.f / 3.f, 1e-5f);
    EXPECT_NEAR(rb->worldCenterOfMass().y, 3.f + 1.f / 3.f, 1e-5f);
    Frames(180);
    EXPECT_NEAR(top->transform()->position().y, 2.0f, 0.05f);
    EXPECT_NEAR(a->transform()->position().y, 1.0f, 0.05f);
    EXPECT_NEAR(b->transform()->position().y, 1.0f, 0.05f);
    // The floor is told which part hit it.
    auto& hits = floorLog->hits;
    EXPECT_EQ(std::count(hits.begin(), hits.end(), a->GetComponent<Collider>()), 1);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), b->GetComponent<Collider>()), 1);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), top->GetComponent<Collider>()), 0);

    // Removing the body at run time leaves static colliders where they are.
    Destroy(rb);
    Frames(1);
    EXPECT_EQ(a->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    float y = a->transform()->position().y;
    Frames(30);
    EXPECT_EQ(a->transform()->position().y, y);
}

TEST_F(PhysicsTest, ScaleAppliesToShapesAndBounds) {
    GameObject* floor = Box("floor", {0, 0, 0}, {1, 1, 1});
    floor->transform()->SetLocalScale({10, 2, 10});  // top at y = 1
    Bounds bb = floor->GetComponent<BoxCollider>()->bounds();
    EXPECT_NEAR(bb.max().y, 1.f, 1e-5f);
    EXPECT_NEAR(bb.size().x, 10.f, 1e-5f);
    GameObject* ball = Ball("ball", {0, 4, 0});
    ball->transform()->SetLocalScale({2, 2, 2});  // radius 1
    Frames(200);
    EXPECT_NEAR(ball->transform()->position().y, 2.f, 0.05f);

    // A rotated box: bounds cover the turned corners.
    GameObject* r = Box("r", {0, 10, 0}, {2, 2, 2});
    r->transform()->SetEulerAngles({0, 45, 0});
    EXPECT_NEAR(r->GetComponent<BoxCollider>()->bounds().extents.x, std::sqrt(2.f), 1e-4f);
}

namespace {
// A pile of capsules and boxes dropped into a walled box from seeded random spots; returns the
// raw bits of every pose after `frames` frames.
std::vector<float> RunPile(uint64_t seed, int frames) {
    Runtime rt;
    Random::InitState(seed);
    auto wall = [](const glm::vec3& p, const glm::vec3& s) {
        auto* go = GameObject::Create("wall");
        go->transform()->SetPosition(p);
        go->AddComponent<BoxCollider>(s);
    };
    wall({0, -0.5f, 0}, {6, 1, 6});
    wall({-3, 2, 0}, {0.2f, 4, 6});
    wall({3, 2, 0}, {0.2f, 4, 6});
    wall({0, 2, -3}, {6, 4, 0.2f});
    wall({0, 2, 3}, {6, 4, 0.2f});
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 60; ++i) {
        auto* go = GameObject::Create("p");
        go->transform()->SetPosition(
            {Random::Range(-2.5f, 2.5f), 1.f + 0.5f * static_cast<float>(i), Random::Range(-2.5f, 2.5f)});
        go->transform()->SetEulerAngles({Random::Range(0.f, 90.f), Random::Range(0.f, 360.f), 0});
        if (i % 3 == 0)
            go->AddComponent<BoxCollider>(glm::vec3(0.45f, 0.9f, 0.45f));
        else
            go->AddComponent<CapsuleCollider>(0.225f, 0.9f);
        go->AddComponent<Rigidbody>();
        bodies.push_back(go);
    }
    for (int f = 0; f < frames; ++f) rt.Frame(physics_test::kFrame);
    std::vector<float> out;
    for (auto* go : bodies) {
        glm::vec3 p = go->transform()->position();
        glm::quat q = go->transform()->rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
}
}  // namespace

TEST(PhysicsDeterminism, SameSceneGivesBitIdenticalPoses) {
    std::vector<float> a = RunPile(7, 240);
    std::vector<float> b = RunPile(7, 240);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    std::vector<float> c = RunPile(8, 240);
    EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0) << "the seed matters";
}

TEST_F(PhysicsTest, KinematicSwitchAndGravitySwitch) {
    GameObject* b = Ball("b", {0, 5, 0});
    auto* rb = b->GetComponent<Rigidbody>();
    rb->SetIsKinematic(true);  // waiting: held in place, moved only by code
    Frames(30);
    EXPECT_EQ(b->transform()->position().y, 5.f);
    rb->AddForce({0, 100, 0}, ForceMode::Impulse);  // ignored while kinematic
    rb->SetIsKinematic(false);
    rb->SetVelocity({3, 0, 0});  // walking
    Frames(30);
    EXPECT_LT(b->transform()->position().y, 4.f);
    EXPECT_GT(b->transform()->position().x, 1.f);
    rb->SetUseGravity(false);
    rb->SetVelocity({0, 0, 0});
    float y = b->transform()->position().y;
    Frames(30);
    EXPECT_EQ(b->transform()->position().y, y);
}

TEST_F(PhysicsTest, InstantiatedTemplatesGetTheirOwnBodies) {
    GameObject* tpl = GameObject::CreateTemplate("passenger");
    tpl->AddComponent<CapsuleCollider>(0.225f, 0.9f, 1, glm::vec3(0, 0.45f, 0));
    auto* trb = tpl->AddComponent<Rigidbody>();
    trb->SetMass(2.f);
    trb->SetDrag(1.f);
    trb->SetConstraints(kFreezeRotation);
    Box("floor", {0, 0, 0}, {10, 1, 10});
    const int before = PhysicsWorld::Get()->bodyCount();
    std::vector<GameObject*> copies;
    for (int i = 0; i < 3; ++i)
        copies.push_back(Instantiate(tpl, glm::vec3(2.f * i, 3, 0), glm::quat(1, 0, 0, 0)));
    EXPECT_EQ(PhysicsWorld::Get()->bodyCount(), before + 3);
    for (GameObject* c : copies) {
        auto* rb = c->GetComponent<Rigidbody>();
        EXPECT_EQ(rb->mass(), 2.f);
        EXPECT_EQ(rb->drag(), 1.f);
        EXPECT_EQ(rb->constraints(), kFreezeRotation);
        EXPECT_EQ(c->GetComponent<Collider>()->attachedRigidbody(), rb);
    }
    Frames(200);
    for (GameObject* c : copies) EXPECT_NEAR(c->transform()->position().y, 0.5f, 0.03f);  // feet on the floor
    EXPECT_EQ(tpl->transform()->position().y, 0.f);
    for (GameObject* c : copies) Destroy(c);
    Frames(1);
    EXPECT_EQ(PhysicsWorld::Get()->bodyCount(), before);
}

TEST_F(PhysicsTest, SceneLoadGivesAFreshWorldKeepingKeptBodies) {
    SceneManager::Register("PhysicsLevel", [](Scene&) {
        auto* f = GameObject::Create("floor");
        f->AddComponent<BoxCollider>(glm::vec3(10, 1, 10));
    });
    SceneManager::LoadSceneNow("PhysicsLevel");
    GameObject* kept = Ball("kept", {0, 3, 0});
    DontDestroyOnLoad(kept);
    Frames(120);
    EXPECT_NEAR(kept->transform()->position().y, 1.f, 0.03f);
    SceneManager::LoadSceneNow("PhysicsLevel");  // the floor is destroyed and built again
    Frames(120);
    EXPECT_NEAR(kept->transform()->position().y, 1.f, 0.03f);
    EXPECT_EQ(PhysicsWorld::Get()->bodyCount(), 2);
}

// Scene loads give fresh Bullet worlds over one collision configuration: every manifold and pair
// algorithm of the old world is back in its pools once it is gone (none leak load after load).
TEST_F(PhysicsTest, SceneLoadsHandBackEveryContactToThePools) {
    SceneManager::Register("PhysicsPile", [](Scene&) {
        auto* f = GameObject::Create("floor");
        f->AddComponent<BoxCollider>(glm::vec3(10, 1, 10));
        auto* zone = GameObject::Create("zone");
        zone->transform()->SetPosition({0, 1, 0});
        zone->AddComponent<BoxCollider>(glm::vec3(3, 2, 3))->SetIsTrigger(true);
        for (int i = 0; i < 12; ++i) {
            auto* go = GameObject::Create("walker");
            go->transform()->SetPosition({-1.f + 0.45f * static_cast<float>(i % 5), 1.f + 0.5f * static_cast<float>(i / 5), 0});
            go->AddComponent<CapsuleCollider>(0.2f, 1.2f);
            go->AddComponent<Rigidbody>();
        }
    });
    auto& impl = PhysicsWorld::Get()->impl();
    const btCollisionConfiguration* config = impl.config.get();
    for (int load = 0; load < 4; ++load) {
        SceneManager::LoadSceneNow("PhysicsPile");
        EXPECT_EQ(impl.config.get(), config);
        btPoolAllocator* manifolds = impl.config->getPersistentManifoldPool();
        btPoolAllocator* algorithms = impl.config->getCollisionAlgorithmPool();
        EXPECT_EQ(manifolds->getFreeCount(), manifolds->getMaxCount()) << load;
        EXPECT_EQ(algorithms->getFreeCount(), algorithms->getMaxCount()) << load;
        Frames(30);
        EXPECT_GT(manifolds->getUsedCount(), 12) << load;  // the pile touches the floor and itself
        EXPECT_GT(algorithms->getUsedCount(), 12) << load;
    }
}

TEST_F(PhysicsTest, RemovingTheSupportWakesWhatRestsOnIt) {
    Box("floor", {0, -10, 0}, {10, 1, 10});
    GameObject* shelf = Box("shelf", {0, 0, 0}, {2, 1, 2});
    GameObject* crate = Box("crate", {0, 1, 0}, {1, 1, 1});
    crate->AddComponent<Rigidbody>();
    GameObject* ball = Ball("ball", {0, 2, 0});
    Frames(200);
    ASSERT_TRUE(ball->GetComponent<Rigidbody>()->IsSleeping());
    shelf->SetActive(false);
    Frames(90);
    EXPECT_NEAR(crate->transform()->position().y, -9.f, 0.05f);
    EXPECT_NEAR(ball->transform()->position().y, -8.f, 0.05f);  // the pile falls together
    Destroy(crate);
    Frames(90);
    EXPECT_NEAR(ball->transform()->position().y, -9.f, 0.05f);
}

TEST_F(PhysicsTest, ColliderGeometryTable) {
    // Bounds and nearest points from the transform, for every shape and capsule axis.
    struct Case {
        const char* what;
        std::function<Collider*(GameObject*)> add;
        glm::vec3 scale;
        glm::vec3 extents;      // world half size
        glm::vec3 probe, near;  // a point and the nearest point of the volume to it
    } cases[] = {
        {"box",
         [](GameObject* g) { return g->AddComponent<BoxCollider>(glm::vec3(1, 2, 3)); },
         {1, 1, 1},
         {0.5f, 1, 1.5f},
         {5, 0, 0},
         {0.5f, 0, 0}},
        {"scaled box",
         [](GameObject* g) { return g->AddComponent<BoxCollider>(glm::vec3(1, 1, 1)); },
         {2, 4, 1},
         {1, 2, 0.5f},
         {0, 9, 0},
         {0, 2, 0}},
        {"sphere",
         [](GameObject* g) { return g->AddComponent<SphereCollider>(0.5f); },
         {1, 3, 1},
         {1.5f, 1.5f, 1.5f},
         {0, 0, 4},
         {0, 0, 1.5f}},
        {"capsule y",
         [](GameObject* g) { return g->AddComponent<CapsuleCollider>(0.5f, 3.f, 1); },
         {1, 1, 1},
         {0.5f, 1.5f, 0.5f},
         {0, 5, 0},
         {0, 1.5f, 0}},
        {"capsule x",
         [](GameObject* g) { return g->AddComponent<CapsuleCollider>(0.5f, 3.f, 0); },
         {1, 1, 1},
         {1.5f, 0.5f, 0.5f},
         {-5, 0, 0},
         {-1.5f, 0, 0}},
        {"capsule z, centred off",
         [](GameObject* g) { return g->AddComponent<CapsuleCollider>(0.5f, 3.f, 2, glm::vec3(0, 1, 0)); },
         {1, 1, 1},
         {0.5f, 0.5f, 1.5f},
         {0, 1, -5},
         {0, 1, -1.5f}},
        {"short capsule is a sphere",
         [](GameObject* g) { return g->AddComponent<CapsuleCollider>(1.f, 1.f, 1); },
         {1, 1, 1},
         {1, 1, 1},
         {0, 3, 0},
         {0, 1, 0}},
    };
    for (auto& c : cases) {
        GameObject* g = GameObject::Create(c.what);
        g->transform()->SetLocalScale(c.scale);
        Collider* col = c.add(g);
        Bounds b = col->bounds();
        EXPECT_NEAR(glm::length(b.extents - c.extents), 0.f, 1e-5f) << c.what;
        EXPECT_NEAR(glm::length(col->ClosestPoint(c.probe) - c.near), 0.f, 1e-5f) << c.what;
        EXPECT_EQ(col->ClosestPoint(b.center), b.center) << c.what << ": inside is itself";
    }
}

// A world that has not stepped yet skips the wake-up search around what goes: nothing can be
// asleep there, unless code put it to sleep, or it came in asleep from the world before a load.
TEST_F(PhysicsTest, WhatSleepsBeforeTheFirstStepStillWakesWhenItsSupportGoes) {
    SceneManager::Register("PhysicsShelf", [](Scene&) {
        auto* shelf = GameObject::Create("shelf");
        shelf->AddComponent<BoxCollider>(glm::vec3(2, 1, 2));
        auto* crate = GameObject::Create("crate");
        crate->transform()->SetPosition({0, 1, 0});
        crate->AddComponent<BoxCollider>(glm::vec3(1, 1, 1));
        crate->AddComponent<Rigidbody>();
    });
    SceneManager::LoadSceneNow("PhysicsShelf");
    GameObject* keptShelf = Box("keptShelf", {5, 0, 0}, {2, 1, 2});
    GameObject* ball = Ball("ball", {5, 1, 0});
    DontDestroyOnLoad(keptShelf);
    DontDestroyOnLoad(ball);
    Frames(200);
    ASSERT_TRUE(ball->GetComponent<Rigidbody>()->IsSleeping());
    for (bool keptAsleep : {true, false}) {
        SCOPED_TRACE(keptAsleep ? "the kept ball came in asleep" : "the crate put to sleep by code");
        SceneManager::LoadSceneNow("PhysicsShelf");
        GameObject* crate = GameObject::Find("crate");
        if (!keptAsleep) crate->GetComponent<Rigidbody>()->Sleep();
        GameObject* sleeper = keptAsleep ? ball : crate;
        ASSERT_TRUE(sleeper->GetComponent<Rigidbody>()->IsSleeping());
        const float before = sleeper->transform()->position().y;
        // The support goes before the new world's first step.
        (keptAsleep ? keptShelf : GameObject::Find("shelf"))->SetActive(false);
        Frames(60);
        EXPECT_LT(sleeper->transform()->position().y, before - 2.f);
    }
}

namespace {
// Bodies, static boxes and kinematic platforms going in and out of the world in a seeded order
// (disabled, re-enabled, destroyed, switched kinematic, given another part): Bullet's list of
// moving bodies, by name, after each frame.
std::vector<std::vector<std::string>> MovingBodyLists(bool listedPlaces) {
    physics_detail::ListedPlacesEnabled() = listedPlaces;
    std::vector<std::vector<std::string>> out;
    {
        Runtime rt;
        std::mt19937 rng(3);
        std::vector<GameObject*> objs;
        for (int i = 0; i < 30; ++i) {
            auto* go = GameObject::Create("o" + std::to_string(i));
            go->transform()->SetPosition(
                {static_cast<float>(i % 6) * 1.5f, 0.5f + static_cast<float>(i / 6), 0});
            go->AddComponent<BoxCollider>(glm::vec3(1.f));
            if (i % 3 != 0) go->AddComponent<Rigidbody>()->SetIsKinematic(i % 3 == 2);
            objs.push_back(go);
        }
        auto& impl = PhysicsWorld::Get()->impl();
        for (int f = 0; f < 60; ++f) {
            GameObject* go = objs[rng() % objs.size()];
            if (go) {
                switch (rng() % 4) {
                    case 0:
                        go->SetActive(!go->activeSelf());
                        break;
                    case 1:
                        if (auto* rb = go->GetComponent<Rigidbody>()) rb->SetIsKinematic(!rb->isKinematic());
                        break;
                    case 2: {
                        auto* part = GameObject::Create("part", go->transform());
                        part->AddComponent<SphereCollider>(0.3f);
                        break;
                    }
                    default:
                        Destroy(go);
                        std::replace(objs.begin(), objs.end(), go, static_cast<GameObject*>(nullptr));
                }
            }
            rt.Frame(physics_test::kFrame);
            std::vector<std::string> names;
            auto& list = impl.world->getNonStaticRigidBodies();
            for (int i = 0; i < list.size(); ++i)
                names.push_back(
                    static_cast<physics_detail::BodyRec*>(list[i]->getUserPointer())->gameObject()->name);
            out.push_back(names);
        }
    }
    physics_detail::ListedPlacesEnabled() = true;
    return out;
}
}  // namespace

// Taking a body out finds it from its noted place in Bullet's list of moving bodies instead of a
// search, and leaves the list in Bullet's own order (which orders the islands, and so the solver).
TEST(PhysicsStructure, TakingBodiesOutLeavesBulletsListOfMovingBodiesInItsOrder) {
    const auto listed = MovingBodyLists(true);
    const auto searched = MovingBodyLists(false);
    EXPECT_EQ(listed, searched);
    size_t longest = 0;
    for (const auto& l : listed) longest = std::max(longest, l.size());
    EXPECT_GE(longest, 9u);  // the dynamic ones (kinematic bodies are not on Bullet's list)
}

TEST_F(PhysicsTest, MaterialsSetFrictionAndBounce) {
    auto slick = std::make_shared<PhysicMaterial>();
    slick->dynamicFriction = 0.f;
    slick->frictionCombine = PhysicMaterialCombine::Minimum;
    auto bouncy = std::make_shared<PhysicMaterial>();
    bouncy->bounciness = 0.9f;
    bouncy->bounceCombine = PhysicMaterialCombine::Maximum;

    Box("floor", {0, 0, 0}, {40, 1, 40});
    GameObject* rough = Box("rough", {0, 1, -5}, {1, 1, 1});
    GameObject* ice = Box("ice", {0, 1, 5}, {1, 1, 1});
    ice->GetComponent<Collider>()->SetMaterial(slick);
    GameObject* ball = Ball("ball", {10, 4, 0});
    ball->GetComponent<Collider>()->SetMaterial(bouncy);
    for (auto* g : {rough, ice}) g->AddComponent<Rigidbody>();
    Frames(30);
    for (auto* g : {rough, ice}) g->GetComponent<Rigidbody>()->SetVelocity({4, 0, 0});
    float peak = 0;
    bool landed = false;
    for (int i = 0; i < 90; ++i) {
        rt.Frame(physics_test::kFrame);
        float y = ball->transform()->position().y;
        if (y < 1.2f) landed = true;
        if (landed) peak = std::max(peak, y);
    }
    EXPECT_LT(rough->transform()->position().x, 2.f) << "0.6 friction stops it within ~1.4 m";
    EXPECT_GT(ice->transform()->position().x, 5.f) << "no friction: it keeps sliding";
    EXPECT_GT(peak, 2.5f) << "a bouncy ball comes back up most of its 3 m drop";
}
