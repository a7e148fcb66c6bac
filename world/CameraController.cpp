/*
 * Init places the camera by the environment's section and fixes its depth; Update then copies the
 * followed target's x and y plus the offsets. Init needs the environment built first, otherwise
 * the camera keeps its place.
 */
#include "world/CameraController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/GameController.h"
#include "world/EnvironmentSpawner.h"

void CameraController::Init() {
    environmentSpawner = engine::FindObjectOfType<EnvironmentSpawner>();
    deltaOffset = glm::vec3(0.f);
    engine::Transform* tf = transform();
    if (environmentSpawner && environmentSpawner->currentEnv) {
        engine::Transform* env = environmentSpawner->currentEnv->transform();
        int section = GameController::CurrentEnvChild;
        if (section >= 0 && section < env->childCount()) {
            glm::vec3 s = env->GetChild(section)->position();
            glm::vec3 p = tf->position();
            // A section at x 40 and a local x of 2 put the camera at 37.
            p.x = s.x + tf->localPosition().x - 5.f;
            tf->SetPosition(p);
        } else {
            engine::Log::Warning("world", "camera: no stop for section " + std::to_string(section));
        }
    }
    // Read after any move, and also when no section was found, because Update writes this depth
    // every frame.
    z = tf->position().z;
}

void CameraController::Update() {
    if (!GameController::IsPlaying() || !follow) return;
    engine::Transform* target = followTf.get();
    if (!target) return;
    glm::vec3 p = target->position() + offset + deltaOffset;
    p.z = z;
    transform()->SetPosition(p);
}
