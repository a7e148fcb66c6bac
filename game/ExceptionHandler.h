#pragma once
// ExceptionHandler: the last exception a callback threw, on screen over the game for `time`
// seconds, fading along `curve` (text in foregroundColor on a backgroundColor fill, both faded).
// Listens to every message the runtime logs from the moment it is created; a new exception shows
// at full strength and restarts the fade. Drawn by the developer overlay (immediate mode).
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"

class ExceptionHandler : public engine::Component {
    RS_COMPONENT(ExceptionHandler)
public:
    // Ease-in-out from 1 at 0 to 0 at 1 (a cubic with flat ends).
    std::function<float(float)> curve = [](float x) { return 1.f - x * x * (3.f - 2.f * x); };
    glm::vec4 foregroundColor{1.f, 0.f, 0.f, 1.f};
    glm::vec4 backgroundColor{1.f, 1.f, 1.f, 1.f};
    int fontSize = 30;  // pixels at the 1080-wide reference
    float time = 3.f;   // seconds the message takes to fade
    float dt = 0.f;     // seconds since the last exception, within [0, time]
    float t = 0.f;      // strength, curve(dt / time)
    std::string error;

    // What the label shows this frame (alpha already multiplied by t).
    glm::vec4 TextColor() const { return {foregroundColor.r, foregroundColor.g, foregroundColor.b, foregroundColor.a * t}; }
    glm::vec4 BackgroundColor() const {
        return {backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a * t};
    }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void DrawLabel();
    int listener_ = 0;
    int window_ = 0;
};
