#pragma once
// VehicleSpawner: creates every vehicle of a level when it is loaded and sends them along the
// road one at a time. It also keeps the two side walls at the stop, the "Bin" holder for
// passengers taken out of play, the haptic rate limit, the emoji burst of a lost level and the
// roof balloons. A scene singleton: VehicleSpawner::Instance().
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/LevelData.h"
#include "game/LevelServices.h"
#include "game/SingletonMB.h"

namespace engine {
class GameObject;
struct PhysicMaterial;
}  // namespace engine
namespace passengers {
class PeopleSpawner;
}
namespace economy {
class MoneyPopUp;
}

namespace vehicles {

class TrainMovement;
class VehicleMovement;

// isEnvInit (static) comes with IVehicleSpawner: true once the world of the current scene has
// been built; it is cleared when this spawner goes with its scene.
class VehicleSpawner : public SingletonMB<VehicleSpawner>, public IVehicleSpawner {
    RS_COMPONENT(VehicleSpawner)
public:
    // Longest a level may play without any vehicle standing at the stop (game seconds): a
    // departure, the next vehicle's delay and its drive in take a few seconds.
    static constexpr float kStallSeconds = 20.f;
    using Template = engine::Ref<engine::GameObject>;

    // The templates of one vehicle type (from its row of the vehicle-type table): indexed by
    // VehicleData.index; the second road's and the bonus levels' own lists; the train head the
    // vehicles are coupled behind, when the type is a train.
    struct TypeTemplates {
        std::vector<Template> pfs, secondRoadPfs, bonusPfs;
        Template headPf;
    };
    std::array<TypeTemplates, kVehicleTypeCount> typePfs;
    std::vector<glm::vec4> busColors;
    std::vector<glm::vec4> doorColors;  // same indexing as busColors
    glm::vec4 busExpndColor{1.f, 0.f, 0.f, 1.f};
    float colorChangeThreshold = 0.5f;
    engine::Ref<VehicleMovement> currentBus;
    engine::Ref<VehicleMovement> oldBus;
    float busSpeed = 0.5f;       // world units per frame
    float nextBusDelay = 1.f;    // seconds from a departure to the next vehicle setting off
    float busWaitTime = 1.f;     // seconds a vehicle waits with shut doors before leaving
    engine::Ref<engine::Transform> groundWalls, wallLeft, wallRight;
    glm::vec3 PassengerSize{0.45f, 0.f, 0.45f};  // footprint of one passenger
    engine::Ref<passengers::PeopleSpawner> peopleSpawner;
    engine::Ref<engine::Transform> peopleTf;
    std::vector<engine::Ref<VehicleMovement>> busList;
    int busCount = 0;  // vehicles spawned for the level (read through BusCount())
    float hapticDelay = 0.1f;    // minimum seconds between two haptic pulses
    bool hapticSessionEnd = true;
    std::shared_ptr<engine::PhysicMaterial> frictionMat;
    Template emojiPf;
    float emojiDelay = 0.02f;
    Template popUpPf;
    engine::Ref<economy::MoneyPopUp> MoneyPopUp;
    Template balloonPf;
    engine::Ref<engine::GameObject> bin;
    float secondRoadBusZ = 1.f;
    float secondRoadTrainZ = 1.2f;  // z of the second road's train head (its line, not its body)
    // Train levels (the head template is typePfs[Train].headPf).
    engine::Ref<engine::Transform> trainParent;
    std::vector<engine::Ref<TrainMovement>> trainList;
    int trainIdx = 0;
    bool isTrainColor = true;
    float trainCurrPos = 0.f;
    int colorIdx = 0;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    int SpawnBuses(const std::vector<::VehicleData>& vehicleDatas) override;
    int SpawnBus(int _Index, const ::VehicleData& vehicleData);
    int CalcCapacity(engine::Transform* tf, int cabinIdx) const;
    void StartNextBus() override;
    bool isBusStopped() const;
    void SetWallPos(float leftX, float rightX, engine::Transform* frontWall);
    void ResetWallPos();
    // The guard along the stop's edge where the driving lane is water or a train's track bed
    // (not at the bonus stop, where the crowd walks down to the train): up while no vehicle
    // stands there with open doors.
    void SetQuayGuard(bool up);
    void ResetPeople();
    // ResetPeople for the doors of `closing` starting to shut (People::DoorsClosing).
    void ResetPeople(VehicleMovement* closing);
    void DisablePeople();
    void EmptyBin();
    void Haptic();
    void ShowEmojis();
    void DestroyCurrentBus();
    void SpawnBalloons(VehicleMovement* bus);
    void OnLevelCompleted();
    glm::vec3 passengerSize() const { return PassengerSize; }
    // The game controller's view (game/LevelServices.h).
    int BusCount() const override { return busCount; }
    int BusListCount() const override { return static_cast<int>(busList.size()); }
    int LevelIdxOf(bool oldBus) const override;
    void SendOffRoad(bool oldBus, float targetX) override;
    bool HasTrain() const override;
    int TrainIdx() const override { return trainIdx; }
    void SendTrainOff(float targetX) override;
    void ActivateFirstVehicle() override;
    void SetFirstVehicleType(BusType type) override;
    void MoveTrainIntoLevel(const RoadPoints& road, bool doubleRoad) override;
    void DriveFirstVehicleIn(const glm::vec3& startPos, float stopX) override;
    int CurrentBusCapacity() const override;
    void ReplaceCurrentBus() override;

    // Train operations.
    void SpawnTrainHead();
    void SpawnTrainTrails(VehicleMovement* bus);
    void SetTrainColor(int index);
    // The head now being served: trainList[trainIdx] on a DoubleRoad level, else trainParent.
    TrainMovement* ServedHead() const;

    // Floor area of `tf`'s chosen cabin (or its roof) divided by `footprint`, halves to even.
    static int CapacityFromArea(double area, const glm::vec3& footprint);
    // A random point in the x-z extent of `tf` (world position, local scale), 0.2 in from its edges.
    static glm::vec3 RandomPointIn(engine::Transform* tf);

private:
    void MoveNextBus();
    engine::Routine HapticRoutine();
    engine::Routine EmojiRoutine();
    int levelCompletedSub_ = 0;
    // Seconds of play without a vehicle standing at the stop; past kStallSeconds the level can
    // not go on and is lost.
    float noVehicleAtStop_ = 0.f;
};

// Passengers to place aboard an arriving vehicle so that boarding everyone left brings it near
// 95 % full: P waiting passengers, capacity C, pre-load share p. Zero or less places nobody.
int PreFillCount(int waiting, int capacity, float initPeoplePct);

}  // namespace vehicles
