/*
 * Picks the surface model for the current vehicle type once, at start; a later change of type
 * shows only if Show is called again.
 */
#include "world/RoadModelChanger.h"

#include "engine/core/GameObject.h"
#include "game/GameController.h"
#include "game/VehicleTypes.h"

std::string RoadModelChanger::VariantName(VehicleType type) { return VehicleTypes::Of(type).secondRoadSurface; }

bool RoadModelChanger::Show(engine::Transform* models, const std::string& name) {
    if (!models) return false;
    engine::Transform* pick = nullptr;
    for (engine::Transform* c : models->children())
        if (c->gameObject()->name == name) {
            pick = c;
            break;
        }
    if (!pick) return false;
    // Comparing pointers rather than names leaves a single child on even when two share the name.
    for (engine::Transform* c : models->children()) c->gameObject()->SetActive(c == pick);
    return true;
}

void RoadModelChanger::Start() { Show(transform()->Find("Models"), VariantName(GameController::vehicleType())); }
