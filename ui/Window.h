#pragma once
// Window: a panel that fades in and out by its canvas group's alpha, driven each frame in game
// time. The window contract every screen relies on: while hidden or changing, the panel takes
// no input and blocks no touches to what lies under it; once a show has finished it does both.
//
// Show restarts the fade even when already visible (the alpha ramps up from 0 again); Hide on a
// hidden window starts nothing. Neither stops a transition still running from an earlier call.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {
class CanvasGroup;
}

namespace ui {

class Window : public engine::Component {
    RS_COMPONENT(Window)
public:
    // Raised by every Window (class-wide). Listeners must remove themselves when destroyed.
    static engine::Event<>& OnHide();
    static engine::Event<>& OnShow();
    static engine::Event<>& OnTransitionFinished();

    float m_FadeInDuration = 0.3f;   // seconds
    float m_FadeOutDuration = 0.3f;  // seconds
    engine::Ref<engine::CanvasGroup> m_Group;

    // Hidden state: invisible and inert. Called once when created.
    virtual void Init();
    virtual void Show();
    virtual void Hide();
    // The per-frame fade.
    virtual void Step();

    bool IsVisible() const { return m_Visible; }
    bool IsInTransition() const { return m_InTransition; }

    void Awake() override { Init(); }
    void Update() override { Step(); }

protected:
    void Transition(bool visible);

    bool m_Visible = false;     // target state of the current or last transition
    float m_StartTime = 0;      // game seconds at which the transition began
    float m_Duration = 0;       // seconds of the current transition
    bool m_InTransition = false;
};

}  // namespace ui
