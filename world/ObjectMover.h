#pragma once
// ObjectMover: slides an authored object between its start and start + movement while the game is
// Playing; back to the start outside play. Looping movers go back and forth; the others make one
// pass and then remove the mover (the object stays at the end).
#include <glm/glm.hpp>

#include "engine/core/Component.h"

class ObjectMover : public engine::Component {
    RS_COMPONENT(ObjectMover)
public:
    glm::vec3 movement{0.f};  // local units, end minus start
    float speed = 1.f;
    bool isLooping = true;
    glm::vec3 startPos{0.f};
    glm::vec3 endPos{0.f};
    float t = 0.f;      // fraction of the pass, 0 at startPos
    float a = 0.016f;   // step of t per frame (about one pass a second at 60 frames and speed 1)
    int count = 0;      // finished passes of a one-pass mover
    bool isPosReset = true;

    void Start() override;
    void Update() override;
};
