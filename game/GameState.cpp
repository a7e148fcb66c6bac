/*
 * Turns the game's enumerations into their text names and reads a level type back by comparing
 * against those same names, so each spelling is kept in one place.
 */
#include "game/GameState.h"

const char* ToString(GameState s) {
    switch (s) {
        case GameState::Starting: return "Starting";
        case GameState::Playing: return "Playing";
        case GameState::Paused: return "Paused";
        case GameState::LevelCompleted: return "LevelCompleted";
        case GameState::GameOver: return "GameOver";
        case GameState::Settings: return "Settings";
        case GameState::Shifting: return "Shifting";
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return "?";
}

const char* ToString(LevelType t) {
    switch (t) {
        case LevelType::Simple: return "Simple";
        case LevelType::Bridge: return "Bridge";
        case LevelType::DoubleRoad: return "DoubleRoad";
        case LevelType::Crossroad: return "Crossroad";
        case LevelType::Bonus: return "Bonus";
    }
    return "?";
}

const char* ToString(VehicleType t) {
    switch (t) {
        case VehicleType::Bus: return "Bus";
        case VehicleType::Boat: return "Boat";
        case VehicleType::Train: return "Train";
    }
    return "?";
}

// Relies on the values running from 0 to kLevelTypeCount - 1 without gaps. "Bridge" matches at i =
// 1; "bridge" matches nothing, as case counts, and `out` then keeps its old value.
bool ParseLevelType(const std::string& name, LevelType& out) {
    for (int i = 0; i < kLevelTypeCount; ++i) {
        auto t = static_cast<LevelType>(i);
        if (name == ToString(t)) {
            out = t;
            return true;
        }
    }
    return false;
}
