#pragma once
// VehicleTypes: what each vehicle type needs, in one table (assets/vehicletypes.json):
//
//   { "Train": { "drawable": true,
//                "templates": ["Vehicles/TrainShort", ...],        VehicleData.index -> template
//                "secondRoadTemplates": [...],  "bonusTemplates": [...],
//                "head": "Vehicles/TrainHead",     non-empty: its vehicles are carriages coupled
//                                                  behind this head (the train behaviour)
//                "routeSurface": "TrainRail",      surface variant shown along the route
//                "secondRoadSurface": "TrainRail", and on the second road
//                "roadFloor": true,                false: the road's floor collider is off (boats)
//                "crushRisk": 2.1 },               how much likelier a late release bursts one of
//                                                  its vehicles than a bus at the same squeeze
//     "Bus": {...}, "Boat": {...} }
//
// Every VehicleType has a row. `drawable` types are the ones a group may get once the authored
// order has run out. Start-up refuses a table in which a type that can come up (drawable, or in
// the authored order) has no template, or names a template or head that is not registered, so a
// group can never be given a type it cannot spawn.
#include <array>
#include <string>
#include <vector>

#include "game/GameState.h"

struct VehicleTypeInfo {
    bool drawable = false;
    std::vector<std::string> templates;
    std::vector<std::string> secondRoadTemplates;  // the second vehicle of a DoubleRoad level
    std::vector<std::string> bonusTemplates;
    std::string head;
    std::string routeSurface = "Road";
    std::string secondRoadSurface = "Road";
    bool roadFloor = true;
    // Bigger, many-door vehicles surge more at the door: a release a moment late bursts them
    // this many times as often as a bus at the same squeeze, so the squeeze eases to match.
    float crushRisk = 1.f;
};

class VehicleTypes {
public:
    using Table = std::array<VehicleTypeInfo, kVehicleTypeCount>;

    // Parses `text`; false with `error` naming the row and field.
    static bool Parse(const std::string& text, Table& out, std::string& error);
    static bool Load(const std::string& path, Table& out, std::string& error);
    // Whether the table can be played with `order` (the authored vehicle-type order) and these
    // registered template paths: false with `error` naming the first type that cannot be spawned.
    template <class IsRegistered>
    static bool Check(const Table& t, const std::vector<VehicleType>& order, IsRegistered&& registered,
                      std::string& error);

    // The table in use (set at start-up; built-in defaults until then, as in tests).
    static const Table& Current();
    static void SetCurrent(const Table& t);
    static const VehicleTypeInfo& Of(VehicleType t) { return Current()[static_cast<size_t>(t)]; }
    // Vehicles of this type are carriages behind a head (trains).
    static bool IsCoupled(VehicleType t) { return !Of(t).head.empty(); }
    // The types a group may be drawn, in enum order.
    static std::vector<VehicleType> Drawable();
    // Whether a type can be given to a group: it has templates.
    static bool Playable(VehicleType t) { return !Of(t).templates.empty(); }
    // The built-in table (the shipped content's paths).
    static Table Defaults();
};

template <class IsRegistered>
bool VehicleTypes::Check(const Table& t, const std::vector<VehicleType>& order, IsRegistered&& registered,
                         std::string& error) {
    bool anyDrawable = false;
    for (int i = 0; i < kVehicleTypeCount; ++i) {
        const VehicleTypeInfo& row = t[static_cast<size_t>(i)];
        const char* name = ToString(static_cast<VehicleType>(i));
        bool inOrder = false;
        for (VehicleType v : order) inOrder = inOrder || static_cast<int>(v) == i;
        anyDrawable = anyDrawable || row.drawable;
        if ((row.drawable || inOrder) && row.templates.empty()) {
            error = std::string("vehicle type ") + name +
                    (row.drawable ? " may be drawn" : " is in the vehicle-type order") +
                    " but has no templates; give it templates or set \"drawable\": false and leave it out of the order";
            return false;
        }
        for (const auto* list : {&row.templates, &row.secondRoadTemplates, &row.bonusTemplates})
            for (const std::string& path : *list)
                if (!registered(path)) {
                    error = std::string("vehicle type ") + name + ": no template is registered at \"" + path + "\"";
                    return false;
                }
        if (!row.head.empty() && !registered(row.head)) {
            error = std::string("vehicle type ") + name + ": no head template is registered at \"" + row.head + "\"";
            return false;
        }
    }
    if (!anyDrawable) {
        error = "no vehicle type may be drawn: set \"drawable\": true on at least one type with templates";
        return false;
    }
    return true;
}
