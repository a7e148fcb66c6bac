#include "content/Content.h"
#include "content/progression/ProgressionContent.h"
#include "content/ui/CanvasContent.h"
#include "content/world/WorldContent.h"

#include <fmt/format.h>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "content/passengers/PassengerContent.h"
#include "content/vehicles/VehicleContent.h"
#include "game/LevelTable.h"

namespace content {
namespace {
std::string& Error() {
    static std::string e;
    return e;
}
bool Fail(const std::string& what) {
    Error() = what;
    engine::Log::Error("content", what);
    return false;
}
}  // namespace

const std::string& LoadError() { return Error(); }

std::string AssetPath(const std::string& name) { return std::string(RS_SOURCE_DIR) + "/assets/" + name; }

bool RegisterAllContent() {
    Error().clear();

    auto levels = std::make_shared<LevelTable>();
    std::string error;
    if (!LevelTable::Load(AssetPath("levels.json"), *levels, error))
        return Fail(fmt::format("the level recipes cannot be used: {}", error));
    engine::Resources::RegisterAsset<LevelTable>(kLevelTableAsset, levels);

    // Each owner's templates and Resources entries (one line per owner).
    if (!RegisterCanvasContent(error)) return Fail(fmt::format("the rating table cannot be used: {}", error));
    RegisterWorld();
    if (!RegisterVehicleContent(error)) return Fail(fmt::format("the vehicle tuning cannot be used: {}", error));
    RegisterPassengers();
    if (!RegisterProgression(error)) return Fail(fmt::format("the skin catalogue cannot be used: {}", error));

    engine::SceneManager::Register("Preload", BuildPreload);
    engine::SceneManager::Register("Main", BuildMain);
    engine::SceneManager::Register("Sandbox/HouseAd", BuildHouseAdSandbox);
    return true;
}

}  // namespace content
