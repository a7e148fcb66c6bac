// The scenes "Preload" and "Main".
//
// Main's layout. The route runs along -x with a stop every 60 units (section i's stop at
// x = -60 i). The camera rig carries the markers of the level's road and the stop area's side
// walls, so they travel with the camera from section to section:
//   CameraRig                      (world x = the current section's stop - 5 once the camera is placed)
//     Road                         child 0 Entry (+25 from the stop): vehicles wait there
//                                  child 1 Stop  (the stopping point at the stop)
//                                  child 2 Exit  (-30 from the stop): leaving vehicles drive to it
//     GroundWalls                  WallLeft, WallRight: the side walls of the stop area
//     Main Camera
// Vehicles drive in from +x and leave towards -x, where the next section lies.
#include <glm/gtc/quaternion.hpp>

#include "content/Content.h"
#include "content/passengers/BotContent.h"
#include "content/ui/DevToolsContent.h"
#include "content/world/WorldContent.h"
#include "content/world/TrafficContent.h"
#include "content/progression/ProgressionContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/ABTestManager.h"
#include "game/AnalyticsManager2.h"
#include "game/GameController.h"
#include "game/LevelTable.h"
#include "game/Preload.h"
#include "game/RestBehindScreens.h"
#include "game/SettingsManager.h"

using engine::GameObject;

namespace content {
namespace {

// Local x of the road markers relative to the rig; the rig sits 5 units behind the stop (+x).
constexpr float kStopLocalX = 5.f;
constexpr float kEntryFromStop = 25.f;
constexpr float kExitFromStop = -30.f;

GameObject* Child(const char* name, GameObject* parent, const glm::vec3& local) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->transform()->SetLocalPosition(local);
    return go;
}

}  // namespace

void BuildPreload(engine::Scene&) {
    GameObject* boot = GameObject::Create("Preload");
    // The cohort flags live for the whole run; the scene-set ones are authored here.
    auto* ab = boot->AddComponent<ABTestManager>();
    ab->flags.TestingCoinMultiplier = true;  // the HUD offers the rewarded coin boost
    boot->AddComponent<Preload>();
}

void BuildMain(engine::Scene& scene) {
    GameObject* gcGo = GameObject::Create("GameController");
    auto* gc = gcGo->AddComponent<GameController>();
    gcGo->AddComponent<AnalyticsManager2>();
    gcGo->AddComponent<SettingsManager>();
    gcGo->AddComponent<RestBehindScreens>();
    if (auto table = engine::Resources::LoadAsset<LevelTable>(kLevelTableAsset)) {
        gc->levelDatasVariety = table->levels;
        gc->vehicleTypeOrder = table->vehicleTypeOrder;
    }

    GameObject* confetti = GameObject::Create("LevelCompletedConfetti", gcGo->transform());
    confetti->transform()->SetLocalPosition({0, 6, 4});
    confetti->AddComponent<engine::ParticleSystem>()->ApplyPreset(engine::ParticlePreset::Confetti);
    gc->levelCompletedConfetti = confetti;

    GameObject* rig = GameObject::Create("CameraRig");
    GameObject* road = Child("Road", rig, {0, 0, 0});
    Child("Entry", road, {kStopLocalX + kEntryFromStop, 0, 0});
    Child("Stop", road, {kStopLocalX, 0, 0});
    Child("Exit", road, {kStopLocalX + kExitFromStop, 0, 0});
    GameObject* walls = Child("GroundWalls", rig, {kStopLocalX, 0, 6});
    Child("WallLeft", walls, {7, 0, 0});
    Child("WallRight", walls, {-7, 0, 0});
    gc->roadTf = road->transform();

    // A portrait view over the stop from the road's near side, looking down at the crowd.
    GameObject* camGo = Child("Main Camera", rig, {kStopLocalX, 14, -16});
    camGo->tag = "MainCamera";
    camGo->transform()->SetLocalEulerAngles({38, 0, 0});
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->fieldOfView = 60.f;

    GameObject* sun = GameObject::Create("Directional Light");
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<engine::Light>();

    // One builder per owner (each owner adds its line when its builder lands).
    BuildCanvas(scene);
    BuildWorld(scene);
    BuildTraffic(scene);
    BuildVehicles(scene);
    BuildPassengers(scene);
    BuildBots(scene);
    BuildDevTools(scene);
    BuildProgression(scene);
}

}  // namespace content
