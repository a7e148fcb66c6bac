/*
 * Runs a CPU particle emitter: each update ages and moves the live particles, drops the expired
 * ones, emits from bursts and a steady rate, then recomputes colour and size from age. Play resets
 * the clock, the burst index and the fractional carry that Simulate advances, while Emit adds
 * particles at once, playing or not. Both routes end in Spawn, which fixes a particle's start
 * values in screen, world or local coordinates. Enabling puts the system in a registry; disabling
 * takes it out and clears it.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/RenderRegistry.h"
#include "engine/ui/Canvas.h"

namespace engine {

ParticleSystem::~ParticleSystem() { detail::Registry<ParticleSystem>::Remove(this); }

void ParticleSystem::Awake() {}

void ParticleSystem::OnEnable() {
    detail::Registry<ParticleSystem>::Add(this);
    // This only turns the flag on: a value set by hand is kept, and moving the object out of a
    // Canvas later does not clear it here.
    if (GetComponentInParent<Canvas>()) screenSpace = true;
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // A hidden effect stops at once, as switching its object off does in the common engines.
    detail::Registry<ParticleSystem>::Remove(this);
    Stop(true);
}

// Restarts the cycle without touching live particles. Nothing is emitted here: a burst at time 0
// goes off in the next Simulate, even one with dt 0.
void ParticleSystem::Play() {
    playing_ = true;
    awakePlayed_ = true;
    time_ = 0;
    emitCarry_ = 0;
    nextBurst_ = 0;
    // Simulate walks the bursts with one index and stops at the first that is not yet due, so they
    // must be in time order.
    std::stable_sort(bursts.begin(), bursts.end(), [](const Burst& a, const Burst& b) { return a.time < b.time; });
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    // Particles beyond maxParticles are dropped, not queued for later.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    Particle p{};
    // Direction and start offset in the emitter's local frame (+z is the cone axis).
    glm::vec3 dir{0, 0, 1}, offset{0.f};
    switch (shape) {
        case ParticleShape::Point:
            dir = Random::OnUnitSphere();
            break;
        case ParticleShape::Sphere:
            dir = Random::OnUnitSphere();
            offset = Random::InsideUnitSphere() * shapeRadius;
            break;
        case ParticleShape::Cone: {
            // Drawing the cosine evenly, rather than the angle, keeps directions from crowding
            // round the axis: with coneAngle 60 and a draw of 0.5, cosA is 1 - 0.5 * (1 - 0.5) =
            // 0.75, about 41 degrees.
            float maxA = glm::radians(std::clamp(coneAngle, 0.f, 90.f));
            // Uniform over the spherical cap of half-angle maxA.
            float cosA = 1.f - Random::Value() * (1.f - std::cos(maxA));
            float sinA = std::sqrt(std::max(0.f, 1.f - cosA * cosA));
            float phi = Random::Range(0.f, 6.2831853f);
            dir = {sinA * std::cos(phi), sinA * std::sin(phi), cosA};
            glm::vec2 disc = Random::InsideUnitCircle() * shapeRadius;
            offset = {disc.x, disc.y, 0.f};
            break;
        }
    }
    float speed = Random::Range(startSpeedMin, startSpeedMax);
    if (screenSpace && gameObject()) {
        // Pixels: the emitter's scale (the canvas scale) carries canvas units to the screen.
        Transform* t = transform();
        p.position = t->TransformPoint(offset);
        p.velocity = t->TransformDirection(dir) * speed * ScreenScale();
    } else if (simulateInWorldSpace && gameObject()) {
        Transform* t = transform();
        p.position = t->TransformPoint(offset);
        p.velocity = t->TransformDirection(dir) * speed;
    } else {
        // The emitter's transform is not applied here; a system without a game object also takes
        // this branch, whatever its flags.
        p.position = offset;
        p.velocity = dir * speed;
    }
    p.startColor = startColors.empty() ? startColor : startColors[Random::Range(0, static_cast<int>(startColors.size()))];
    p.color = p.startColor;
    p.startSize = Random::Range(startSizeMin, startSizeMax) * ScreenScale();
    p.size = p.startSize;
    p.rotation = startRotationMax > 0 ? Random::Range(0.f, startRotationMax) : 0.f;
    p.angularVelocity = angularVelocityMax > 0 ? Random::Range(-angularVelocityMax, angularVelocityMax) : 0.f;
    p.age = 0;
    // Simulate divides by the lifetime, so it stays above zero even when both limits are 0.
    p.lifetime = std::max(1e-3f, Random::Range(startLifetimeMin, startLifetimeMax));
    particles_.push_back(p);
}

namespace {
// Keys must be in ascending time order; beyond either end the nearest key holds. With alpha 1 at
// 0.8 and 0 at 1.0, t = 0.9 gives u = 0.5 and alpha 0.5. No keys gives white, which leaves the
// start colour unchanged.
glm::vec4 Gradient(const std::vector<ColorKey>& keys, float t) {
    if (keys.empty()) return glm::vec4(1.f);
    if (t <= keys.front().time) return keys.front().color;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            float u = span > 1e-6f ? (t - keys[i - 1].time) / span : 1.f;
            return glm::mix(keys[i - 1].color, keys[i].color, u);
        }
    return keys.back().color;
}
}  // namespace

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move the live ones first, so particles born this step start at their origin.
    const glm::vec3 gravity(0.f, -9.81f * gravityModifier * ScreenScale(), 0.f);
    // The floor at 0 stops a step longer than 1 / drag from reversing the velocity: with drag 2,
    // dt 0.1 keeps 0.8, but dt 0.6 would give -0.2.
    const float keep = std::max(0.f, 1.f - drag * dt);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
    }
    // Expired particles go before emission, so their places are free under maxParticles in this
    // same step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (playing_) {
        float before = time_;
        time_ += dt;
        auto fireDue = [&] {  // bursts due up to time_ in this cycle
            while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= time_) Emit(bursts[nextBurst_++].count);
        };
        fireDue();
        // Only the part of the step inside the cycle counts: duration 1, before 0.9, dt 0.25 and
        // rate 10 add 1 particle, not 2.5. The fraction left over stays in the carry, so low rates
        // still emit at short steps.
        emitCarry_ += rateOverTime * std::min(dt, std::max(0.f, duration - before));
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        if (time_ >= duration) {
            if (loop) {
                // Keeps the overshoot, so 1.15 in a cycle of 1 second goes on at 0.15. The lower
                // limit avoids fmod by zero, which gives NaN.
                time_ = std::fmod(time_, std::max(1e-3f, duration));
                nextBurst_ = 0;
                fireDue();
                // Credits the overshoot to the new cycle; this step's count is already taken, so
                // these particles appear in the next step.
                emitCarry_ += rateOverTime * time_;
            } else {
                playing_ = false;
            }
        }
    }

    // Runs after emission so that newborn particles get their first colour key too. Working from
    // the start values keeps changes from piling up: an end size of 2.2 gives 1.6 times the start
    // size at half life.
    for (auto& p : particles_) {
        float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
        p.color = p.startColor * Gradient(colorOverLifetime, t);
        p.size = p.startSize * (1.f + (sizeOverLifetimeEnd - 1.f) * t);
    }
}

void ParticleSystem::Update() { Simulate(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

float ParticleSystem::ScreenScale() const {
    if (!screenSpace || !gameObject()) return 1.f;
    // Reads x alone, so an even scale is expected; abs keeps sizes and speeds from turning
    // negative under a mirrored parent.
    return std::abs(transform()->lossyScale().x);
}

// Leaves playOnAwake, useUnscaledTime, screenSpace, the clock and live particles alone. The resets
// before the switch matter when presets follow each other: Smoke sets no bursts, so Confetti's
// would otherwise remain.
void ParticleSystem::ApplyPreset(ParticlePreset preset, float unitScale) {
    bursts.clear();
    startColors.clear();
    colorOverLifetime.clear();
    startRotationMax = 0;
    angularVelocityMax = 0;
    drag = 0;
    simulateInWorldSpace = true;
    material = nullptr;
    switch (preset) {
        case ParticlePreset::Confetti:
            // One upward burst of tumbling paper bits that drift down.
            duration = 2.f;
            loop = false;
            rateOverTime = 0;
            bursts = {{0.f, 60}};
            maxParticles = 200;
            startLifetimeMin = 1.6f, startLifetimeMax = 2.4f;
            startSpeedMin = 5.f, startSpeedMax = 9.f;
            startSizeMin = 0.08f, startSizeMax = 0.16f;
            startRotationMax = 360.f;
            angularVelocityMax = 540.f;
            startColors = {{1.f, 0.27f, 0.33f, 1}, {1.f, 0.8f, 0.1f, 1}, {0.2f, 0.75f, 1.f, 1}, {0.35f, 0.9f, 0.4f, 1},
                           {0.75f, 0.4f, 1.f, 1}};
            gravityModifier = 0.5f;
            drag = 1.2f;
            // The cone opens along the emitter's local +z, so the object's rotation decides
            // whether the burst goes up.
            shape = ParticleShape::Cone;
            shapeRadius = 0.2f;
            coneAngle = 35.f;
            colorOverLifetime = {{0.f, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 1}}, {1.f, {1, 1, 1, 0}}};
            sizeOverLifetimeEnd = 1.f;
            renderMode = ParticleRenderMode::Billboard;
            break;
        case ParticlePreset::Smoke:
            // A steady soft grey plume that grows and fades as it rises.
            duration = 1.f;
            loop = true;
            rateOverTime = 14.f;
            maxParticles = 100;
            startLifetimeMin = 0.8f, startLifetimeMax = 1.4f;
            startSpeedMin = 0.6f, startSpeedMax = 1.4f;
            startSizeMin = 0.3f, startSizeMax = 0.55f;
            startRotationMax = 360.f;
            angularVelocityMax = 45.f;
            startColor = {0.85f, 0.85f, 0.88f, 0.7f};
            // A negative modifier turns gravity into lift, here about 0.49 units/s^2 upwards.
            gravityModifier = -0.05f;
            drag = 0.5f;
            shape = ParticleShape::Cone;
            shapeRadius = 0.15f;
            coneAngle = 20.f;
            colorOverLifetime = {{0.f, {1, 1, 1, 0.9f}}, {1.f, {1, 1, 1, 0}}};
            sizeOverLifetimeEnd = 2.2f;
            renderMode = ParticleRenderMode::Billboard;
            break;
        case ParticlePreset::Sparkle:
            // A pop of twinkling stars around the emitter, then a light trickle.
            duration = 1.f;
            loop = true;
            rateOverTime = 6.f;
            // With loop on and a cycle of 1 second, this burst repeats every second.
            bursts = {{0.f, 16}};
            maxParticles = 120;
            startLifetimeMin = 0.4f, startLifetimeMax = 0.8f;
            startSpeedMin = 1.f, startSpeedMax = 3.f;
            startSizeMin = 0.08f, startSizeMax = 0.16f;
            startRotationMax = 45.f;
            angularVelocityMax = 180.f;
            startColors = {{1.f, 0.95f, 0.45f, 1}, {1.f, 1.f, 1.f, 1}, {1.f, 0.8f, 0.25f, 1}};
            gravityModifier = 0.f;
            drag = 2.f;
            shape = ParticleShape::Sphere;
            shapeRadius = 0.3f;
            colorOverLifetime = {{0.f, {1, 1, 1, 1}}, {0.6f, {1, 1, 1, 1}}, {1.f, {1, 1, 1, 0}}};
            sizeOverLifetimeEnd = 0.f;
            renderMode = ParticleRenderMode::Billboard;
            break;
    }
    // Lengths in the caller's units (canvas units for an effect on the UI).
    startSpeedMin *= unitScale;
    // These fields are scaled in place, so each preset must assign all of them, or a second call
    // would scale the old value again.
    startSpeedMax *= unitScale;
    startSizeMin *= unitScale;
    startSizeMax *= unitScale;
    shapeRadius *= unitScale;
    gravityModifier *= unitScale;
}

}  // namespace engine
