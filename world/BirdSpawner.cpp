/*
 * Runs one flock through a repeating cycle driven by events. Entering Playing clones the template,
 * launches the clone and subscribes to its arrival; arrival hides it and starts a timed relaunch.
 * The cycle stops when the level ends and the flock is destroyed, so the handlers hold the flock
 * by Ref and check it before use.
 */
#include "world/BirdSpawner.h"

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/GameController.h"
#include "world/Birds.h"
#include "world/CameraController.h"

void BirdSpawner::Awake() {
    m_CameraController = engine::FindObjectOfType<CameraController>();
}

void BirdSpawner::Start() {
    stateHandler_ = GameController::onStateChanged.Add([this](GameState s) { OnStateChanged(s); }, this);
}

void BirdSpawner::OnDestroy() {
    // The handler captures this spawner, so it must not stay registered on a flock that outlives
    // it.
    if (Birds* b = subscribed_.get()) b->OnDestinationReached.Remove(flightHandler_);
    GameController::onStateChanged.Remove(stateHandler_);
}

void BirdSpawner::OnStateChanged(GameState state) {
    if (state == GameState::Playing) {
        if (!m_Birds) return;
        engine::GameObject* go = engine::Instantiate(m_Birds.get());
        Birds* birds = go ? go->GetComponent<Birds>() : nullptr;
        if (!birds) return;
        m_CurrentBirds = birds;
        Launch(birds);
        subscribed_ = birds;
        engine::Ref<Birds> flock = birds;
        flightHandler_ = birds->OnDestinationReached.Add([this, flock] { OnDestinationReached(flock); }, this);
    } else if (state == GameState::LevelCompleted || state == GameState::GameOver) {
        if (Birds* b = m_CurrentBirds.get()) engine::Destroy(b->gameObject());
    }
}

void BirdSpawner::Launch(Birds* birds) {
    if (!birds || !m_CameraController) return;
    // The camera itself (the controller may sit on the rig that carries it).
    engine::Camera* view = engine::Camera::main();
    // Without a main camera the controller's own transform stands in for the view.
    engine::Transform* cam = view ? view->transform() : m_CameraController->transform();
    glm::vec3 c = cam->position();
    glm::vec3 f = cam->forward();
    float sx = engine::Random::Value() > 0.5f ? 1.f : -1.f;
    float sz = engine::Random::Value() > 0.5f ? 1.f : -1.f;
    // The two signs are drawn separately, giving four possible corners: a camera at (0, 10, 0)
    // starts the flock at x and z of plus or minus 25, height 8.
    glm::vec3 start{c.x + sx * m_SpawnRadius, c.y * m_SpawnHeightFactor, c.z + sz * m_SpawnRadius};
    // Same height as the start, so the flight is level whatever the camera's pitch.
    glm::vec3 lookAt{c.x + f.x * 10.f, c.y * m_SpawnHeightFactor, c.z + f.z * 10.f};
    birds->Init(start, lookAt);
}

void BirdSpawner::OnDestinationReached(engine::Ref<Birds> flock) {
    Birds* birds = flock.get();
    if (!birds) return;
    // An inactive flock gets no frames, so it reports no second arrival while it waits.
    birds->gameObject()->SetActive(false);
    StartCoroutine(Relaunch(flock));
}

engine::Routine BirdSpawner::Relaunch(engine::Ref<Birds> birds) {
    co_await engine::WaitForSecondsRealtime(m_SpawnDelay);
    // The level may have ended during the wait and taken the flock with it.
    if (Birds* b = birds.get()) {
        b->gameObject()->SetActive(true);
        Launch(b);
    }
}
