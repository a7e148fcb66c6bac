#pragma once
// The authored level recipes (assets/levels.json, read by LevelTable).
#include <vector>

#include "game/GameState.h"

struct VehicleData {
    int index = 0;                   // which vehicle template
    int cabinIndex = 0;              // which cabin variant
    float initSpawnPeoplePct = 0.f;  // share of the capacity already aboard, handed to the vehicle
};

struct LevelData {
    LevelType levelType = LevelType::Simple;
    float totalPeoplePct = 1.f;  // share of the vehicles' total capacity spawned as passengers
    std::vector<VehicleData> vehicleList;
    // The risk the level carries for a quick player, as a multiple of its group's (the squeeze at
    // the doors is set from it), where the recipe is played as the level it is authored for (not
    // where a later group draws it). Optional in the table, 1 when absent.
    float riskScale = 1.f;
    // Crossroad: seconds between crossing cars, where the recipe is played as the level it is
    // authored for (0, 0: the traffic's own). Optional in the table as "carDelay": [min, max].
    float carDelayMin = 0.f, carDelayMax = 0.f;
};
