#pragma once
// ParticleSystem: burst and continuous emitters of small camera-facing quads (or cubes), simulated
// on the CPU in game time during Update; every random draw uses engine::Random, so a seed
// replays the same particles.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

enum class ParticleShape { Point, Sphere, Cone };
enum class ParticleRenderMode { Billboard, Cube };
enum class ParticlePreset { Confetti, Smoke, Sparkle };

struct ColorKey {
    float time;  // 0..1 of the particle's life
    glm::vec4 color;
};

struct Particle {
    glm::vec3 position;   // world units (world space, or local when !simulateInWorldSpace)
    glm::vec3 velocity;   // world units per second
    glm::vec4 startColor;
    glm::vec4 color;      // current: startColor times colour over life
    float size;           // current edge length, world units
    float startSize;
    float rotation;       // degrees around the view axis
    float angularVelocity;  // degrees per second
    float age, lifetime;  // seconds
};

class ParticleSystem : public Component {
    RS_COMPONENT(ParticleSystem)
public:
    struct Burst {
        float time = 0;  // seconds after Play
        int count = 10;
    };

    // Main.
    float duration = 1.f;  // seconds of one emission cycle
    bool loop = true;
    bool playOnAwake = true;
    bool simulateInWorldSpace = true;
    int maxParticles = 1000;
    float startLifetimeMin = 1.f, startLifetimeMax = 1.f;  // seconds
    float startSpeedMin = 2.f, startSpeedMax = 2.f;        // world units per second
    float startSizeMin = 0.1f, startSizeMax = 0.1f;        // world units
    float startRotationMax = 0.f;                          // degrees, random in [0, max]
    float angularVelocityMax = 0.f;                        // degrees per second, random +/-
    glm::vec4 startColor{1, 1, 1, 1};
    std::vector<glm::vec4> startColors;  // when not empty: one picked at random per particle
    float gravityModifier = 0.f;         // times 9.81 units/s^2 downwards
    float drag = 0.f;                    // fraction of speed lost per second
    bool useUnscaledTime = false;        // real time (effects on screens shown while paused)
    // Screen space: the system lives on the UI (its object sits under a Canvas, which sets this
    // when enabled, or set it by hand). Positions are then screen pixels, sizes, speeds and
    // gravity are in the emitter's units (canvas units under a Canvas), and the particles draw
    // over the UI as flat quads.
    bool screenSpace = false;

    // Emission.
    float rateOverTime = 10.f;  // particles per second while playing
    std::vector<Burst> bursts;

    // Shape (the emitter's local +z is the cone axis).
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 0.1f;
    float coneAngle = 25.f;  // degrees from the axis

    // Over lifetime.
    std::vector<ColorKey> colorOverLifetime;  // empty: constant; interpolated linearly
    float sizeOverLifetimeEnd = 1.f;          // size multiplier at death (linear from 1)

    // Rendering.
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    MaterialPtr material;  // null: an unlit default (colour comes per particle)

    void Play();
    void Stop(bool clear = false);  // stops emitting; live particles finish unless `clear`
    void Clear();
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }

    // Advances by `dt` seconds (Update calls it with Time::deltaTime()).
    void Simulate(float dt);
    // Sets every field for a ready-made look; Play it or Emit from it after. The looks are made
    // in world units; `unitScale` converts them (about 100 for canvas units on a 1080 x 1920 UI).
    void ApplyPreset(ParticlePreset preset, float unitScale = 1.f);

    ~ParticleSystem() override;
    void Awake() override;
    void OnEnable() override;   // plays when playOnAwake (so activating the object replays it)
    void OnDisable() override;
    void Update() override;

private:
    void Spawn();
    float ScreenScale() const;  // pixels per emitter unit in screen space, else 1
    bool playing_ = false;
    bool awakePlayed_ = false;
    float time_ = 0;          // seconds since Play within the current cycle
    float emitCarry_ = 0;     // fractional particles owed by rateOverTime
    size_t nextBurst_ = 0;
    std::vector<Particle> particles_;
};

}  // namespace engine
