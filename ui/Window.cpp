/*
 * Runs a canvas group's fade as a small state machine: Show and Hide set a target and a start time
 * through Transition, and Step turns elapsed time into alpha until it settles the end state. The
 * events are function-local statics, so one listener list serves all windows and the call carries
 * no sender.
 */
#include "ui/Window.h"

#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace ui {

engine::Event<>& Window::OnHide() {
    static engine::Event<> e;
    return e;
}
engine::Event<>& Window::OnShow() {
    static engine::Event<> e;
    return e;
}
engine::Event<>& Window::OnTransitionFinished() {
    static engine::Event<> e;
    return e;
}

void Window::Init() {
    m_Visible = false;
    if (engine::CanvasGroup* g = m_Group) {
        g->alpha = 0.f;
        g->interactable = false;
        g->blocksRaycasts = false;
    }
}

void Window::Transition(bool visible) {
    m_Visible = visible;
    m_StartTime = engine::Time::time();
    m_InTransition = true;
    m_Duration = visible ? m_FadeInDuration : m_FadeOutDuration;
    if (engine::CanvasGroup* g = m_Group) {
        g->interactable = false;
        g->blocksRaycasts = false;
    }
}

void Window::Show() {
    Transition(true);
    OnShow().Invoke();
}

void Window::Hide() {
    if (m_Visible) Transition(false);
    // Raised even when the window was already hidden and no fade began.
    OnHide().Invoke();
}

void Window::Step() {
    if (!m_InTransition) return;
    engine::CanvasGroup* g = m_Group;
    // A zero duration completes on the first frame.
    float t = m_Duration > 0.f ? (engine::Time::time() - m_StartTime) / m_Duration : 1.f;
    if (t < 1.f) {
        if (g) g->alpha = m_Visible ? t : 1.f - t;
        return;
    }
    // Cleared before the event below, so a listener that calls Show or Hide starts a new
    // transition that stays in force.
    m_InTransition = false;
    if (g) {
        g->alpha = m_Visible ? 1.f : 0.f;
        g->interactable = m_Visible;
        g->blocksRaycasts = m_Visible;
    }
    OnTransitionFinished().Invoke();
}

}  // namespace ui
