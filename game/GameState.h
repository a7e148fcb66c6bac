#pragma once
// The game's shared enumerations. The numbers are part of the saved data and the analytics.
#include <string>

enum class GameState { Starting = 0, Playing = 1, Paused = 2, LevelCompleted = 3, GameOver = 4, Settings = 5, Shifting = 6 };

enum class LevelType { Simple = 0, Bridge = 1, DoubleRoad = 2, Crossroad = 3, Bonus = 4 };
constexpr int kLevelTypeCount = 5;

// One vehicle type per group of levels.
enum class VehicleType { Bus = 0, Boat = 1, Train = 2 };
constexpr int kVehicleTypeCount = 3;

// In: passengers board at the stop. Out: the vehicle arrives full and passengers alight
// (Crossroad levels).
enum class BusType { In = 0, Out = 1 };

enum class TrainType { None = 0, Long = 1, Short = 2 };

// Names as the authored tables and the analytics write them ("Simple", "Bus" ...).
const char* ToString(GameState s);
const char* ToString(LevelType t);
const char* ToString(VehicleType t);
// Parses a name written by ToString; false when it names no value.
bool ParseLevelType(const std::string& name, LevelType& out);
