#pragma once
// FollowName: a floating name label over a figure. The label is an instance of the resource
// "FollowName" (a root whose first child carries the 3D text), kept as a scene object of its own
// next to the figure: each frame it moves to the figure and its text holder takes the camera's
// rotation, so the name always faces the camera.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class TextMesh;
}

namespace passengers {

class FollowName : public engine::Component {
    RS_COMPONENT(FollowName)
public:
    engine::Ref<engine::GameObject> followName;   // the label instance
    engine::Ref<engine::Transform> nameTf;        // its first child: the text holder
    engine::Ref<engine::Transform> cameraControllerTf;
    engine::Ref<engine::TextMesh> labelText;

    // The label's world height (units), scale (size x 0.13 on every axis), text and colour.
    void SetDatas(float height, float size, const std::string& name, const glm::vec4& color);

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // The label exists before the first SetDatas, whichever of the two runs first (the
    // leaderboard may name the bots before their Start).
    bool EnsureLabel();
};

}  // namespace passengers
