#pragma once
// Car: a background vehicle. It drives straight to `targetPos` (the x of the road's entry
// point, its own y and z) by 0.2 units a frame while the game is Playing, stands still
// otherwise, and removes itself on arrival.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

class Car : public engine::Component {
    RS_COMPONENT(Car)
public:
    static constexpr float kStep = 0.2f;  // world units per frame, not scaled by frame time
    glm::vec3 targetPos{0.f};

    void Awake() override;
    void Update() override;
};
