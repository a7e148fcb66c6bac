#include "game/SettingsManager.h"

#include "engine/save/Prefs.h"

namespace {
bool SavedHaptic() { return engine::Prefs::GetInt("HapticActive", 1) == 1; }
}  // namespace

// Read when created as well as when first enabled, so that the flag is right for anything that
// vibrates in its own start-up.
void SettingsManager::Awake() { _isHapticOn = SavedHaptic(); }
void SettingsManager::Start() { _isHapticOn = SavedHaptic(); }

bool SettingsManager::HapticOn() {
    SettingsManager* m = Instance();
    return m ? m->IsHapticOn() : SavedHaptic();
}
