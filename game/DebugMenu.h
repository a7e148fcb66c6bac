#pragma once
// DebugMenu: testers' one-tap actions. RelaunchScene and ClearSavedData end the run (the app's
// quit path), as a relaunch on a phone would.
#include "engine/core/Component.h"

class DebugMenu : public engine::Component {
    RS_COMPONENT(DebugMenu)
public:
    void OpenCohortMenu();
    // Forgets the world (it is laid out afresh), the saved layouts and the group's recipes; quits.
    void RelaunchScene();
    void ResetGameplay();
    // Deletes every saved key; quits.
    void ClearSavedData();
    void HideDebugMenu();
    void Win();
};
