#include "content/Content.h"
#include "content/world/TrafficContent.h"
#include "content/progression/ProgressionContent.h"
#include "content/ui/CanvasContent.h"
#include "content/world/WorldContent.h"

#include <fmt/format.h>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "content/passengers/PassengerContent.h"
#include "content/passengers/BotContent.h"
#include "content/ui/ScreensExtraContent.h"
#include "content/vehicles/VehicleContent.h"
#include "game/LevelTable.h"
#include "game/VehicleTypes.h"
#include "game/SavedKeys.h"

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

namespace {
namespace fs = std::filesystem;

std::string& Override() {
    static std::string dir;
    return dir;
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// The assets are where levels.json is: installed, <prefix>/bin/rushstop reads
// <prefix>/share/rushstop/assets (RS_ASSETS_FROM_BIN, set by the build from the install layout);
// in a build tree the build links <build>/assets to the source folder, which the game (in
// <build>/) and the tests and benchmarks (one folder down) find next to them.
std::string FindAssetsDir() {
    fs::path exe = ExecutableDir();
    if (exe.empty()) return "assets";
    std::error_code ec;
    for (const fs::path& cand : {exe / RS_ASSETS_FROM_BIN, exe / "assets", exe / ".." / "assets"})
        if (fs::is_regular_file(cand / "levels.json", ec)) return fs::weakly_canonical(cand, ec).string();
    return (exe / RS_ASSETS_FROM_BIN).lexically_normal().string();  // the message names where it looked
}
}  // namespace

void SetAssetsDir(const std::string& dir) { Override() = dir; }

const std::string& AssetsDir() {
    static const std::string found = FindAssetsDir();
    return Override().empty() ? found : Override();
}

std::string AssetPath(const std::string& name) { return AssetsDir() + "/" + name; }

bool RegisterAllContent() {
    Error().clear();
    game::DeclareSavedKeys();

    auto levels = std::make_shared<LevelTable>();
    std::string error;
    if (!LevelTable::Load(AssetPath("levels.json"), *levels, error))
        return Fail(fmt::format("the level recipes cannot be used: {}", error));
    engine::Resources::RegisterAsset<LevelTable>(kLevelTableAsset, levels);

    // Each owner's templates and Resources entries (one line per owner).
    if (!RegisterCanvasContent(error)) return Fail(fmt::format("the rating table cannot be used: {}", error));
    RegisterWorld();
    RegisterTraffic();
    if (!RegisterVehicleContent(error)) return Fail(fmt::format("the vehicle tuning cannot be used: {}", error));
    // What each vehicle type spawns and drives on, checked against the registered templates
    // and the authored order: a type that can come up without templates would be an empty level.
    VehicleTypes::Table types;
    if (!VehicleTypes::Load(AssetPath("vehicletypes.json"), types, error) ||
        !VehicleTypes::Check(types, levels->vehicleTypeOrder, engine::Resources::IsRegistered, error))
        return Fail(fmt::format("the vehicle types cannot be used: {}", error));
    VehicleTypes::SetCurrent(types);
    RegisterPassengers();
    RegisterBots();
    RegisterScreensExtra();
    if (!RegisterProgression(error)) return Fail(fmt::format("the skin catalogue cannot be used: {}", error));

    engine::SceneManager::Register("Preload", BuildPreload);
    engine::SceneManager::Register("Main", BuildMain);
    engine::SceneManager::Register("Sandbox/HouseAd", BuildHouseAdSandbox);
    return true;
}

}  // namespace content
