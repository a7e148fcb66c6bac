#pragma once
// Vehicle content: the bus, boat and train templates (built from primitives) and the scene's
// VehicleSpawner with its tuning from assets/vehicles.json.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/GameState.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// Reads assets/vehicles.json into the "Data/VehicleTuning" asset and registers the vehicle
// templates; false with `error` saying what to fix when the table is missing or bad.
bool RegisterVehicleContent(std::string& error);
// Registers the templates under "Vehicles/..." only (once per process; tests use it alone).
void RegisterVehicleTemplates();
inline constexpr const char* kVehicleTuningAsset = "Data/VehicleTuning";
// A door's trigger stands this far outside its wall (units): whoever touches it is in front of
// the doorway.
inline constexpr float kDoorTriggerOut = 0.55f;
// Adds the "VehicleSpawner" object to the scene being built, with its template lists and the
// tuning asset (built-in values when the asset is absent, as in tests).
void BuildVehicles(engine::Scene& scene);

// The spawner's authored values (assets/vehicles.json).
struct VehicleTuning {
    std::vector<glm::vec4> busColors;
    std::vector<glm::vec4> doorColors;
    glm::vec4 busExpndColor{0.95f, 0.16f, 0.12f, 1.f};
    float colorChangeThreshold = 0.5f;
    float busSpeed = 0.5f;
    float nextBusDelay = 1.f;
    float busWaitTime = 1.f;
    float hapticDelay = 0.1f;
    float emojiDelay = 0.02f;
    float secondRoadBusZ = 1.f;
    float secondRoadTrainZ = 1.2f;
    float frictionDynamic = 0.05f;  // the material passengers get when a vehicle blows apart
    float frictionBounce = 0.3f;
};
// Built-in values (used when the table cannot be read).
VehicleTuning DefaultVehicleTuning();
// Parses the table; on any fault returns false with `error` saying what to fix, leaving `out`
// at the defaults.
bool ParseVehicleTuning(const std::string& jsonText, VehicleTuning& out, std::string& error);
// Reads and parses a tuning table file.
bool LoadVehicleTuning(const std::string& path, VehicleTuning& out, std::string& error);

// The sandbox scene "Sandbox/Vehicles": the whole catalogue side by side.
void BuildVehicleSandbox(engine::Scene& scene);

// Template paths, in the order of VehicleData.index.
const std::vector<std::string>& BusTemplatePaths();
const std::vector<std::string>& BoatTemplatePaths();
// The same boats centred on their lane, for the second road of a double-road level.
const std::vector<std::string>& SecondRoadBoatTemplatePaths();
// Train carriages (Short, Long, Long and wide) and the train head.
const std::vector<std::string>& TrainTemplatePaths();
// The same carriages with rails along the island's edge, for the second road.
const std::vector<std::string>& SecondRoadTrainTemplatePaths();
inline constexpr const char* kTrainHeadPath = "Vehicles/TrainHead";
// The train head: TrainMovement on the root; child 0 the locomotive body (x scale = its length,
// its nose at the root), child 1 the painted part (first material takes the train colour).
engine::GameObject* BuildTrainHead();

// One vehicle template, as the content authors it. Interior floor of length x width (world
// units, along x and z); capacity = length x width / 0.2025 rounded half to even.
struct VehicleShape {
    std::string name;
    bool boat = false;
    float length = 4.f;
    float width = 2.f;
    float height = 1.7f;
    std::vector<float> doorX;  // door centres along the near (+z) side, vehicle-local x
    bool swingDoors = false;   // boats: door leaves swing open as they slide
    // Optional cabin variants: each a list of compartments split along x (fractions of the
    // length, summing to 1); every compartment takes the door that lies in it.
    std::vector<std::vector<float>> cabinSplits;
    // Boats: the hull lies alongside the quay instead of on the lane's middle line, its near side
    // this far (vehicle-local z) from the driving line, so no water shows between quay and doors.
    // 0 keeps the body centred (buses, and boats on the second road, which has no quay).
    float dockedSide = 0.f;
    // Train carriages: the length class the head spaces them by, and an underframe as the root's
    // first child whose x scale is the carriage's whole length (the head reads it).
    TrainType trainType = TrainType::None;
    bool carriage = false;
    // Invisible rails along the near side beyond both ends, out to this far from the middle
    // (0: none; buses and second-road carriages): the crowd beyond a vehicle's ends would step
    // off into the lane and walk round behind it, below the doors, and never get back up.
    float edgeRails = 0.f;
};
engine::GameObject* BuildVehicleTemplate(const VehicleShape& shape);

}  // namespace content
