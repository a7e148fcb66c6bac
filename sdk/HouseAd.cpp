/*
 * Runs a timed full-screen panel and reports once how it ended. Begin stores the callback and
 * builds the panel; Update then either sees a press on the close square or takes real time off the
 * countdown. Both ways out, like Close, go through Finish, which destroys the object and hands the
 * callback to Sundrel::Post, so the caller hears the result on a later frame.
 */
#include "sdk/HouseAd.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "sdk/Sundrel.h"

void HouseAd::Begin(float seconds, std::function<void(bool)> onComplete) {
    duration = seconds;
    // Set before BuildPanel, which writes the first number from it. Zero or negative seconds leave
    // 0, so the first Update ends the ad as watched unless the close control is pressed in that
    // frame.
    remaining_ = std::max(seconds, 0.f);
    running_ = true;
    onComplete_ = std::move(onComplete);
    BuildPanel();
}

void HouseAd::BuildPanel() {
    auto* canvas = GetComponent<engine::Canvas>();
    if (!canvas) return;  // not on a canvas: the countdown and the close control still work
    canvas->Fit();
    engine::Transform* root = transform();
    auto* panel = engine::CreateUIObject("Panel", root)->AddComponent<engine::Image>();
    panel->rectTransform()->SetStretch();
    panel->color = {0.07f, 0.09f, 0.15f, 0.97f};

    auto* title = engine::CreateUIObject("Title", root)->AddComponent<engine::Text>();
    title->rectTransform()->SetPlacement({0.5f, 0.62f}, {0, 0}, {900, 120});
    title->text = "Rush Stop";
    title->fontSize = 80;
    title->alignment = engine::TextAnchor::MiddleCenter;
    title->raycastTarget = false;

    auto* count = engine::CreateUIObject("Countdown", root)->AddComponent<engine::Text>();
    count->rectTransform()->SetPlacement({0.5f, 0.48f}, {0, 0}, {600, 220});
    count->fontSize = 180;
    count->alignment = engine::TextAnchor::MiddleCenter;
    count->raycastTarget = false;
    count->text = std::to_string(CountdownNumber());
    countdown_ = count;

    // The close control, where CloseRect says (screen pixels -> canvas units).
    const float scale = canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.f;
    const glm::vec4 r = CloseRect();
    const glm::vec2 size{(r.z - r.x) / scale, (r.w - r.y) / scale};
    // Both parts are minus the margin in canvas units: at scale 2 a margin of 32.4 pixels becomes
    // -16.2.
    const glm::vec2 fromCorner{(r.z - static_cast<float>(engine::Screen::width())) / scale,
                               (r.w - static_cast<float>(engine::Screen::height())) / scale};
    auto* close = engine::CreateUIObject("Close", root)->AddComponent<engine::Image>();
    close->rectTransform()->SetPlacement({1, 1}, fromCorner, size);
    close->color = {1, 1, 1, 0.25f};
    close->cornerRadius = size.x * 0.5f;
    auto* x = engine::CreateUIObject("X", close->transform())->AddComponent<engine::Text>();
    x->rectTransform()->SetStretch();
    x->text = "X";
    x->fontSize = size.y * 0.6f;
    x->alignment = engine::TextAnchor::MiddleCenter;
    x->raycastTarget = false;
}

void HouseAd::Close() {
    if (running_) Finish(false);
}

int HouseAd::CountdownNumber() const { return static_cast<int>(std::ceil(std::max(remaining_, 0.f))); }

// Sized from the shorter screen side, so rotating the screen keeps the square's size. At 1080 x
// 1920 the side is 129.6 and the margin 32.4, giving x 918 to 1047.6 and y 1758 to 1887.6.
glm::vec4 HouseAd::CloseRect() {
    float w = static_cast<float>(engine::Screen::width());
    float h = static_cast<float>(engine::Screen::height());
    float side = 0.12f * std::min(w, h);
    float margin = 0.03f * std::min(w, h);
    return {w - margin - side, h - margin - side, w - margin, h - margin};
}

void HouseAd::Update() {
    if (!running_) return;
    // Tested before the clock, so a press on the last frame still counts as not watched.
    if (engine::Input::GetMouseButtonDown(0)) {
        glm::vec2 p = engine::Input::mousePosition();
        glm::vec4 r = CloseRect();
        if (p.x >= r.x && p.y >= r.y && p.x <= r.z && p.y <= r.w) {
            Finish(false);
            return;
        }
    }
    remaining_ -= engine::Time::unscaledDeltaTime();
    if (remaining_ <= 0.f) {
        Finish(true);
        return;
    }
    if (engine::Text* t = countdown_.get()) t->text = std::to_string(CountdownNumber());
}

void HouseAd::Finish(bool watched) {
    running_ = false;
    remaining_ = 0;
    // Moved out and cleared, so the callback outlives this object and cannot be delivered twice.
    auto cb = std::move(onComplete_);
    onComplete_ = nullptr;
    engine::Destroy(gameObject());
    if (cb) Sundrel::Post([cb = std::move(cb), watched] { cb(watched); });
}
