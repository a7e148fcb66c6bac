#pragma once
// TransitionView: a panel that slides into its authored position along one axis when it is first
// enabled, starting from 0 on that axis.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/tasks/Ease.h"

namespace engine {
class RectTransform;
}

namespace ui {

enum class ETransitionType { HORIZONTAL = 0, VERTICAL = 1 };

struct TransitionData {
    float m_Delay = 0.f;     // seconds
    float m_Duration = 0.3f; // seconds
    engine::Ease m_Ease = engine::Ease::OutQuad;
};

class TransitionView : public engine::Component {
    RS_COMPONENT(TransitionView)
public:
    ETransitionType m_TransitionType = ETransitionType::HORIZONTAL;
    TransitionData m_TransitionData;

    glm::vec2 EndPosition() const { return m_EndPos; }

    void Awake() override;
    void Start() override { TransitionShow(); }
    void OnDestroy() override;

protected:
    void TransitionShow();
    void TransitionHide();

    engine::Ref<engine::RectTransform> m_RectTransform;
    glm::vec2 m_EndPos{0.f};  // the anchored position the panel had when created
};

}  // namespace ui
