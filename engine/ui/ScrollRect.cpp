/*
 * Moves a content rectangle by drags and by a decaying glide, and pushes it back whenever it
 * leaves its bounds. OnDrag and LateUpdate both go through ScrollBy, which applies the axis
 * switches and then the correction from Overshoot. Screen rectangles and pointer deltas are in
 * pixels while positions and velocity are in canvas units, so PixelsPerUnit converts between them.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

float ScrollRect::PixelsPerUnit() const {
    RectTransform* c = content.get();
    if (!c) return 1.f;
    // Screen pixels per canvas unit along the content's x axis.
    glm::vec2 o(c->transform()->TransformPoint({0, 0, 0})), x(c->transform()->TransformPoint({1, 0, 0}));
    float k = glm::length(x - o);
    // Callers divide by this, so content scaled to nothing must not return zero.
    return k > 1e-6f ? k : 1.f;
}

glm::vec2 ScrollRect::Overshoot() const {
    RectTransform* c = content.get();
    RectTransform* v = viewport ? viewport.get() : gameObject()->GetComponent<RectTransform>();
    if (!c || !v) return glm::vec2(0.f);
    UIRect cr = c->screenRect(), vr = v->screenRect();
    glm::vec2 fix(0.f);
    for (int a = 0; a < 2; ++a) {
        if (cr.size()[a] <= vr.size()[a]) {
            // Smaller than the view: rests at the start (left, or top).
            fix[a] = a == 0 ? vr.min.x - cr.min.x : vr.max.y - cr.max.y;
        } else if (cr.min[a] > vr.min[a]) {
            // With the view at 100..300 and content at 120..420, this gives -20, which closes the
            // gap at the low edge.
            fix[a] = vr.min[a] - cr.min[a];
        } else if (cr.max[a] < vr.max[a]) {
            fix[a] = vr.max[a] - cr.max[a];
        }
    }
    return fix / PixelsPerUnit();
}

void ScrollRect::ScrollBy(glm::vec2 d) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    c->SetAnchoredPosition(c->anchoredPosition() + d);
    glm::vec2 fix = Overshoot();
    if (!horizontal) fix.x = 0;
    if (!vertical) fix.y = 0;
    if (fix != glm::vec2(0.f)) {
        c->SetAnchoredPosition(c->anchoredPosition() + fix);
        // Hitting an edge stops the glide along that axis.
        if (fix.x != 0) velocity.x = 0;
        if (fix.y != 0) velocity.y = 0;
    }
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    dragging_ = true;
    velocity = glm::vec2(0.f);
    lastDragTime_ = Time::unscaledTime();
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    glm::vec2 d = e.delta / PixelsPerUnit();
    ScrollBy(d);
    double now = Time::unscaledTime();
    float dt = static_cast<float>(now - lastDragTime_);
    lastDragTime_ = now;
    // Averaging with the previous value smooths uneven frames: 10 units in 0.02 s from rest gives
    // 250, not 500. Events almost at the same instant keep the old velocity, since dt would be too
    // small to divide by.
    if (dt > 1e-4f) velocity = glm::mix(velocity, d / dt, 0.5f);
    if (!horizontal) velocity.x = 0;
    if (!vertical) velocity.y = 0;
}

void ScrollRect::LateUpdate() {
    if (dragging_ || !inertia) return;
    if (glm::length(velocity) < 1.f) {
        velocity = glm::vec2(0.f);
        return;
    }
    float dt = Time::unscaledDeltaTime();
    ScrollBy(velocity * dt);
    // The power of dt makes the slowing independent of frame rate: two steps of 0.5 s multiply to
    // the same factor as one of 1 s.
    velocity *= std::pow(decelerationRate, dt);
}

}  // namespace engine
