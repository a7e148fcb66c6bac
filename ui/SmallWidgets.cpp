/*
 * Drives several independent screen widgets. The blinking label and the guiding hand set up their
 * state in Start and advance it every frame, while the bar copies its vehicle's position. The skin
 * pass instead runs on demand and pushes shared colours and fonts onto the component its type
 * selects.
 */
#include "ui/SmallWidgets.h"

#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "util/Tools.h"

namespace ui {

void BlinkText::Start() {
    // Starting at the full duration gives alpha 1, so the first fade goes down from opaque.
    t = duration;
    if (!text) text = GetComponent<engine::Text>();
}

void BlinkText::Update() {
    t += isAlphaDown ? -engine::Time::deltaTime() : engine::Time::deltaTime();
    if (t < 0.f || t > duration) isAlphaDown = !isAlphaDown;  // turns for the next frame
    if (engine::Text* label = text.get()) label->color.a = duration > 0.f ? t / duration : 1.f;
}

void TutorialInfinityHand::Start() {
    std::vector<glm::vec3> control;
    // World positions are sampled once; moving the points later does not change the path.
    if (engine::Transform* p = points.get())
        for (int i = 0; i < p->childCount(); ++i) control.push_back(p->GetChild(i)->position());
    smoothCurve = control.empty() ? std::vector<glm::vec3>{} : Tools::MakeSmoothCurve(control, static_cast<float>(smoothness));
    idx = 0;
}

void TutorialInfinityHand::Update() {
    if (smoothCurve.empty()) return;
    transform()->SetPosition(smoothCurve[static_cast<size_t>(idx)]);
    const int n = static_cast<int>(smoothCurve.size());
    // The second modulo keeps negative steps in range: with 10 samples, index 0 and step -1, -1 %
    // 10 is -1, then 9.
    idx = ((idx + deltaIdx) % n + n) % n;
}

void FlexibleUIType::OnSkinUI() {
    if (!skinData || !skinData->isUpdate) return;
    const auto& colors = skinData->colors;
    const auto& fonts = skinData->fonts;
    // No colours gives white; an index out of range falls back to entry 0, so index 5 of 3 colours
    // uses the first.
    const glm::vec4 color = colors.empty() ? glm::vec4(1.f)
                                           : colors[colorIdx >= 0 && colorIdx < static_cast<int>(colors.size()) ? colorIdx : 0];
    // With no fonts this is null, and the cases below leave the label's font alone.
    const engine::FontPtr font =
        fonts.empty() ? nullptr : fonts[fontIdx >= 0 && fontIdx < static_cast<int>(fonts.size()) ? fontIdx : 0];
    auto tint = [&](engine::Text* label) {
        glm::vec4 c = color;
        if (isAplha) c.a = label->color.a;
        label->color = c;
    };
    switch (type) {
        case UIType::Image:
            // isAplha has no effect on images and shadows; they take the skin's alpha as well.
            if (auto* img = GetComponent<engine::Image>()) img->color = color;
            break;
        case UIType::Text:
            if (auto* label = GetComponent<engine::Text>()) {
                tint(label);
                if (font) label->font = font;
            }
            break;
        case UIType::Shadow:
            if (auto* s = GetComponent<engine::Shadow>()) s->effectColor = color;
            break;
        case UIType::TextColor:
            if (auto* label = GetComponent<engine::Text>()) tint(label);
            break;
        case UIType::TextFont:
            if (auto* label = GetComponent<engine::Text>(); label && font) label->font = font;
            break;
    }
}

void ProgressBar::Fill(float a) {
    if (isInit && fillImg) fillImg->fillAmount = a;
}

void ProgressBar::Update() {
    if (!isInit) return;
    engine::Transform* bus = busTf.get();
    // Set busTf before isInit: an initialised bar without a vehicle destroys its object on its
    // next update.
    if (!bus) {
        engine::Destroy(gameObject());
        return;
    }
    // The offset is along world axes, so the bar does not swing round as the vehicle turns.
    transform()->SetPosition(bus->position() + glm::vec3(0.f, 0.f, -3.f) + glm::vec3(0.f, 1.f, 0.f));
}

bool UIUtils::IsPointerOverUIObject(const glm::vec3& p) { return !engine::EventSystem::RaycastAll({p.x, p.y}).empty(); }

}  // namespace ui
