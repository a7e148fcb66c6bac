/*
 * Slides a panel along one axis between 0 and the anchored position recorded in Awake. That record
 * is the target of every show, so it has to be taken before anything moves the panel. Both
 * directions run through one tween helper that leaves the other axis alone.
 */
#include "ui/TransitionView.h"

#include "engine/core/GameObject.h"
#include "engine/tasks/Tween.h"
#include "engine/ui/RectTransform.h"

namespace ui {

namespace {

// Tween of one coordinate of a panel's anchored position (axis 0 = x, 1 = y).
engine::Tween SlideAxis(engine::RectTransform* rt, int axis, float to, float duration) {
    engine::Ref<engine::RectTransform> ref = rt;
    return engine::DOTo<float>(
               [ref, axis] { return ref ? ref->anchoredPosition()[axis] : 0.f; },
               [ref, axis](float v) {
                   // The tween can tick after the panel has gone, so each step tests the Ref
                   // first.
                   if (!ref) return;
                   glm::vec2 p = ref->anchoredPosition();
                   p[axis] = v;
                   ref->SetAnchoredPosition(p);
               },
               to, duration)
        .SetLink(rt);
}

}  // namespace

void TransitionView::Awake() {
    m_RectTransform = GetComponent<engine::RectTransform>();
    if (m_RectTransform) m_EndPos = m_RectTransform->anchoredPosition();
}

void TransitionView::OnDestroy() { engine::KillTweensOf(m_RectTransform.get()); }

void TransitionView::TransitionShow() {
    engine::RectTransform* rt = m_RectTransform;
    if (!rt) return;
    int axis = m_TransitionType == ETransitionType::HORIZONTAL ? 0 : 1;
    glm::vec2 p = rt->anchoredPosition();
    // Set before the delay starts, so the panel waits at 0 instead of resting at its end position
    // and then jumping.
    p[axis] = 0.f;
    rt->SetAnchoredPosition(p);
    SlideAxis(rt, axis, m_EndPos[axis], m_TransitionData.m_Duration)
        .SetDelay(m_TransitionData.m_Delay)
        .SetEase(m_TransitionData.m_Ease);
}

void TransitionView::TransitionHide() {
    engine::RectTransform* rt = m_RectTransform;
    if (!rt) return;
    int axis = m_TransitionType == ETransitionType::HORIZONTAL ? 0 : 1;
    // Starts from wherever the panel is now, with no delay.
    SlideAxis(rt, axis, 0.f, m_TransitionData.m_Duration).SetEase(m_TransitionData.m_Ease);
}

}  // namespace ui
