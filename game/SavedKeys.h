#pragma once
// The kind and range of every saved key of the game, told to engine::Prefs so that a bad value
// (wrong kind, out of range, an unreadable text) is set aside under "<key>.unreadable" and its
// default used, without touching the other keys. Called once at start-up, before or after the
// save is opened (what is already loaded is checked at once).
namespace game {

// Upper bounds of saved numbers: far beyond play, low enough that the game's own arithmetic
// (level + 1, money times a multiplier) cannot overflow.
inline constexpr int kMaxSavedLevel = 1'000'000;
inline constexpr double kMaxSavedMoney = 1e30;

void DeclareSavedKeys();

}  // namespace game
