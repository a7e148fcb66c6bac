#pragma once
// ScaleUIEffect: a pulse on a control (grow to m_ScaleFactor, shrink back), once or endlessly
// with a pause of m_Delay before each pulse. It marks the rewarded-video buttons.
#include "engine/core/Component.h"
#include "engine/tasks/Tween.h"

namespace engine {
class Button;
}

namespace ui {

class ScaleUIEffect : public engine::Component {
    RS_COMPONENT(ScaleUIEffect)
public:
    float m_Duration = 0.35f;     // seconds of one grow (the shrink back takes as long)
    float m_ScaleFactor = 1.12f;  // uniform scale at the top of the pulse
    float m_Delay = 0.4f;         // seconds before each pulse
    bool m_IsLooping = true;
    bool m_StartLaunch = false;   // start pulsing when first enabled
    engine::Ref<engine::Button> m_Button;  // declared for the authoring, not used

    // A fresh pulse (an earlier one is not stopped; it keeps its own course).
    void LaunchSequence();
    // The pulse under way finishes, the control ends at rest, and no further pulse starts.
    void StopSequence();
    bool IsPulsing() const { return m_ScaleSequence.IsActive(); }

    void Start() override;
    void OnDestroy() override;

private:
    engine::Sequence m_ScaleSequence;
};

}  // namespace ui
