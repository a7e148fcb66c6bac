// Particle emission (bursts, rate, lifetime, loop) and its determinism through engine::Random.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIDrawList.h"

using namespace engine;

// Checks ParticleSystem by stepping it and counting its live particles. Two tests call Simulate
// themselves with chosen steps, so they turn playOnAwake off and start the clock with Play; the
// others advance a whole Runtime through Frame. A Runtime is built before the objects of each
// test. The last test also adds a NullRenderer and follows the particles into its frame statistics
// and UI quads.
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
    // The step that emits a particle does not age it, so the first burst is 0.45 s old here, not
    // 0.55: its size is 1 - 0.5625 = 0.4375 of startSize.
    EXPECT_NEAR(ps->particles()[0].size, ps->particles()[0].startSize * (1.f - 0.45f / 0.8f), 1e-4f);
    ps->Simulate(0.4f);  // the first burst reaches 0.85 s of age: gone
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_TRUE(ps->isPlaying());
    ps->Simulate(0.1f);  // t = 1.05: one cycle only
    EXPECT_FALSE(ps->isPlaying());
    // Playing ends with the duration, but the system stays alive while particles remain: the
    // second burst is 0.5 s old here and passes 0.8 s in the next step.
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
    // Far longer than the 3 s simulated, so no particle dies and the count equals everything
    // emitted.
    ps->startLifetimeMin = ps->startLifetimeMax = 100.f;
    ps->maxParticles = 1000;
    ps->Play();
    for (int i = 0; i < 180; ++i) ps->Simulate(1.f / 60.f);  // 3 s
    // Three cycles of a 3-particle burst plus 10 per second for 3 s gives 39; the tolerance
    // absorbs a particle lost or gained to rounding over 180 steps.
    EXPECT_NEAR(ps->particleCount(), 3 * 3 + 30, 1);
    ps->maxParticles = ps->particleCount();
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), ps->maxParticles);  // the cap holds
    // Passing true removes the live particles too, which would otherwise last 100 s.
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, SameSeedSameParticlesAndPresetsEmit) {
    auto run = [](uint64_t seed, ParticlePreset preset) {
        Runtime rt;
        // Seeded before the system exists, so whatever it draws from Random follows from the seed
        // alone.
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
        // Two empty runs would compare equal and prove nothing.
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
    // Deactivation empties the system at once, with no frame in between.
    EXPECT_EQ(ps->particleCount(), 0);
    go->SetActive(true);
    rt.Frame(1.f / 60.f);
    // 60 and not 120: the replay starts from nothing.
    EXPECT_EQ(ps->particleCount(), 60);
}

TEST(ParticleSystem, UnderACanvasItDrawsOverTheUIInPixels) {
    Runtime rt;
    Screen::SetSize(540, 960);
    FrameUIDrawList().Clear();
    auto* r = rt.AddSystem<NullRenderer>();
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>();  // 1080 x 1920 reference on a 540 x 960 screen: 0.5 px per unit
    GameObject* fx = GameObject::Create("Stars", root->transform());
    fx->transform()->SetLocalPosition({100, 200, 0});  // canvas units from the screen centre
    auto* ps = fx->AddComponent<ParticleSystem>();
    EXPECT_TRUE(ps->screenSpace);
    ps->ApplyPreset(ParticlePreset::Sparkle, 100.f);
    // With no radius and no speed the particles stay on the emitter, so a quad's centre can be
    // compared with an exact pixel.
    ps->shapeRadius = 0;
    ps->startSpeedMin = ps->startSpeedMax = 0;
    ps->Play();
    rt.Frame(1.f / 60.f);
    const auto& s = r->stats();
    EXPECT_EQ(s.particles, 16);
    EXPECT_EQ(s.meshDrawCalls, 0);
    EXPECT_EQ(s.uiQuads, 16);
    EXPECT_EQ(s.uiDrawCalls, 1);
    const UIQuad& q = r->frame().uiOverlay.at(0);
    // Corners 0 and 2 are diagonal, so their midpoint is the centre even if the quad is rotated.
    glm::vec2 centre = (q.corners[0] + q.corners[2]) * 0.5f;
    EXPECT_NEAR(centre.x, 270.f + 50.f, 1e-3f);
    EXPECT_NEAR(centre.y, 480.f + 100.f, 1e-3f);
    // Sizes are canvas units carried to pixels by the canvas scale (8..16 units -> 4..8 px).
    float edge = glm::distance(q.corners[0], q.corners[1]);
    EXPECT_GE(edge, 3.9f);
    EXPECT_LE(edge, 8.1f);
}
