#include "passengers/BotArea.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/GameController.h"
#include "passengers/BotRandomMoveController.h"

namespace passengers {

glm::vec2 BotArea::DepthRange(LevelType kind) {
    // Waiting crowds: z [-2.5, 3.5] (plain stop shelter at 6), bridge [5, 11] (shelter at 13),
    // double road on the island at -2.2 with the second road and its walk up to z 5. Buildings
    // start at 17.
    switch (kind) {
        case LevelType::Bridge: return {14.2f, 16.4f};
        case LevelType::DoubleRoad: return {6.5f, 15.5f};
        default: return {8.f, 15.5f};
    }
}

glm::vec2 BotArea::HalfExtents() const {
    const glm::vec2 r = DepthRange(GameController::levelType());
    return {halfWidth, (r.y - r.x) * 0.5f};
}

void BotArea::Start() { Fit(GameController::levelType()); }

void BotArea::Update() {
    if (static_cast<int>(GameController::levelType()) != fitted_) Fit(GameController::levelType());
}

void BotArea::Fit(LevelType kind) {
    fitted_ = static_cast<int>(kind);
    const glm::vec2 r = DepthRange(kind);
    const float half = (r.y - r.x) * 0.5f;
    // The rig keeps world z 0, so local z is world z.
    glm::vec3 p = transform()->localPosition();
    p.z = (r.x + r.y) * 0.5f;
    transform()->SetLocalPosition(p);
    // Children "WallNear"/"WallFar" close the depth; "WallLeft"/"WallRight" the sides.
    for (int i = 0; i < transform()->childCount(); ++i) {
        engine::Transform* c = transform()->GetChild(i);
        const std::string& n = c->gameObject()->name;
        // Movers keep a body radius and a little more away from the walls.
        if (auto* mover = c->gameObject()->GetComponent<BotRandomMoveController>())
            mover->areaHalfExtents = {halfWidth - 0.6f, std::max(0.3f, half - 0.6f)};
        if (n == "WallNear") c->SetLocalPosition({0.f, 0.f, -half - 0.25f});
        else if (n == "WallFar") c->SetLocalPosition({0.f, 0.f, half + 0.25f});
        else if (n == "WallLeft" || n == "WallRight") {
            if (auto* box = c->gameObject()->GetComponent<engine::BoxCollider>())
                box->SetSize({0.5f, 2.f, 2.f * half + 1.f});
        }
    }
}

}  // namespace passengers
