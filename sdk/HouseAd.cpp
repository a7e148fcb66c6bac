#include "sdk/HouseAd.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "sdk/Sundrel.h"

void HouseAd::Begin(float seconds, std::function<void(bool)> onComplete) {
    duration = seconds;
    remaining_ = std::max(seconds, 0.f);
    running_ = true;
    onComplete_ = std::move(onComplete);
}

void HouseAd::Close() {
    if (running_) Finish(false);
}

int HouseAd::CountdownNumber() const { return static_cast<int>(std::ceil(std::max(remaining_, 0.f))); }

glm::vec4 HouseAd::CloseRect() {
    float w = static_cast<float>(engine::Screen::width());
    float h = static_cast<float>(engine::Screen::height());
    float side = 0.12f * std::min(w, h);
    float margin = 0.03f * std::min(w, h);
    return {w - margin - side, h - margin - side, w - margin, h - margin};
}

void HouseAd::Update() {
    if (!running_) return;
    if (engine::Input::GetMouseButtonDown(0)) {
        glm::vec2 p = engine::Input::mousePosition();
        glm::vec4 r = CloseRect();
        if (p.x >= r.x && p.y >= r.y && p.x <= r.z && p.y <= r.w) {
            Finish(false);
            return;
        }
    }
    remaining_ -= engine::Time::unscaledDeltaTime();
    if (remaining_ <= 0.f) Finish(true);
}

void HouseAd::Finish(bool watched) {
    running_ = false;
    remaining_ = 0;
    auto cb = std::move(onComplete_);
    onComplete_ = nullptr;
    engine::Destroy(gameObject());
    if (cb) Sundrel::Post([cb = std::move(cb), watched] { cb(watched); });
}
