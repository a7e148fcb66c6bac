#pragma once
// SettingsManager: whether vibration feedback is on (saved as "HapticActive", default 1).
// Every vibration of the game tests HapticOn() first.
#include "game/SingletonMB.h"

class SettingsManager : public SingletonMB<SettingsManager> {
    RS_COMPONENT(SettingsManager)
public:
    bool IsHapticOn() const { return _isHapticOn; }
    // In memory only; the settings screen writes "HapticActive" itself.
    void SetHaptic(bool on) { _isHapticOn = on; }
    // The live manager's flag, else the saved setting.
    static bool HapticOn();

    void Awake() override;
    void Start() override;

private:
    bool _isHapticOn = true;
};
