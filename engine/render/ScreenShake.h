#pragma once
// ScreenShake: what the desktop shows where a phone would vibrate. A kick raises the shake's
// trauma (0..1, the stronger kick wins, kicks do not pile up), which falls back linearly in real
// time; the main camera's view is moved sideways and rolled by trauma² times a fixed smooth
// wobble (sums of sines, no random draws, so the game's sequence never depends on it). At zero
// trauma the view is exactly the camera's own. A flash is a full-screen quad over everything
// whose alpha falls to zero over its time. Nothing here moves a Transform: hit tests and the
// game never see the shake.
#include <glm/glm.hpp>

#include "engine/core/Runtime.h"

namespace engine {

class ScreenShake final : public System {
public:
    static constexpr float kMaxOffset = 0.45f;  // world units sideways/up at trauma 1
    static constexpr float kMaxRoll = 1.2f;     // degrees at trauma 1
    static constexpr float kDecay = 1.4f;       // trauma lost per real second

    // Last of all systems: the first kick may create it in the middle of a frame (inside a
    // tween callback or a contact), and the runtime's system loops run by index, so a system
    // inserted before the one running would make that one run twice. Its state is ready before
    // any Render either way (every AfterUpdate runs before the first Render).
    int Order() const override { return 3000; }

    // The current runtime's shake (created on first use), or null without a runtime.
    static ScreenShake* Get();
    // The shake if one exists (never creates).
    static ScreenShake* Current();

    void Kick(float trauma);
    void Flash(float alpha, float seconds, const glm::vec4& color = {1.f, 0.96f, 0.86f, 1.f});

    float trauma() const { return trauma_; }
    bool atRest() const { return trauma_ <= 0.f && flashAlpha() <= 0.f; }
    // Camera-local offset (x right, y up, world units) and roll (degrees) of this frame.
    glm::vec3 offset() const { return offset_; }
    float roll() const { return roll_; }
    // Applied on the left of the camera's world-to-camera matrix; identity at rest.
    glm::mat4 ViewOffset() const;
    float flashAlpha() const;
    glm::vec4 flashColor() const { return {flashColor_.r, flashColor_.g, flashColor_.b, flashAlpha()}; }

    void AfterUpdate(float scaledDt, float unscaledDt) override;

private:
    void Evaluate();
    float trauma_ = 0.f;
    float time_ = 0.f;  // real seconds the shake has run, drives the wobble
    glm::vec3 offset_{0.f};
    float roll_ = 0.f;
    float flashLeft_ = 0.f, flashLength_ = 0.f, flashPeak_ = 0.f;
    glm::vec4 flashColor_{1.f};
};

}  // namespace engine
