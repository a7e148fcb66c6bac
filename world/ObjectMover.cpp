#include "world/ObjectMover.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "game/GameController.h"

void ObjectMover::Start() {
    startPos = transform()->localPosition();
    endPos = startPos + movement;
}

void ObjectMover::Update() {
    if (count >= 1) {
        engine::Destroy(this);
        return;
    }
    if (GameController::IsPlaying()) {
        t += a * speed;
        // Leaving [0, 1] turns the step round and takes it once more, so the position never
        // passes an end; a one-pass mover counts the pass and removes itself next frame.
        if (t > 1.f || t < 0.f) {
            a = -a;
            t += a * speed;
            if (!isLooping) {
                ++count;
                t = std::clamp(t, 0.f, 1.f) > 0.5f ? 1.f : 0.f;
            }
        }
        transform()->SetLocalPosition(glm::mix(startPos, endPos, std::clamp(t, 0.f, 1.f)));
        isPosReset = false;
    } else if (!isPosReset) {
        transform()->SetLocalPosition(startPos);
        isPosReset = true;
    }
}
