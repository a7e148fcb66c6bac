#pragma once
// BotArea: the rectangle the bots wander in at the current stop, behind the waiting crowd and
// clear of the roads, the water and the vehicles. It rides on the camera rig (so it travels from
// section to section with the level) and moves its local depth to fit each level kind.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "game/GameState.h"

namespace passengers {

class BotArea : public engine::Component {
    RS_COMPONENT(BotArea)
public:
    float halfWidth = 8.5f;  // along the route, world units

    // The area's depth range (world z, near and far edge) for a level kind.
    static glm::vec2 DepthRange(LevelType kind);
    // Half extents (x, z) of the rectangle for the current level kind.
    glm::vec2 HalfExtents() const;

    void Start() override;
    void Update() override;

private:
    void Fit(LevelType kind);
    int fitted_ = -1;
};

}  // namespace passengers
