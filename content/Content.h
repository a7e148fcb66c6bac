#pragma once
// The authored content: templates, data tables and scenes.
//
// Start-up, in the app (exact names):
//   if (!content::RegisterAllContent()) return 1;   // the reason is already logged
//   engine::SceneManager::LoadSceneNow("Preload");
// RegisterAllContent is called once per process, before the first scene loads. It reads the
// authored tables (assets/levels.json ...), registers templates and Resources entries by calling
// each owner's register function, and registers the scenes "Preload" and "Main". It returns
// false, with the file and the reason logged and kept in LoadError(), when a table is missing
// or bad: start-up then stops cleanly instead of failing in play.
//
// The Main scene builder (BuildMain, content/Scenes.cpp) builds the game controller, the camera
// rig with the "Road" markers, the light, and then calls one builder per owner (BuildWorld,
// BuildVehicles, BuildPassengers, BuildCanvas). Each owner defines its builder in its own
// content/<owner>/ folder and adds its one-line call to BuildMain.
#include <string>

namespace engine {
class Scene;
}  // namespace engine

namespace content {

bool RegisterAllContent();
const std::string& LoadError();

// Path of a file of the game's data folder ("levels.json").
std::string AssetPath(const std::string& name);
// The data folder: the one set by SetAssetsDir (--assets-dir), else the first of
// <exe>/../share/rushstop/assets (installed), <exe>/assets, <exe>/../assets (build trees) that
// holds levels.json. The executable is found through /proc/self/exe, not the working folder.
const std::string& AssetsDir();
void SetAssetsDir(const std::string& dir);

// Scene builders.
void BuildPreload(engine::Scene& scene);
void BuildMain(engine::Scene& scene);
// "Sandbox/HouseAd": the rewarded-video house placeholder over a small scene.
void BuildHouseAdSandbox(engine::Scene& scene);

// One builder per owner, each defined in the owner's content folder.
void BuildWorld(engine::Scene& scene);
void BuildVehicles(engine::Scene& scene);
void BuildPassengers(engine::Scene& scene);
void BuildCanvas(engine::Scene& scene);

// Resources path of the level table (a shared_ptr<LevelTable> asset).
inline constexpr const char* kLevelTableAsset = "Data/LevelTable";

}  // namespace content
