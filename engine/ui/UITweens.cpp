/*
 * Builds tweens over one property of a UI component by giving DOTo a getter, a setter, a target
 * and a duration. The lambdas hold a plain pointer to the component, so SetLink is what stops them
 * running after it is destroyed. A null component returns early through Dead(), before any lambda
 * can dereference it.
 */
#include "engine/ui/UITweens.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// A missing target gives a killed tween (calls on it do nothing).
Tween Dead() {
    // The empty delayed call exists only to obtain a tween that can be killed.
    Tween t = DelayedCall(0.f, [] {});
    t.Kill();
    return t;
}
}  // namespace

Tween DOFade(CanvasGroup* g, float a, float d) {
    if (!g) return Dead();
    return DOTo([g] { return g->alpha; }, [g](float v) { g->alpha = v; }, a, d).SetLink(g);
}
Tween DOFade(Graphic* g, float a, float d) {
    if (!g) return Dead();
    return DOTo([g] { return g->color.a; }, [g](float v) { g->color.a = v; }, a, d).SetLink(g);
}
// Writes all four channels, so a DOFade running on the same graphic would compete for its alpha.
Tween DOColor(Graphic* g, const glm::vec4& c, float d) {
    if (!g) return Dead();
    return DOTo([g] { return g->color; }, [g](glm::vec4 v) { g->color = v; }, c, d).SetLink(g);
}
Tween DOFillAmount(Image* img, float f, float d) {
    if (!img) return Dead();
    return DOTo([img] { return img->fillAmount; }, [img](float v) { img->fillAmount = v; }, f, d).SetLink(img);
}
Tween DOAnchorPos(RectTransform* rt, const glm::vec2& p, float d) {
    if (!rt) return Dead();
    return DOTo([rt] { return rt->anchoredPosition(); }, [rt](glm::vec2 v) { rt->SetAnchoredPosition(v); }, p, d)
        .SetLink(rt);
}
Tween DOAnchorPosX(RectTransform* rt, float x, float d) {
    if (!rt) return Dead();
    // The setter rereads y at each step, so an X and a Y tween can run together without undoing
    // each other.
    return DOTo([rt] { return rt->anchoredPosition().x; },
                [rt](float v) { rt->SetAnchoredPosition({v, rt->anchoredPosition().y}); }, x, d)
        .SetLink(rt);
}
Tween DOAnchorPosY(RectTransform* rt, float y, float d) {
    if (!rt) return Dead();
    return DOTo([rt] { return rt->anchoredPosition().y; },
                [rt](float v) { rt->SetAnchoredPosition({rt->anchoredPosition().x, v}); }, y, d)
        .SetLink(rt);
}
Tween DOSizeDelta(RectTransform* rt, const glm::vec2& s, float d) {
    if (!rt) return Dead();
    return DOTo([rt] { return rt->sizeDelta(); }, [rt](glm::vec2 v) { rt->SetSizeDelta(v); }, s, d).SetLink(rt);
}

}  // namespace engine
