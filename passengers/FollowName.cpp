/*
 * Creates a separate label object on demand and keeps it over its figure. Start and SetDatas both
 * go through EnsureLabel, so either may come first; LateUpdate then moves the label root and turns
 * the text holder, and OnDestroy removes the label with the figure.
 */
#include "passengers/FollowName.h"

#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "game/Var.h"
#include "world/CameraController.h"

namespace passengers {

bool FollowName::EnsureLabel() {
    // A failed load stores nothing, so the next call tries again.
    if (followName) return true;
    engine::GameObject* tpl = engine::Resources::Load("FollowName");
    if (!tpl) return false;
    engine::GameObject* label = engine::Instantiate(tpl, transform()->position(), glm::quat(1, 0, 0, 0));
    followName = label;
    engine::Transform* first = label->transform()->childCount() > 0 ? label->transform()->GetChild(0) : nullptr;
    nameTf = first;
    labelText = first ? first->gameObject()->GetComponent<engine::TextMesh>() : nullptr;
    return true;
}

void FollowName::Start() {
    EnsureLabel();
    // The camera itself: our camera controller moves an unpitched rig that carries the camera.
    if (auto* cam = engine::Camera::main()) cameraControllerTf = cam->transform();
    else if (auto* ctrl = Var::Cam()) cameraControllerTf = ctrl->transform();
}

void FollowName::SetDatas(float height, float size, const std::string& name, const glm::vec4& color) {
    if (!EnsureLabel() || !nameTf) return;
    glm::vec3 p = nameTf->position();
    p.y = height;
    // Sets a world height, which becomes a fixed offset once the root moves: height 1 with the
    // root at 0.2 leaves the text 0.8 above the root.
    nameTf->SetPosition(p);
    nameTf->SetLocalScale(glm::vec3(size * 0.13f));
    if (engine::TextMesh* t = labelText.get()) {
        t->text = name;
        t->color = color;
    }
}

void FollowName::LateUpdate() {
    engine::GameObject* label = followName.get();
    if (!label) return;
    // The label root follows the figure; the text holder keeps its own height above it.
    label->transform()->SetPosition(transform()->position());
    engine::Transform* cam = cameraControllerTf.get();
    if (!cam) {
        // This fallback is looked up afresh each frame and not stored.
        if (auto* c = engine::Camera::main()) cam = c->transform();
    }
    if (cam && nameTf) nameTf->SetRotation(cam->rotation());
}

void FollowName::OnDestroy() {
    // The label is not the figure's child, so it has to be destroyed explicitly.
    if (engine::GameObject* label = followName.get()) engine::Destroy(label);
}

}  // namespace passengers
