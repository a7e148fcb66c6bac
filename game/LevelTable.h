#pragma once
// LevelTable: the authored level recipes and the vehicle-type order, read from a JSON file
// (assets/levels.json):
//
//   { "vehicleTypeOrder": ["Bus", "Boat"],
//     "levels": [ { "levelType": "Simple", "totalPeoplePct": 0.8,
//                   "vehicleList": [ { "index": 0, "cabinIndex": 0, "initSpawnPeoplePct": 0.0 } ],
//                   "riskScale": 1.0, "carDelay": [3.5, 6.0] },   (both optional)
//                 ... ] }
//
// The recipe count must leave 4 when divided by 5 and be at least 10 (14, 19, 24 ...): the
// column-wise draw of a group's recipes can ask for any index up to 5 x (count div 5) + 3, and a
// multiple-of-5 level drawn twice in one group needs two distinct recipes. A table that breaks a
// rule is refused as a whole, with the file and the reason, so the game never draws a recipe
// that does not exist.
#include <string>
#include <vector>

#include "game/LevelData.h"

struct LevelTable {
    std::vector<LevelData> levels;
    std::vector<VehicleType> vehicleTypeOrder;

    // Parses `text`; on failure returns false with `error` saying what is wrong and where.
    static bool Parse(const std::string& text, LevelTable& out, std::string& error);
    // Reads and parses the file; `error` starts with the path.
    static bool Load(const std::string& path, LevelTable& out, std::string& error);
    // Whether `count` recipes suit the draw.
    static bool CountSuitsDraw(int count) { return count >= 10 && count % 5 == 4; }
};
