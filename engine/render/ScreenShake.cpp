/*
 * Kicks and flashes feed two separate decays that AfterUpdate advances in unscaled time. Evaluate
 * turns the current trauma into an offset and a roll, which ViewOffset packs into a matrix. The
 * flash keeps no computed alpha: flashAlpha works it out from the time left.
 */
#include "engine/render/ScreenShake.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

ScreenShake* ScreenShake::Get() {
    if (!Runtime::Exists()) return nullptr;
    if (auto* s = Runtime::Get().GetSystem<ScreenShake>()) return s;
    return Runtime::Get().AddSystem<ScreenShake>();
}

ScreenShake* ScreenShake::Current() { return Runtime::Exists() ? Runtime::Get().GetSystem<ScreenShake>() : nullptr; }

void ScreenShake::Kick(float trauma) {
    trauma_ = std::max(trauma_, std::clamp(trauma, 0.f, 1.f));
    // Refreshes offset and roll at once, so they match the raised trauma before the next
    // AfterUpdate.
    Evaluate();
}

void ScreenShake::Flash(float alpha, float seconds, const glm::vec4& color) {
    if (seconds <= 0.f || alpha <= 0.f) return;
    // Read before the timers below change: a 0.8 flash at half time gives 0.2, so a new 0.1 flash
    // starts from 0.2.
    flashPeak_ = std::max(flashAlpha(), std::clamp(alpha, 0.f, 1.f));
    flashLength_ = flashLeft_ = seconds;
    flashColor_ = color;
}

float ScreenShake::flashAlpha() const {
    if (flashLeft_ <= 0.f || flashLength_ <= 0.f) return 0.f;
    float t = flashLeft_ / flashLength_;  // 1 at the start, 0 at the end
    return flashPeak_ * t * t;
}

void ScreenShake::AfterUpdate(float, float unscaledDt) {
    float dt = std::max(0.f, unscaledDt);
    flashLeft_ = std::max(0.f, flashLeft_ - dt);
    if (trauma_ <= 0.f) return;
    trauma_ = std::max(0.f, trauma_ - kDecay * dt);
    time_ += dt;
    // Also runs on the frame trauma reaches zero, which clears the offset, roll and clock.
    Evaluate();
}

void ScreenShake::Evaluate() {
    if (trauma_ <= 0.f) {
        offset_ = glm::vec3(0.f);
        roll_ = 0.f;
        time_ = 0.f;
        return;
    }
    // Incommensurate frequencies (Hz) so the wobble never settles into a visible pattern.
    constexpr float k2Pi = 6.2831853f;
    float t = time_;
    // The weights sum to 1, so each axis stays within -1..1 before scaling.
    float x = 0.6f * std::sin(k2Pi * 13.1f * t + 0.3f) + 0.4f * std::sin(k2Pi * 23.7f * t + 1.9f);
    float y = 0.6f * std::sin(k2Pi * 11.3f * t + 2.4f) + 0.4f * std::sin(k2Pi * 19.9f * t + 0.7f);
    float r = 0.7f * std::sin(k2Pi * 7.9f * t + 1.3f) + 0.3f * std::sin(k2Pi * 17.3f * t + 2.9f);
    float s = trauma_ * trauma_;
    offset_ = glm::vec3(x, y, 0.f) * (kMaxOffset * s);
    roll_ = r * kMaxRoll * s;
}

glm::mat4 ScreenShake::ViewOffset() const {
    if (trauma_ <= 0.f) return glm::mat4(1.f);
    glm::mat4 m = glm::rotate(glm::mat4(1.f), glm::radians(roll_), glm::vec3(0, 0, 1));
    return glm::translate(m, -offset_);  // moving the camera by +offset moves the world by -offset
}

}  // namespace engine
