/*
 * Forwards calls from the vehicle code to the game controller, the economy managers, the scene's
 * road and the camera. Nothing is stored here: each function looks its target up when called, so a
 * call made before that object exists or after it has gone falls back instead of crashing. Queries
 * then return a neutral value such as 0, false or null, and commands do nothing. Static controller
 * fields are read and written directly and need no instance. The rating functions work in
 * sequence: GetRating fills a plain struct from the multiplier manager's data, and ShowRatingWord
 * later takes that struct to count the stars and show the word.
 */
#include "vehicles/GameLink.h"

#include "economy/IncrementalCanvasManager.h"
#include "economy/MoneyManager.h"
#include "economy/StarChestManager.h"
#include "economy/MultiplierPopUpManager.h"
#include "economy/PopUpText.h"
#include "engine/core/GameObject.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "game/Sfx.h"
#include "game/VehicleTypes.h"
#include "game/SettingsManager.h"
#include "util/Tools.h"
#include "world/CameraController.h"
#include "world/EnvironmentSpawner.h"

namespace vehicles::link {

bool IsPlaying() { return GameController::IsPlaying(); }
bool IsGameOver() { return GameController::IsGameOver(); }
bool IsLevelCompletedState() { return GameController::IsLevelCompleted(); }
LevelType CurrentLevelType() { return GameController::currentLevelType; }
int CurrentLevel() { return GameController::Level; }
VehicleType CurrentVehicleType() { return GameController::_vehicleType; }
bool DrivingLaneIsWater() { return !VehicleTypes::Of(GameController::_vehicleType).roadFloor; }
int PeopleCount() { return GameController::PeopleCount; }
void AddPeopleCount(int delta) { GameController::PeopleCount += delta; }
void SetPeopleCountTest(int v) { GameController::PeopleCountTest = v; }
void SetLastPeopleCount(int v) {
    // LastPeopleCount belongs to the instance, unlike the static PeopleCount counters above, so
    // without a controller the value is dropped.
    if (GameController* gc = GameController::Instance()) gc->LastPeopleCount = v;
}
int CurrentEnvChild() { return GameController::CurrentEnvChild; }
int LvlBarFillCount() {
    GameController* gc = GameController::Instance();
    return gc ? gc->lvlBarFillCount : 0;
}
bool SpawnBalloons() {
    GameController* gc = GameController::Instance();
    return gc && gc->spawnBalloons;
}
void AddLevelMoney(double money) {
    if (GameController* gc = GameController::Instance()) gc->LevelMoney += money;
}
void GameOver() {
    if (GameController* gc = GameController::Instance()) gc->GameOver();
}
void LevelCompleted() {
    if (GameController* gc = GameController::Instance()) gc->LevelCompleted();
}
bool IsPointerOverUI() {
    if (GameController* gc = GameController::Instance()) return gc->IsPointerOverUI();
    // With no controller the UI hit test hook answers; it is tested first because calling it unset
    // would fail.
    return UIHitTest::isPointerOverUIObject && UIHitTest::isPointerOverUIObject();
}

engine::Transform* RoadTf() {
    // The controller's own reference wins; the search by name runs only when there is no
    // controller or its roadTf is unset.
    if (GameController* gc = GameController::Instance())
        if (gc->roadTf) return gc->roadTf;
    engine::GameObject* road = engine::GameObject::Find("Road");
    return road ? road->transform() : nullptr;
}

engine::Transform* RoadPoint(int i) {
    engine::Transform* road = RoadTf();
    // Only the upper bound is tested, so i must be 0 or more. With three children, i = 3 gives
    // null.
    return road && i < road->childCount() ? road->GetChild(i) : nullptr;
}

int SubscribeLevelCompleted(std::function<void()> fn, engine::Object* owner) {
    GameController* gc = GameController::Instance();
    return gc ? gc->OnLevelCompleted.Add(std::move(fn), owner) : 0;
}

void UnsubscribeLevelCompleted(int id) {
    if (GameController* gc = GameController::Instance()) gc->OnLevelCompleted.Remove(id);
}

void BuildEnvironment() {
    if (auto* env = engine::FindObjectOfType<EnvironmentSpawner>(true)) env->Init();
}

void FillLevelBar(int count) {
    if (GameController* gc = GameController::Instance())
        if (ICanvasController* canvas = gc->canvas()) canvas->FillLevelBar(static_cast<float>(count));
}

bool TestingIncrementalSkins() { return ABTestManager::Current().TestingIncrementalSkins; }
bool CounterTestingWheeling() { return ABTestManager::Current().CounterTestingWheeling; }
bool CounterVersion() { return ABTestManager::Current().CounterVersion; }
bool IsHapticOn() { return SettingsManager::HapticOn(); }
void Vibrate(engine::HapticImpact impact) { Tools::Vibrate(impact); }

// The skin shop strip between levels (scene "IncrementalSkin"); absent outside the cohort.
bool IsIncrementalUiShown() {
    auto* shop = economy::IncrementalCanvasManager::Instance();
    return shop && shop->IsIncrementalUiShown();
}
void ShowTapToPlay() {
    if (auto* shop = economy::IncrementalCanvasManager::Instance()) shop->ShowTapToPlay();
}

namespace {
// Searched for on every call, so no camera pointer is kept here between calls.
CameraController* Camera() { return engine::FindObjectOfType<CameraController>(true); }
}  // namespace

void CameraFollow(engine::Transform* target) {
    CameraController* cam = Camera();
    if (!cam || !target) return;
    cam->followTf = target;
    cam->follow = true;
    // Camera position minus target position at this moment: a camera at x = 2 and a target at x =
    // 10 store -8. Calling again takes a fresh offset from wherever both then stand.
    cam->offset = cam->transform()->position() - target->position();
}
void CameraStopFollow() {
    // Only the flag is cleared; followTf and offset keep their old values until the next
    // CameraFollow overwrites them.
    if (CameraController* cam = Camera()) cam->follow = false;
}
glm::vec3 CameraPosition() {
    CameraController* cam = Camera();
    return cam ? cam->transform()->position() : glm::vec3(0.f);
}

double CurrentMultiplierValue() {
    auto* money = economy::MoneyManager::Instance();
    // 1.0 leaves an amount multiplied by it unchanged.
    return money ? money->CurrentMultiplierValue() : 1.0;
}
void AddMoney(double money) {
    if (auto* m = economy::MoneyManager::Instance()) m->AddMoney(money);
}

float PerfectPercentage() {
    auto* mgr = economy::MultiplierPopUpManager::Instance();
    return mgr ? mgr->GetMultiplierPopUpPercentageByType(economy::EMultiplierPopUpType::PERFECT) : 0.f;
}

Rating GetRating(float percentage, engine::Transform* vehicle) {
    // Starts with valid false, which is what the caller gets when there is no manager or no
    // matching data.
    Rating r;
    auto* mgr = economy::MultiplierPopUpManager::Instance();
    if (!mgr) return r;
    economy::MultiplierPopUpData* data = mgr->GetMultiplierPopUp(percentage, vehicle);
    if (!data) return r;
    r.valid = true;
    // Kept as an int so the header needs no economy include; ShowRatingWord casts it back to the
    // enum.
    r.type = static_cast<int>(data->m_MultiplierPopUpType);
    r.multiplierValue = data->m_MultiplierValue;
    r.popUpPf = data->m_MultiplierPf;
    return r;
}

int ComboValue() {
    auto* mgr = economy::MultiplierPopUpManager::Instance();
    return mgr ? mgr->ComboValue() : 0;
}

void ShowRatingWord(const Rating& r, engine::Transform* vehicle) {
    // Every rating shown counts towards the level's stars.
    if (auto* stars = economy::StarChestManager::Instance(); stars && r.valid)
        stars->AddMultiplier(static_cast<economy::EMultiplierPopUpType>(r.type));
    // The stars are already counted by now, so a rating without a prefab or vehicle loses only its
    // word and sound.
    if (!r.popUpPf || !vehicle) return;
    engine::GameObject* word =
        engine::Instantiate(r.popUpPf, vehicle->position(), glm::quat(1.f, 0.f, 0.f, 0.f), vehicle);
    if (!word) return;
    sfx::Rating(r.type);
    // A combo of 0 is passed as 1, a combo of 2 as 3.
    if (auto* text = word->GetComponent<economy::PopUpText>()) text->Init(ComboValue() + 1);
}

void AddStarMultiplier(int) {}

}  // namespace vehicles::link
