#pragma once
// BirdSpawner: sends a flock of birds across the camera's view during play. A new flock is made
// on every entry into Playing and removed when the level is won or lost; after each flight the
// flock hides for m_SpawnDelay real seconds and flies again from a new start.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class Birds;
class CameraController;
enum class GameState;

class BirdSpawner : public engine::Component {
    RS_COMPONENT(BirdSpawner)
public:
    engine::Ref<engine::GameObject> m_Birds;  // flock template
    float m_SpawnRadius = 25.f;               // world units from the camera, on x and z
    float m_SpawnHeightFactor = 0.8f;         // flight height = camera height times this
    float m_SpawnDelay = 6.f;                 // real seconds between flights
    engine::Ref<CameraController> m_CameraController;
    engine::Ref<Birds> m_CurrentBirds;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnStateChanged(GameState state);
    void Launch(Birds* birds);

private:
    void OnDestinationReached(engine::Ref<Birds> flock);
    engine::Routine Relaunch(engine::Ref<Birds> birds);
    int stateHandler_ = 0;
    int flightHandler_ = 0;
    engine::Ref<Birds> subscribed_;
};
