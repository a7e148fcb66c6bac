#pragma once
// The vehicles' view of the rest of the game: the game controller's state and level, the road,
// the level bar, the cohort flags, haptics, camera, money and ratings. Every call goes straight
// to the owning component; this file only keeps the vehicle code reading as one vocabulary and
// keeps the other subsystems' headers out of the vehicle headers.
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/Haptics.h"
#include "game/LevelData.h"

namespace engine {
class GameObject;
class Object;
class Transform;
}  // namespace engine

namespace vehicles::link {

// Game controller.
bool IsPlaying();
bool IsGameOver();
bool IsLevelCompletedState();
LevelType CurrentLevelType();
int CurrentLevel();
VehicleType CurrentVehicleType();
// The driving lane is water for the current vehicle type (nothing stands on it).
bool DrivingLaneIsWater();
int PeopleCount();
void AddPeopleCount(int delta);
void SetPeopleCountTest(int v);
void SetLastPeopleCount(int v);
int CurrentEnvChild();
int LvlBarFillCount();
bool SpawnBalloons();
void AddLevelMoney(double money);
void GameOver();
void LevelCompleted();
bool IsPointerOverUI();
// Child `i` of the scene's "Road" (0 entry, 1 stop, 2 exit), or null.
engine::Transform* RoadPoint(int i);
engine::Transform* RoadTf();
// Adds `fn` to the controller's OnLevelCompleted event; returns 0 when there is no controller.
int SubscribeLevelCompleted(std::function<void()> fn, engine::Object* owner);
void UnsubscribeLevelCompleted(int id);
void BuildEnvironment();

// HUD level bar filled to `count` vehicles.
void FillLevelBar(int count);

// Cohort flags and settings.
bool TestingIncrementalSkins();
bool CounterTestingWheeling();
bool CounterVersion();
bool IsHapticOn();
void Vibrate(engine::HapticImpact impact);

// Skin shop overlay.
bool IsIncrementalUiShown();
void ShowTapToPlay();

// Camera.
void CameraFollow(engine::Transform* target);
void CameraStopFollow();
glm::vec3 CameraPosition();

// Money and ratings.
double CurrentMultiplierValue();
void AddMoney(double money);

struct Rating {
    bool valid = false;
    int type = 0;            // EMultiplierPopUpType
    int multiplierValue = 0; // base money factor
    engine::GameObject* popUpPf = nullptr;
};
float PerfectPercentage();
Rating GetRating(float percentage, engine::Transform* vehicle);
int ComboValue();
// Creates the rating's floating word over `vehicle` and calls its Init(combo + 1).
void ShowRatingWord(const Rating& r, engine::Transform* vehicle);
void AddStarMultiplier(int type);

}  // namespace vehicles::link
