#pragma once
// CarSpawner: the road traffic of a level.
//
// Background traffic: every few seconds while Playing, a car (on boat levels a boat) from the
// spawner's templates drives along the far lane beside the route, from the exit side to the
// entry side, and disappears there (Car). It has no collider and touches nothing. Train levels
// have none.
//
// Crossing traffic (Crossroad levels): a routine started by the game controller sends cars
// across the over road of the current section, one every nextCarMinDelay..nextCarMaxDelay
// seconds (or the level's own delays) at minSpeed..maxSpeed units per second. They are physical bodies (RoadCar): one that
// strikes a passenger walking from the alighting vehicle to the stop loses the level. A revive
// restarts the routine.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/Routine.h"
#include "game/LevelServices.h"

class GameController;

class CarSpawner : public engine::Component, public ICarSpawner {
    RS_COMPONENT(CarSpawner)
public:
    std::vector<engine::Ref<engine::GameObject>> carsList;  // car templates, each with a Car
    std::vector<engine::Ref<engine::GameObject>> boatList;  // background boats (boat levels)
    int currentIdx = 0;  // the background template used last
    engine::Ref<engine::Transform> roadTf;
    float minSpeed = 1.f, maxSpeed = 1.f;                  // crossing cars, units per second
    float nextCarMinDelay = 1.5f, nextCarMaxDelay = 3.f;  // seconds between crossing cars
    engine::RoutineId carSpawnRoutine = 0;
    engine::Ref<GameController> m_GameController;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // One background vehicle (called repeatedly by name).
    void SpawnCars();
    // (Re)starts the crossing traffic of the current section.
    void StartRoadCars() override;
    void OnRevive();
    void SetLevelDelays(float minDelay, float maxDelay) override;
    // The seconds between crossing cars this level: its own, or nextCarMinDelay..nextCarMaxDelay.
    float MinDelay() const { return levelMaxDelay_ > 0.f ? levelMinDelay_ : nextCarMinDelay; }
    float MaxDelay() const { return levelMaxDelay_ > 0.f ? levelMaxDelay_ : nextCarMaxDelay; }

    // Crossing cars sent so far by the routine.
    int crossingCarsSpawned() const { return crossingSpawned_; }
    // Seconds until the nearest crossing car still to come reaches the stretch [xLow, xHigh] of
    // the over road (0 while one is on it; infinity when none comes). What a player sees.
    float SecondsUntilCarIn(float xLow, float xHigh) const;

private:
    engine::Routine CarRoutine();
    void SpawnCrossingCar(engine::GameObject* road);
    int reviveSub_ = 0;
    int crossingSpawned_ = 0;
    float levelMinDelay_ = 0.f, levelMaxDelay_ = 0.f;
};
