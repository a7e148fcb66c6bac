/*
 * Shows and hides a panel by tweening its scale. Show and Hide update the flags and cut input,
 * start the tween and raise their own event at once; OnFinishedTransition later settles input and
 * announces the end. Awake must find the group before it calls Init, which switches that group's
 * input off.
 */
#include "ui/ScaleWindow.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace ui {

engine::Event<>& ScaleWindow::OnHide() {
    static engine::Event<> e;
    return e;
}
engine::Event<>& ScaleWindow::OnShow() {
    static engine::Event<> e;
    return e;
}
engine::Event<>& ScaleWindow::OnTransitionFinished() {
    static engine::Event<> e;
    return e;
}

void ScaleWindow::Awake() {
    m_Group = GetComponent<engine::CanvasGroup>();
    Init();
}

void ScaleWindow::OnDestroy() { engine::KillTweensOf(this); }

void ScaleWindow::SetInput(bool on) {
    if (engine::CanvasGroup* g = m_Group) {
        g->interactable = on;
        g->blocksRaycasts = on;
    }
}

void ScaleWindow::Init() {
    m_Visible = false;
    transform()->SetLocalScale(glm::vec3(0.f));
    SetInput(false);
}

void ScaleWindow::Show() {
    m_InTransition = true;
    m_Visible = true;
    SetInput(false);
    engine::DOScale(transform(), glm::vec3(1.f), m_ScaleInDuration)
        .SetDelay(m_Delay)
        .SetEase(m_EaseCurve)
        .SetLink(this)
        .OnComplete([this] { OnFinishedTransition(); });
    OnShow().Invoke();
}

void ScaleWindow::Hide() {
    // On a hidden panel the flags stay as they are, yet OnHide is still raised, and
    // OnTransitionFinished when the tween ends.
    if (m_Visible) {
        m_InTransition = true;
        m_Visible = false;
        SetInput(false);
    }
    engine::DOScale(transform(), glm::vec3(0.f), m_ScaleOutDuration)
        .SetDelay(m_Delay)
        .SetEase(m_EaseCurve)
        .SetLink(this)
        .OnComplete([this] { OnFinishedTransition(); });
    OnHide().Invoke();
}

void ScaleWindow::OnFinishedTransition() {
    m_InTransition = false;
    // Input follows the current m_Visible, not the tween that ended: a grow finishing after Hide
    // leaves the panel inert.
    SetInput(m_Visible);
    OnTransitionFinished().Invoke();
}

}  // namespace ui
