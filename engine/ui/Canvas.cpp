/*
 * Sizes root canvases to the screen and works out which group switches apply to an object. Fit
 * gets a scale from scaleFactor, writes it to the Transform and gives the RectTransform the screen
 * size divided by it, so the two multiply back to the full screen. Enabling and disabling a canvas
 * adds it to and removes it from the UISystem.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/UISystem.h"

namespace engine {

// Blending logarithms lets opposite ratios cancel: a screen twice as wide and half as tall as the
// reference gives lw = 1 and lh = -1, so match 0.5 yields 2^0 = 1, where averaging 2 and 0.5 would
// yield 1.25.
float Canvas::ScaleFor(glm::vec2 screen, glm::vec2 ref, float match) {
    if (screen.x <= 0 || screen.y <= 0 || ref.x <= 0 || ref.y <= 0) return 1.f;
    float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
    return std::exp2(lw + (lh - lw) * std::clamp(match, 0.f, 1.f));
}

float Canvas::scaleFactor() const {
    if (expand && referenceResolution.x > 0.f && referenceResolution.y > 0.f)
        return std::min(static_cast<float>(Screen::width()) / referenceResolution.x,
                        static_cast<float>(Screen::height()) / referenceResolution.y);
    return ScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}, referenceResolution,
                    matchWidthOrHeight);
}

bool Canvas::isRootCanvas() const {
    // Starting at the parent keeps this canvas out of its own search.
    Transform* p = transform()->parent();
    return !p || !p->gameObject()->GetComponentInParent<Canvas>();
}

void Canvas::Fit() {
    if (!isRootCanvas()) return;  // a nested canvas is laid out like any other UI object
    glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    float s = scaleFactor();
    RectTransform* rt = GetRect(gameObject());
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(screen / s);
    // In screen pixels, unlike the size: a 540x960 screen at scale 0.5 gets size 1080x1920 and
    // position (270, 480).
    rt->SetAnchoredPosition(screen * 0.5f);
    glm::vec3 ls(s, s, 1.f);
    if (transform()->localScale() != ls) transform()->SetLocalScale(ls);
}

void Canvas::Awake() {
    GetRect(gameObject());
    Fit();
}

void Canvas::OnEnable() {
    if (UISystem* ui = UISystem::Instance()) ui->RegisterCanvas(this);
}

void Canvas::OnDisable() {
    if (Runtime::Exists())
        if (UISystem* ui = Runtime::Get().GetSystem<UISystem>()) ui->UnregisterCanvas(this);
}

CanvasGroup::Effective CanvasGroup::Resolve(const GameObject* go) {
    Effective e;
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        // In place (every control asks each pass, up its whole chain of parents).
        for (auto& c : t->gameObject()->components()) {
            auto* g = detail::ComponentCast<CanvasGroup>(c.get());
            // A disabled group is skipped whole, so its ignoreParentGroups does not stop the climb
            // either.
            if (!g || c->IsDestroyed() || !g->enabled()) continue;
            e.alpha *= g->alpha;
            e.interactable = e.interactable && g->interactable;
            e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
            // Only flagged here, so other groups on the same object still count before the climb
            // ends.
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) break;
    }
    return e;
}

Canvas* CreateCanvas(const std::string& name, int sortingOrder) {
    GameObject* go = CreateUIObject(name, nullptr);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    c->Fit();
    return c;
}

}  // namespace engine
