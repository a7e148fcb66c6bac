/*
 * Reads the authored level recipes from JSON text and checks them strictly before handing them
 * over. Load reads the file and passes its text to Parse, which checks the vehicle order, then the
 * number of recipes, then each recipe with its vehicles, and stops at the first problem. The
 * result is built in a local table and moved to the caller at the very end, so a failed read
 * leaves the caller's table untouched. Error texts gain their location on the way out, from the
 * entry up to the file path.
 */
#include "game/LevelTable.h"

#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using nlohmann::json;

// Both bounds are allowed values. `out` is written before the range check, so it may hold a
// rejected number after a false return; callers must use it only on true.
bool ReadNumber(const json& obj, const char* key, double lo, double hi, double& out, std::string& error,
                const std::string& where, bool integer) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        error = fmt::format("{}: \"{}\" is missing", where, key);
        return false;
    }
    // With `integer` set the JSON form counts, not the value: 3 is accepted and 3.0 is refused.
    if (integer ? !it->is_number_integer() : !it->is_number()) {
        error = fmt::format("{}: \"{}\" must be {}", where, key, integer ? "an integer" : "a number");
        return false;
    }
    out = it->get<double>();
    if (out < lo || out > hi) {
        error = fmt::format("{}: \"{}\" = {} is outside [{}, {}]", where, key, out, lo, hi);
        return false;
    }
    return true;
}

bool ParseVehicleType(const std::string& s, VehicleType& out) {
    for (int i = 0; i < kVehicleTypeCount; ++i)
        if (s == ToString(static_cast<VehicleType>(i))) {
            out = static_cast<VehicleType>(i);
            return true;
        }
    return false;
}

}  // namespace

bool LevelTable::Parse(const std::string& text, LevelTable& out, std::string& error) {
    // The false argument makes the parser return a discarded value instead of throwing.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        try {
            // Parsed a second time with exceptions on, only to obtain the parser's message with
            // the position of the error.
            json again = json::parse(text);
        } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
            error = fmt::format("not valid JSON ({})", e.what());
            return false;
        }
        error = "not valid JSON";
        return false;
    }
    if (!root.is_object()) {
        error = "the top level must be an object with \"levels\" and \"vehicleTypeOrder\"";
        return false;
    }
    LevelTable t;
    auto order = root.find("vehicleTypeOrder");
    if (order == root.end() || !order->is_array()) {
        error = "\"vehicleTypeOrder\" must be a list of vehicle type names (Bus, Boat, Train)";
        return false;
    }
    for (size_t i = 0; i < order->size(); ++i) {
        VehicleType vt;
        // The string test has to come first, since get<std::string> throws on another JSON type.
        // `vt` has no initial value and is used only once ParseVehicleType has set it.
        if (!(*order)[i].is_string() || !ParseVehicleType((*order)[i].get<std::string>(), vt)) {
            error = fmt::format("vehicleTypeOrder[{}]: {} is not Bus, Boat or Train", i, (*order)[i].dump());
            return false;
        }
        t.vehicleTypeOrder.push_back(vt);
    }
    auto levels = root.find("levels");
    if (levels == root.end() || !levels->is_array()) {
        error = "\"levels\" must be a list of level recipes";
        return false;
    }
    const int count = static_cast<int>(levels->size());
    // Checked before any recipe is read, so a wrong count is reported ahead of mistakes inside the
    // recipes. By the rule in the message 14 fits (5 * 2 + 4), while 9 also leaves 4 but is below
    // 10.
    if (!CountSuitsDraw(count)) {
        error = fmt::format("{} level recipes; the count must leave 4 when divided by 5 and be at least 10 "
                            "(14, 19, 24 ...), or the recipe draw asks for recipes that do not exist",
                            count);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const json& l = (*levels)[static_cast<size_t>(i)];
        const std::string where = fmt::format("levels[{}]", i);
        if (!l.is_object()) {
            error = where + ": must be an object";
            return false;
        }
        LevelData d;
        auto lt = l.find("levelType");
        if (lt == l.end() || !lt->is_string() || !ParseLevelType(lt->get<std::string>(), d.levelType)) {
            error = fmt::format("{}: \"levelType\" must be Simple, Bridge, DoubleRoad, Crossroad or Bonus", where);
            return false;
        }
        double v = 0;
        if (!ReadNumber(l, "totalPeoplePct", 0.0, 1.0, v, error, where, false)) return false;
        d.totalPeoplePct = static_cast<float>(v);
        // Optional keys are read only when present; otherwise LevelData's defaults stay, here 1. A
        // key that is present but invalid still fails the whole table.
        if (l.contains("riskScale")) {
            if (!ReadNumber(l, "riskScale", 0.1, 5.0, v, error, where, false)) return false;
            d.riskScale = static_cast<float>(v);
        }
        if (auto cd = l.find("carDelay"); cd != l.end()) {
            // The order matters: the list and its size are checked before indexing, and both
            // entries are known to be numbers before get<double>. [2, 5] and [3, 3] pass, [5, 2]
            // fails because min exceeds max.
            if (!cd->is_array() || cd->size() != 2 || !(*cd)[0].is_number() || !(*cd)[1].is_number() ||
                (*cd)[0].get<double>() < 0.5 || (*cd)[0].get<double>() > (*cd)[1].get<double>() ||
                (*cd)[1].get<double>() > 30.0) {
                error = where + ": \"carDelay\" must be [min, max] seconds with 0.5 <= min <= max <= 30";
                return false;
            }
            d.carDelayMin = (*cd)[0].get<float>();
            d.carDelayMax = (*cd)[1].get<float>();
        }
        auto vl = l.find("vehicleList");
        if (vl == l.end() || !vl->is_array() || vl->empty()) {
            error = where + ": \"vehicleList\" must be a non-empty list";
            return false;
        }
        for (size_t j = 0; j < vl->size(); ++j) {
            const json& vj = (*vl)[j];
            // Extends the recipe's location, so a fault reads like: levels[3].vehicleList[0]:
            // "index" is missing.
            const std::string w = fmt::format("{}.vehicleList[{}]", where, j);
            if (!vj.is_object()) {
                error = w + ": must be an object";
                return false;
            }
            VehicleData vd;
            if (!ReadNumber(vj, "index", 0, 1000, v, error, w, true)) return false;
            // The cast is exact, as ReadNumber has already limited the value to a whole number
            // from 0 to 1000.
            vd.index = static_cast<int>(v);
            if (!ReadNumber(vj, "cabinIndex", 0, 1000, v, error, w, true)) return false;
            vd.cabinIndex = static_cast<int>(v);
            if (!ReadNumber(vj, "initSpawnPeoplePct", 0.0, 1.0, v, error, w, false)) return false;
            vd.initSpawnPeoplePct = static_cast<float>(v);
            d.vehicleList.push_back(vd);
        }
        t.levels.push_back(std::move(d));
    }
    out = std::move(t);
    return true;
}

bool LevelTable::Load(const std::string& path, LevelTable& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be read (missing or not readable)", path);
        return false;
    }
    std::stringstream ss;
    // An empty file gives empty text, which Parse rejects as invalid JSON.
    ss << in.rdbuf();
    std::string why;
    if (!Parse(ss.str(), out, why)) {
        error = fmt::format("{}: {}", path, why);
        return false;
    }
    return true;
}
