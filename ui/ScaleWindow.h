#pragma once
// ScaleWindow: a panel that pops in and out by tweening its local scale between 0 and 1 (the
// win and lose screens). Same contract as Window: inert while hidden or changing.
//
// Hide always starts the shrink, even on a hidden panel, and its end leaves the panel inert.
// Neither call stops a tween still running from an earlier one; when both run, the later-started
// tween writes last each frame and its end wins.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tasks/Ease.h"
#include "engine/tasks/Tween.h"

namespace engine {
class CanvasGroup;
}

namespace ui {

class ScaleWindow : public engine::Component {
    RS_COMPONENT(ScaleWindow)
public:
    // Raised by every ScaleWindow (class-wide, separate from Window's).
    static engine::Event<>& OnHide();
    static engine::Event<>& OnShow();
    static engine::Event<>& OnTransitionFinished();

    float m_ScaleInDuration = 0.3f;   // seconds
    float m_ScaleOutDuration = 0.3f;  // seconds
    float m_Delay = 0.f;              // seconds before either tween starts
    engine::Ease m_EaseCurve = engine::Ease::OutBack;
    engine::Ref<engine::CanvasGroup> m_Group;  // found on the same object when created

    virtual void Init();
    virtual void Show();
    virtual void Hide();

    bool IsVisible() const { return m_Visible; }
    bool IsInTransition() const { return m_InTransition; }

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnFinishedTransition();
    void SetInput(bool on);

    bool m_Visible = false;
    float m_Duration = 0;  // unused by the scale window
    bool m_InTransition = false;
};

}  // namespace ui
