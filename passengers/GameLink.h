#pragma once
// The passengers' view of the rest of the game: the controller's state and level, the pointer
// over the UI, the cohort flag and skin shop overlay, the money multiplier and the owned skins.
// Every call goes straight to the owning component; this file keeps the other subsystems'
// headers out of the passenger code.
#include <memory>
#include <vector>

#include "economy/SkinParameter.h"
#include "game/GameState.h"

namespace vehicles {
class VehicleSpawner;
}

namespace passengers::link {

bool IsPlaying();
LevelType CurrentLevelType();
int CurrentEnvChild();
// Adds `delta` to the passengers still to be carried in the level.
void AddPeopleCount(int delta);
// The passengers still to be carried in the level.
int PeopleCount();
bool IsPointerOverUI();
// The game controller's vehicle spawner, else the scene's one; null when neither exists.
vehicles::VehicleSpawner* BusSpawner();

bool TestingIncrementalSkins();
bool IsIncrementalUiShown();
void HideIncrementalUI();

// Factor on each boarding passenger's worth (1 without a money manager).
float CurrentMultiplierValue();
double GetReward(double baseReward, int level);

using SkinPtr = std::shared_ptr<economy::SkinParameter::Skin>;
// The player's owned skins, in the order they became owned (empty without an inventory).
std::vector<SkinPtr> PlayerSkins();

}  // namespace passengers::link
