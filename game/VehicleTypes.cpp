/*
 * Reads the per-type vehicle settings from JSON and holds the table in use, which starts as the
 * built-in defaults. Load reads the file and hands its text to Parse, which checks the rows into a
 * local table and writes the result out only when all of it passes. Neither one installs the
 * result: it takes effect through SetCurrent, after which Current and Drawable see it.
 */
#include "game/VehicleTypes.h"

#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using nlohmann::json;

// Built on first use, so code running during static initialisation elsewhere can call it too.
// SetCurrent assigns into this same object, so a reference from Current stays valid but shows the
// new contents.
VehicleTypes::Table& CurrentTable() {
    static VehicleTypes::Table t = VehicleTypes::Defaults();
    return t;
}

// An absent key succeeds and leaves out as it was; Parse relies on this by filling in the fallback
// list beforehand. An explicit empty list also succeeds and clears the fallback. On a bad entry
// out may be partly filled, so the caller has to discard it.
bool ReadPaths(const json& row, const char* key, std::vector<std::string>& out, const std::string& where,
               std::string& error) {
    auto it = row.find(key);
    if (it == row.end()) return true;
    if (!it->is_array()) {
        error = fmt::format("{}: \"{}\" must be a list of template paths", where, key);
        return false;
    }
    out.clear();
    for (const json& p : *it) {
        if (!p.is_string() || p.get<std::string>().empty()) {
            error = fmt::format("{}: \"{}\" holds {}, not a template path", where, key, p.dump());
            return false;
        }
        out.push_back(p.get<std::string>());
    }
    return true;
}

// Like ReadPaths, keeps the caller's value when the key is absent. With allowEmpty false, an empty
// string is an error rather than a way to ask for the fallback.
bool ReadString(const json& row, const char* key, std::string& out, const std::string& where, std::string& error,
                bool allowEmpty) {
    auto it = row.find(key);
    if (it == row.end()) return true;
    if (!it->is_string() || (!allowEmpty && it->get<std::string>().empty())) {
        error = fmt::format("{}: \"{}\" must be a {}string", where, key, allowEmpty ? "" : "non-empty ");
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

bool VehicleTypes::Parse(const std::string& text, Table& out, std::string& error) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!root.is_object()) {
        error = "the top level must be an object with one row per vehicle type (Bus, Boat, Train)";
        return false;
    }
    Table t;
    for (auto& [name, row] : root.items()) {
        int idx = -1;
        for (int i = 0; i < kVehicleTypeCount; ++i)
            if (name == ToString(static_cast<VehicleType>(i))) idx = i;
        if (idx < 0) {
            error = fmt::format("\"{}\" is not a vehicle type (Bus, Boat, Train)", name);
            return false;
        }
        const std::string where = "vehicle type " + name;
        if (!row.is_object()) {
            error = where + ": the row must be an object";
            return false;
        }
        static const char* kKnown[] = {"drawable", "templates", "secondRoadTemplates", "bonusTemplates", "head",
                                       "routeSurface", "secondRoadSurface", "roadFloor", "crushRisk"};
        // Without this check a misspelt optional key would silently leave its default in force.
        for (auto& [key, value] : row.items()) {
            bool known = false;
            for (const char* k : kKnown) known = known || key == k;
            if (!known) {
                error = fmt::format("{}: unknown field \"{}\"", where, key);
                return false;
            }
        }
        VehicleTypeInfo info;
        // row.value throws when the stored kind does not convert to its default's, so both flags
        // are checked first.
        for (const char* key : {"drawable", "roadFloor"})
            if (row.contains(key) && !row[key].is_boolean()) {
                error = fmt::format("{}: \"{}\" must be true or false", where, key);
                return false;
            }
        info.drawable = row.value("drawable", false);
        info.roadFloor = row.value("roadFloor", true);
        if (row.contains("crushRisk")) {
            const auto& v = row["crushRisk"];
            // The kind test comes first because get<double> throws on a string or list. The upper
            // bound is inclusive: 10 passes, 0 does not.
            if (!v.is_number() || !(v.get<double>() > 0.0) || !(v.get<double>() <= 10.0)) {
                error = where + ": \"crushRisk\" must be a number above 0 and at most 10";
                return false;
            }
            info.crushRisk = v.get<float>();
        }
        if (!ReadPaths(row, "templates", info.templates, where, error)) return false;
        // The second road and the bonus levels use the same catalogue unless told otherwise.
        info.secondRoadTemplates = info.templates;
        // A row with templates A and B and no bonusTemplates gets A and B for bonus levels; with
        // an empty bonusTemplates list it gets none.
        info.bonusTemplates = info.templates;
        if (!ReadPaths(row, "secondRoadTemplates", info.secondRoadTemplates, where, error)) return false;
        if (!ReadPaths(row, "bonusTemplates", info.bonusTemplates, where, error)) return false;
        if (!ReadString(row, "head", info.head, where, error, true)) return false;
        if (!ReadString(row, "routeSurface", info.routeSurface, where, error, false)) return false;
        // Copied only after routeSurface has been read, so a row giving just "River" there uses it
        // for the second road as well.
        info.secondRoadSurface = info.routeSurface;
        if (!ReadString(row, "secondRoadSurface", info.secondRoadSurface, where, error, false)) return false;
        t[static_cast<size_t>(idx)] = std::move(info);
    }
    // The loop above sees only rows that are present, so missing types are looked for separately.
    for (int i = 0; i < kVehicleTypeCount; ++i)
        if (!root.contains(ToString(static_cast<VehicleType>(i)))) {
            error = fmt::format("vehicle type {} has no row", ToString(static_cast<VehicleType>(i)));
            return false;
        }
    out = std::move(t);
    return true;
}

bool VehicleTypes::Load(const std::string& path, Table& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (!Parse(ss.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

const VehicleTypes::Table& VehicleTypes::Current() { return CurrentTable(); }

void VehicleTypes::SetCurrent(const Table& t) { CurrentTable() = t; }

// A type flagged drawable but without templates is left out, so each type returned has at least
// one main template. The order is that of the enum values, and the list can be empty.
std::vector<VehicleType> VehicleTypes::Drawable() {
    std::vector<VehicleType> out;
    for (int i = 0; i < kVehicleTypeCount; ++i)
        if (Current()[static_cast<size_t>(i)].drawable && !Current()[static_cast<size_t>(i)].templates.empty())
            out.push_back(static_cast<VehicleType>(i));
    return out;
}

// These rows bypass Parse and its fallbacks, so each template list is set here explicitly. Fields
// left unassigned, such as the bus's surfaces and crushRisk, keep VehicleTypeInfo's initial
// values.
VehicleTypes::Table VehicleTypes::Defaults() {
    Table t;
    VehicleTypeInfo& bus = t[static_cast<size_t>(VehicleType::Bus)];
    bus.drawable = true;
    bus.templates = {"Vehicles/BusMini", "Vehicles/BusCity", "Vehicles/BusLong", "Vehicles/BusDouble", "Vehicles/BusCoach"};
    bus.secondRoadTemplates = bus.bonusTemplates = bus.templates;
    VehicleTypeInfo& boat = t[static_cast<size_t>(VehicleType::Boat)];
    boat.drawable = true;
    boat.templates = {"Vehicles/BoatSmall", "Vehicles/BoatFerry", "Vehicles/BoatLarge", "Vehicles/BoatCruise"};
    boat.bonusTemplates = boat.templates;
    boat.secondRoadTemplates = {"Vehicles/SecondRoad/BoatSmall", "Vehicles/SecondRoad/BoatFerry",
                                "Vehicles/SecondRoad/BoatLarge", "Vehicles/SecondRoad/BoatCruise"};
    boat.routeSurface = boat.secondRoadSurface = "River";
    boat.roadFloor = false;
    boat.crushRisk = 1.2f;
    VehicleTypeInfo& train = t[static_cast<size_t>(VehicleType::Train)];
    train.drawable = true;
    train.templates = {"Vehicles/TrainShort", "Vehicles/TrainLong", "Vehicles/TrainLongWide"};
    train.bonusTemplates = train.templates;
    train.secondRoadTemplates = {"Vehicles/SecondRoad/TrainShort", "Vehicles/SecondRoad/TrainLong",
                                 "Vehicles/SecondRoad/TrainLongWide"};
    train.head = "Vehicles/TrainHead";
    train.routeSurface = train.secondRoadSurface = "TrainRail";
    train.crushRisk = 2.1f;
    return t;
}
