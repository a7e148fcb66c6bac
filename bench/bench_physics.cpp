// Physics step cost: 300 dynamic capsules (0.45 m wide, 0.9 m tall) piling into a walled box,
// stepped at 0.02 s, through our layer (components, transform sync, contact events) and through
// Bullet alone (same shapes, poses and world settings, no components), so the ratio shows what our
// layer costs. Also counts heap allocations per step in our layer.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Workers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

// Counting allocations: every operator new of this executable goes through here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> g_allocs{0};
}  // namespace

void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kBodies = 300;
constexpr int kWarmSteps = 25;    // the first fall, not timed
constexpr int kTimedSteps = 250;  // 5 s of piling and settling
constexpr float kDt = 0.02f;

struct Wall {
    glm::vec3 pos, size;
};
// A 4 x 6 m floor with 6 m walls.
const Wall kWalls[] = {
    {{0, -0.5f, 0}, {4.4f, 1, 6.4f}}, {{-2.1f, 3, 0}, {0.2f, 6, 6.4f}}, {{2.1f, 3, 0}, {0.2f, 6, 6.4f}},
    {{0, 3, -3.1f}, {4.4f, 6, 0.2f}}, {{0, 3, 3.1f}, {4.4f, 6, 0.2f}},
};

// Starting spots: a loose 7 x 11 grid per layer with a little jitter, layers 1 m apart.
std::vector<glm::vec3> StartPositions() {
    std::vector<glm::vec3> out;
    uint32_t s = 12345;
    auto rnd = [&] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.f - 0.5f;
    };
    for (int i = 0; i < kBodies; ++i) {
        int layer = i / 77, k = i % 77;
        out.push_back({-1.5f + 0.5f * static_cast<float>(k % 7) + 0.1f * rnd(),
                       1.f + 1.f * static_cast<float>(layer),
                       -2.5f + 0.5f * static_cast<float>(k / 7) + 0.1f * rnd()});
    }
    return out;
}

struct Result {
    double msPerStep;
    double allocsPerStep;
};

// The crowd scene: passengers stand upright (rotation frozen but about y, as in the game) among
// twelve trigger volumes (door, seat and waypoint boxes: a 3 x 4 grid over the floor, each heard
// by a component), so trigger pairs are a large part of the narrowphase.
struct Trigger {
    glm::vec3 pos, size;
};
std::vector<Trigger> TriggerGrid() {
    std::vector<Trigger> out;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            out.push_back({{-1.3f + 1.3f * static_cast<float>(i), 0.75f, -2.2f + 1.45f * static_cast<float>(k)},
                           {1.1f, 1.5f, 1.2f}});
    return out;
}

class StayCounter final : public engine::Component {
    RS_COMPONENT(StayCounter)
public:
    long long stays = 0;
    void OnTriggerStay(engine::Collider*) override { ++stays; }
};

Result RunOurs(bool crowd = false) {
    engine::Runtime rt;
    if (crowd)
        for (const Trigger& t : TriggerGrid()) {
            auto* go = engine::GameObject::Create("volume");
            go->transform()->SetPosition(t.pos);
            go->AddComponent<engine::BoxCollider>(t.size)->SetIsTrigger(true);
            go->AddComponent<StayCounter>();
        }
    for (const Wall& w : kWalls) {
        auto* go = engine::GameObject::Create("wall");
        go->transform()->SetPosition(w.pos);
        go->AddComponent<engine::BoxCollider>(w.size);
    }
    for (const glm::vec3& p : StartPositions()) {
        auto* go = engine::GameObject::Create("passenger");
        go->transform()->SetPosition(p);
        go->AddComponent<engine::CapsuleCollider>(0.225f, 0.9f);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        if (crowd) rb->SetConstraints(engine::kFreezeRotationX | engine::kFreezeRotationZ);
    }
    engine::PhysicsWorld* world = engine::PhysicsWorld::Get();
    for (int i = 0; i < kWarmSteps; ++i) world->FixedStep(kDt);
    long long a0 = g_allocs.load();
    auto t0 = Clock::now();
    for (int i = 0; i < kTimedSteps; ++i) world->FixedStep(kDt);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    long long allocs = g_allocs.load() - a0;
    return {ms / kTimedSteps, static_cast<double>(allocs) / kTimedSteps};
}

Result RunBare(bool crowd = false) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const Wall& w : kWalls) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(w.size.x, w.size.y, w.size.z) * 0.5f));
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, shapes.back().get());
        ci.m_startWorldTransform.setOrigin(btVector3(w.pos.x, w.pos.y, w.pos.z));
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        world.addRigidBody(bodies.back().get());
    }
    std::vector<std::unique_ptr<btCollisionObject>> volumes;
    if (crowd)
        for (const Trigger& t : TriggerGrid()) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(t.size.x, t.size.y, t.size.z) * 0.5f));
            volumes.push_back(std::make_unique<btCollisionObject>());
            volumes.back()->setCollisionShape(shapes.back().get());
            volumes.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(t.pos.x, t.pos.y, t.pos.z)));
            volumes.back()->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                              btCollisionObject::CF_STATIC_OBJECT);
            world.addCollisionObject(volumes.back().get());
        }
    shapes.push_back(std::make_unique<btCapsuleShape>(0.225f, 0.45f));
    btCollisionShape* capsule = shapes.back().get();
    btVector3 inertia;
    capsule->calculateLocalInertia(1.f, inertia);
    for (const glm::vec3& p : StartPositions()) {
        btRigidBody::btRigidBodyConstructionInfo ci(1.f, nullptr, capsule, inertia);
        ci.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        ci.m_friction = 0.6f;
        ci.m_angularDamping = 1.f - std::pow(1.f / (1.f + 0.05f * kDt), 1.f / kDt);
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        if (crowd) bodies.back()->setAngularFactor(btVector3(0, 1, 0));
        world.addRigidBody(bodies.back().get());
    }
    for (int i = 0; i < kWarmSteps; ++i) world.stepSimulation(kDt, 0, kDt);
    auto t0 = Clock::now();
    for (int i = 0; i < kTimedSteps; ++i) world.stepSimulation(kDt, 0, kDt);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& v : volumes) world.removeCollisionObject(v.get());
    return {ms / kTimedSteps, 0};
}

void BM_Pile300_OurLayer(benchmark::State& state) {
    for (auto _ : state) {
        Result r = RunOurs();
        state.SetIterationTime(r.msPerStep / 1000.0);
        state.counters["allocs_per_step"] = r.allocsPerStep;
    }
}
BENCHMARK(BM_Pile300_OurLayer)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Pile300_BareBullet(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(RunBare().msPerStep / 1000.0);
}
BENCHMARK(BM_Pile300_BareBullet)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Both in the same iteration, alternating, so machine noise hits both alike.
void BM_Pile300_Ratio(benchmark::State& state) {
    double ours = 0, bare = 0;
    int n = 0;
    for (auto _ : state) {
        bare += RunBare().msPerStep;
        ours += RunOurs().msPerStep;
        ++n;
    }
    state.counters["ours_ms_per_step"] = ours / n;
    state.counters["bare_ms_per_step"] = bare / n;
    state.counters["ratio"] = ours / bare;
}
BENCHMARK(BM_Pile300_Ratio)->Iterations(5)->Unit(benchmark::kMillisecond);

// Upright passengers among trigger volumes: our layer (trigger fast path, events to listeners)
// against Bullet alone on the same scene (its own algorithm for every pair), alternating.
void BM_Crowd300WithTriggers_Ratio(benchmark::State& state) {
    double ours = 0, bare = 0;
    int n = 0;
    for (auto _ : state) {
        bare += RunBare(true).msPerStep;
        ours += RunOurs(true).msPerStep;
        ++n;
    }
    state.counters["ours_ms_per_step"] = ours / n;
    state.counters["bare_ms_per_step"] = bare / n;
    state.counters["ratio"] = ours / bare;
}
BENCHMARK(BM_Crowd300WithTriggers_Ratio)->Iterations(5)->Unit(benchmark::kMillisecond);

// The crowd scene through our layer with the narrowphase spread over 1, 2 and 4 threads: wall
// time per step, and the process's CPU time per step (all threads), so the gain and its cost show.
void BM_Crowd300WithTriggers_Threads(benchmark::State& state) {
    engine::Workers& workers = engine::Workers::Shared();
    const int before = workers.threadCount();
    workers.SetThreadCount(static_cast<int>(state.range(0)));
    double cpu = 0;
    int n = 0;
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        Result r = RunOurs(true);
        cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        state.SetIterationTime(r.msPerStep / 1000.0);
        ++n;
    }
    state.counters["threads"] = workers.threadCount();
    // The set-up of each run is in it too (the same in every row).
    state.counters["cpu_ms_per_step"] = cpu * 1000.0 / n / (kWarmSteps + kTimedSteps);
    workers.SetThreadCount(before);
}
BENCHMARK(BM_Crowd300WithTriggers_Threads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The game's own hot case: 300 passengers (mass 0, rotation frozen) riding in a vehicle that has
// no body and moves 0.1 m per frame; every step teleports every rider by the vehicle's move.
void BM_Riders300_MovingVehicle(benchmark::State& state) {
    for (auto _ : state) {
        engine::Runtime rt;
        auto* vehicle = engine::GameObject::Create("vehicle");
        for (const Wall& w : kWalls) {
            auto* go = engine::GameObject::Create("wall", vehicle->transform());
            go->transform()->SetLocalPosition(w.pos);
            go->AddComponent<engine::BoxCollider>(w.size);
        }
        for (const glm::vec3& p : StartPositions()) {
            auto* go = engine::GameObject::Create("passenger", vehicle->transform());
            go->transform()->SetLocalPosition(p);
            go->AddComponent<engine::CapsuleCollider>(0.225f, 0.9f);
            auto* rb = go->AddComponent<engine::Rigidbody>();
            rb->SetMass(0.f);
            rb->SetConstraints(engine::kFreezeRotation);
        }
        engine::PhysicsWorld* world = engine::PhysicsWorld::Get();
        for (int i = 0; i < 150; ++i) world->FixedStep(kDt);  // settle
        long long a0 = g_allocs.load();
        double ms = 0;
        for (int i = 0; i < kTimedSteps; ++i) {
            vehicle->transform()->Translate({-0.12f, 0, 0}, engine::Space::World);  // 6 m/s
            auto t0 = Clock::now();
            world->FixedStep(kDt);
            ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
        state.SetIterationTime(ms / kTimedSteps / 1000.0);
        state.counters["allocs_per_step"] = static_cast<double>(g_allocs.load() - a0) / kTimedSteps;
    }
}
BENCHMARK(BM_Riders300_MovingVehicle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
