/*
 * Moves typed values between callers and engine::Prefs, using the variant index of a key's default
 * in GameController::Datas as the key's type. SetBoxed and GetBoxed both look that default up and
 * compare indexes before touching the store, then std::visit picks the matching Prefs call. The
 * two visits must mirror each other: the form written by one has to be the form the other reads.
 */
#include "game/TData.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "util/TColor.h"
#include "util/TVector2.h"
#include "util/TVector3.h"

using engine::Prefs;

namespace {

// Indexed by DataValue::index(), so the order must match the variant's alternatives, as must
// TypeIndexOf in the header.
constexpr const char* kTypeNames[] = {"bool", "int", "float", "string", "vec2", "vec3", "colour"};

const DataValue* DefaultOf(Data key) {
    const auto& d = GameController::Datas();
    auto it = d.find(key);
    return it == d.end() ? nullptr : &it->second;
}

}  // namespace

// These strings are the names in the save, so changing one leaves values stored under the old name
// unread.
const char* KeyName(Data key) {
    switch (key) {
        case Data::Score: return "Score";
        case Data::Best: return "Best";
        case Data::Level: return "Level";
        case Data::Diamond: return "Diamond";
        case Data::Coin: return "Coin";
        case Data::Name: return "Name";
        case Data::EnvIdx: return "EnvIdx";
        case Data::HideHomePanel: return "HideHomePanel";
        case Data::PfDatas: return "PfDatas";
        case Data::NaturePfDatas: return "NaturePfDatas";
        case Data::LastLevel: return "LastLevel";
        case Data::VehicleTypeOrderIdx: return "VehicleTypeOrderIdx";
        case Data::VehicleTypeIdx: return "VehicleTypeIdx";
    }
    return "?";
}

bool TData::SetBoxed(Data key, const DataValue& value) {
    const DataValue* def = DefaultOf(key);
    if (!def) return false;  // a key without a default writes nothing
    // Compares alternatives, not convertibility: an int offered to a float key is refused rather
    // than widened.
    if (def->index() != value.index()) {
        engine::Log::Error("data", fmt::format("type error: \"{}\" holds {}, not {}; nothing was saved", KeyName(key),
                                               kTypeNames[def->index()], kTypeNames[value.index()]));
        return false;
    }
    const std::string name = KeyName(key);
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The last branch is vec4, the one alternative left, so a type added to DataValue
            // would land there and needs its own branch.
            if constexpr (std::is_same_v<T, bool>) Prefs::SetInt(name, v ? 1 : 0);
            else if constexpr (std::is_same_v<T, int>) Prefs::SetInt(name, v);
            else if constexpr (std::is_same_v<T, float>) Prefs::SetFloat(name, v);
            else if constexpr (std::is_same_v<T, std::string>) Prefs::SetString(name, v);
            else if constexpr (std::is_same_v<T, glm::vec2>) Prefs::SetString(name, TVector2::ToString(v));
            else if constexpr (std::is_same_v<T, glm::vec3>) Prefs::SetString(name, TVector3::ToString(v));
            else Prefs::SetString(name, TColor::ToString(v));
        },
        value);
    return true;
}

DataValue TData::GetBoxed(Data key, size_t wanted) {
    const DataValue* def = DefaultOf(key);
    if (!def) {
        engine::Log::Error("data", fmt::format("type error: \"{}\" has no default", KeyName(key)));
        // An empty DataValue holds bool false, so Get<bool> returns false and Get of another type
        // falls through to T{}.
        return DataValue{};
    }
    if (def->index() != wanted) {
        engine::Log::Error("data", fmt::format("type error: \"{}\" holds {}, read as {}", KeyName(key),
                                               kTypeNames[def->index()], kTypeNames[wanted]));
        return *def;  // the caller's get_if fails and it gets a value-initialised T
    }
    const std::string name = KeyName(key);
    // Visiting the default both selects the type and supplies the fallback. For vectors and
    // colours the default is turned into text first, so a missing key passes through the same
    // parser as a stored one.
    return std::visit(
        [&](const auto& d) -> DataValue {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, bool>) return Prefs::GetInt(name, d ? 1 : 0) == 1;
            else if constexpr (std::is_same_v<T, int>) return Prefs::GetInt(name, d);
            else if constexpr (std::is_same_v<T, float>) return Prefs::GetFloat(name, d);
            else if constexpr (std::is_same_v<T, std::string>) return Prefs::GetString(name, d);
            else if constexpr (std::is_same_v<T, glm::vec2>)
                return TVector2::ToVector2(Prefs::GetString(name, TVector2::ToString(d)));
            else if constexpr (std::is_same_v<T, glm::vec3>)
                return TVector3::ToVector3(Prefs::GetString(name, TVector3::ToString(d)));
            else return TColor::ToColor(Prefs::GetString(name, TColor::ToString(d)));
        },
        *def);
}
