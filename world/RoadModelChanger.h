#pragma once
// RoadModelChanger: on a template that carries a vehicle road (the second road), shows the
// surface that fits the group's vehicle type: under its child "Models", the first child named
// after the type's surface is switched on and every other one off.
#include <string>

#include "engine/core/Component.h"
#include "game/GameState.h"

class RoadModelChanger : public engine::Component {
    RS_COMPONENT(RoadModelChanger)
public:
    // The surface variant for a vehicle type: its second-road surface in the vehicle-type table
    // ("Road", "River" or "TrainRail" in the shipped one).
    static std::string VariantName(VehicleType type);
    // Shows variant `name` under `models`; false (nothing changed) when no child has that name.
    static bool Show(engine::Transform* models, const std::string& name);

    void Start() override;
};
