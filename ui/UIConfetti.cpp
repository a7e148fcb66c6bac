/*
 * Drops the object's child images down the screen as endlessly looping confetti. Scatter deals one
 * random Bit per child, and Update pairs bits_[i] with child i to move and turn it.
 */
#include "ui/UIConfetti.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

namespace ui {

void UIConfetti::Scatter() {
    auto& kids = transform()->children();
    bits_.assign(kids.size(), Bit{});
    for (auto& b : bits_) {
        b.x = engine::Random::Range(-width / 2.f, width / 2.f);
        b.y = engine::Random::Range(0.f, height);  // already spread over the screen
        b.phase = engine::Random::Range(0.f, 6.2832f);
        b.spin = engine::Random::Range(-240.f, 240.f);
        b.speed = engine::Random::Range(0.7f, 1.3f);
    }
}

void UIConfetti::OnEnable() { Scatter(); }

void UIConfetti::Update() {
    auto& kids = transform()->children();
    // Children added or removed since the last scatter would break the index pairing, so all bits
    // are dealt again.
    if (bits_.size() != kids.size()) Scatter();
    float dt = engine::Time::unscaledDeltaTime();
    float t = engine::Time::unscaledTime();
    for (size_t i = 0; i < kids.size(); ++i) {
        Bit& b = bits_[i];
        b.y += fallSpeed * b.speed * dt;
        // Subtracting keeps the overshoot: with height 1920, 1925 becomes 5.
        if (b.y > height) b.y -= height;
        auto* rt = kids[i]->gameObject()->GetComponent<engine::RectTransform>();
        if (!rt) continue;
        // b.y counts downwards from the top, so 0 maps to +960 and 1920 to -960.
        rt->SetAnchoredPosition({b.x + sway * std::sin(t * 2.f + b.phase), height / 2.f - b.y});
        kids[i]->SetLocalRotation(glm::angleAxis(glm::radians(b.spin * t), glm::vec3(0, 0, 1)));
    }
}

}  // namespace ui
