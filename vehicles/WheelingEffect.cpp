/*
 * Plays the wheelie as a coroutine that works out the pose from the elapsed time each frame, so
 * nothing accumulates between frames. The start pose is captured once and every launch returns to
 * it, which lets a launch interrupt a running sequence. The routine id doubles as the playing
 * flag.
 */
#include "vehicles/WheelingEffect.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace vehicles {

namespace {
float OutQuad(float t) { return 1.f - (1.f - t) * (1.f - t); }
}  // namespace

void WheelingEffect::Start() {
    // The sequence's start values are the pose the vehicle has when the effect is built.
    startY_ = transform()->localPosition().y;
    startRot_ = transform()->localRotation();
    built_ = true;
}

void WheelingEffect::OnDestroy() {
    if (routine_) StopCoroutine(routine_);
    routine_ = 0;
}

void WheelingEffect::LaunchWheelingEffect() {
    // A launch can come before the start pose is captured; the reset below would then use height 0
    // and no rotation.
    if (!built_) Start();
    if (routine_) StopCoroutine(routine_);
    engine::Transform* t = transform();
    glm::vec3 p = t->localPosition();
    t->SetLocalPosition({p.x, startY_, p.z});
    t->SetLocalRotation(startRot_);
    routine_ = StartCoroutine(Sequence());
}

engine::Routine WheelingEffect::Sequence() {
    const float total = kDelay + std::max(kRiseTime, kTipTime);
    const glm::quat endRot = engine::Transform::EulerToQuat({0.f, 0.f, kTipZ});
    float begin = engine::Time::time();
    bool smokeOn = false;
    for (;;) {
        float raw = std::clamp((engine::Time::time() - begin) / total, 0.f, 1.f);
        // The ease covers delay and motion together, so the smoke shows earlier than 0.8 s: with a
        // total of 1.45 s, the eased clock reads 0.8 after about 0.48 s.
        float seqT = OutQuad(raw) * total;  // eased sequence clock, seconds
        if (seqT >= kDelay) {
            if (!smokeOn && m_SmokeParticles) m_SmokeParticles->SetActive(true);
            smokeOn = true;
            float local = seqT - kDelay;
            float ky = std::clamp(local / kRiseTime, 0.f, 1.f);
            float kr = std::clamp(local / kTipTime, 0.f, 1.f);
            engine::Transform* t = transform();
            glm::vec3 p = t->localPosition();
            t->SetLocalPosition({p.x, startY_ + (kRiseY - startY_) * ky, p.z});
            t->SetLocalRotation(glm::slerp(startRot_, endRot, kr));
        }
        // Tested after the pose is set, so the last frame lands on the end pose.
        if (raw >= 1.f) break;
        co_await engine::NextFrame();
    }
    routine_ = 0;
}

}  // namespace vehicles
