#pragma once
// CameraController: puts the camera at the current section when the world is built and, while
// Playing, follows the transform a vehicle hands it along x and y at a fixed depth.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

class EnvironmentSpawner;

class CameraController : public engine::Component {
    RS_COMPONENT(CameraController)
public:
    engine::Ref<engine::Transform> followTf;
    bool follow = false;
    glm::vec3 offset{0.f};       // camera position minus followed position, set by vehicles
    glm::vec3 deltaOffset{0.f};  // extra offset, zero after Init
    engine::Ref<EnvironmentSpawner> environmentSpawner;
    float z = 0.f;               // the camera's fixed world depth, taken at Init

    // Camera x = x of the current section's stop + the camera's authored local x - 5.
    void Init();
    void Update() override;
};
