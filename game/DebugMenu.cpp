/*
 * Turns testers' taps into calls on the saved data, the game controller and the runtime. The two
 * actions that wipe saved state finish by asking the runtime to quit, while the level actions work
 * on the running scene and do nothing when no controller is found.
 */
#include "game/DebugMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "game/LevelServices.h"
#include "game/TData.h"
#include "sdk/Sundrel.h"

namespace {
void QuitApp() {
    if (engine::Runtime::Exists()) engine::Runtime::Get().RequestQuit();
}
}  // namespace

void DebugMenu::OpenCohortMenu() { Sundrel::ShowCohortDebugMenu(); }

void DebugMenu::RelaunchScene() {
    IVehicleSpawner::isEnvInit = false;
    TData::Set(Data::PfDatas, std::string());
    TData::Set(Data::NaturePfDatas, std::string());
    TData::Set(Data::LastLevel, std::string());
    engine::Log::Info("debug", "relaunch: the world and the group's recipes are laid out afresh at the next start");
    QuitApp();
}

void DebugMenu::ResetGameplay() {
    if (GameController* gc = GameController::Instance()) gc->ResetGameplayDebug();
}

void DebugMenu::ClearSavedData() {
    engine::Prefs::DeleteAll();
    engine::Log::Info("debug", "every saved key deleted; the next start is a first run");
    QuitApp();
}

void DebugMenu::HideDebugMenu() { gameObject()->SetActive(false); }

void DebugMenu::Win() {
    // LevelCompleted returns at once unless the state is Playing, so a win can't be forced from
    // the home panel or a pause.
    if (GameController* gc = GameController::Instance()) gc->LevelCompleted();
}
