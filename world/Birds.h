#pragma once
// Birds: a flock that flies from its start past a look-at point to three times its distance,
// easing in on the target; raises OnDestinationReached every frame it is within 0.2 of it.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

class Birds : public engine::Component {
    RS_COMPONENT(Birds)
public:
    engine::Event<> OnDestinationReached;
    float m_Speed = 0.5f;         // fraction of the remaining way per second
    glm::vec3 m_TargetPos{0.f};

    void Init(const glm::vec3& _Position, const glm::vec3& _LookAtPos);
    void Update() override;
};
