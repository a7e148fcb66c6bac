// Particle emission (bursts, rate, lifetime, loop) and its determinism through engine::Random.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;

TEST(ParticleSystem, BurstLivesItsLifetimeThenTheSystemDies) {
    Runtime rt;
    GameObject* go = GameObject::Create("fx");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = false;
    ps->duration = 1.f;
    ps->rateOverTime = 0;
    ps->bursts = {{0.f, 25}, {0.5f, 5}};
    ps->startLifetimeMin = ps->startLifetimeMax = 0.8f;
    ps->sizeOverLifetimeEnd = 0.f;
    ps->Play();
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 25);
    ps->Simulate(0.45f);  // t = 0.55: the second burst is out
    EXPECT_EQ(ps->particleCount(), 30);
    EXPECT_NEAR(ps->particles()[0].size, ps->particles()[0].startSize * (1.f - 0.45f / 0.8f), 1e-4f);
    ps->Simulate(0.4f);  // the first burst reaches 0.85 s of age: gone
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_TRUE(ps->isPlaying());
    ps->Simulate(0.1f);  // t = 1.05: one cycle only
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive());
    ps->Simulate(0.4f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());
}

TEST(ParticleSystem, RateEmitsPerSecondAndLoopsRepeatBursts) {
    Runtime rt;
    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = true;
    ps->duration = 1.f;
    ps->rateOverTime = 10;
    ps->bursts = {{0.f, 3}};
    ps->startLifetimeMin = ps->startLifetimeMax = 100.f;
    ps->maxParticles = 1000;
    ps->Play();
    for (int i = 0; i < 180; ++i) ps->Simulate(1.f / 60.f);  // 3 s
    EXPECT_NEAR(ps->particleCount(), 3 * 3 + 30, 1);
    ps->maxParticles = ps->particleCount();
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), ps->maxParticles);  // the cap holds
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, SameSeedSameParticlesAndPresetsEmit) {
    auto run = [](uint64_t seed, ParticlePreset preset) {
        Runtime rt;
        Random::InitState(seed);
        GameObject* go = GameObject::Create("fx");
        go->transform()->SetPosition({1, 2, 3});
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->ApplyPreset(preset);
        ps->Play();
        for (int i = 0; i < 30; ++i) rt.Frame(1.f / 60.f);
        std::vector<glm::vec3> out;
        for (auto& p : ps->particles()) out.push_back(p.position);
        return out;
    };
    for (auto preset : {ParticlePreset::Confetti, ParticlePreset::Smoke, ParticlePreset::Sparkle}) {
        auto a = run(7, preset), b = run(7, preset), c = run(8, preset);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
    }
}

TEST(ParticleSystem, ReactivatingTheObjectReplaysIt) {
    Runtime rt;
    GameObject* go = GameObject::Create("fx");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->ApplyPreset(ParticlePreset::Confetti);
    rt.Frame(1.f / 60.f);
    EXPECT_EQ(ps->particleCount(), 60);  // played on awake
    go->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    go->SetActive(true);
    rt.Frame(1.f / 60.f);
    EXPECT_EQ(ps->particleCount(), 60);
}
