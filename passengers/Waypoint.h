#pragma once
// Waypoint: a marker with a trigger volume placed in and around alighting vehicles. A passenger
// in the volume walks on to `nextPoint`; the exit point ends the chain and sends it to the stop.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace passengers {

class Waypoint : public engine::Component {
    RS_COMPONENT(Waypoint)
public:
    engine::Ref<engine::Transform> nextPoint;
    bool isExitPoint = false;
    // Position in the chain: a passenger only takes waypoints above the last index it took.
    int chainIdx = -1;

    void Start() override;  // makes its own collider a trigger
};

}  // namespace passengers
