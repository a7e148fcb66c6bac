/*
 * Answers the passengers' questions about the game in two ways. State, level and head count are
 * read straight from GameController, so a change shows at once, while answers that need a
 * component lookup come from a snapshot that Now refreshes on its first call in a frame.
 * HideIncrementalUI keeps a frame guard of its own, so many passengers reacting to one press hide
 * the shop once.
 */
#include "passengers/GameLink.h"

#include "economy/IncrementalCanvasManager.h"
#include "economy/InventoryManager.h"
#include "economy/MoneyManager.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "vehicles/VehicleSpawner.h"

namespace passengers::link {

namespace {
// Every passenger asks the same questions each frame; the singletons behind them are found by a
// scene scan while absent (tests, tools), so the answers are taken once per frame and shared.
struct FrameAnswers {
    // Forms the cache key together with frame, since another runtime could reach the same frame
    // number. It is only compared, not dereferenced.
    const engine::Runtime* runtime = nullptr;
    int frame = -1;
    bool testingIncrementalSkins = false;
    bool shopShown = false;
    float multiplier = 1.f;
    engine::Ref<vehicles::VehicleSpawner> spawner;
    engine::Ref<GameController> controller;
};

const FrameAnswers& Now() {
    static FrameAnswers a;
    const engine::Runtime* rt = engine::Runtime::Exists() ? &engine::Runtime::Get() : nullptr;
    if (a.runtime == rt && a.frame == engine::Time::frameCount()) return a;
    a.runtime = rt;
    a.frame = engine::Time::frameCount();
    a.testingIncrementalSkins = ABTestManager::Current().TestingIncrementalSkins;
    auto* shop = economy::IncrementalCanvasManager::Instance();
    a.shopShown = shop && shop->IsIncrementalUiShown();
    auto* money = economy::MoneyManager::Instance();
    a.multiplier = money ? money->m_CurrentMultiplierValue : 1.f;
    a.spawner = nullptr;
    a.controller = GameController::Instance();
    // The cast gives null when the controller's spawner is of another type, and the lookup below
    // then takes over.
    if (GameController* gc = a.controller.get()) a.spawner = dynamic_cast<vehicles::VehicleSpawner*>(gc->busSpawner());
    if (!a.spawner) a.spawner = vehicles::VehicleSpawner::Instance();
    return a;
}
}  // namespace

bool IsPlaying() { return GameController::IsPlaying(); }
LevelType CurrentLevelType() { return GameController::currentLevelType; }
int CurrentEnvChild() { return GameController::CurrentEnvChild; }
void AddPeopleCount(int delta) { GameController::PeopleCount += delta; }
int PeopleCount() { return GameController::PeopleCount; }

bool IsPointerOverUI() {
    if (GameController* gc = Now().controller.get()) return gc->IsPointerOverUI();
    // Without a controller the hook decides; an unset hook counts as not over the UI.
    return UIHitTest::isPointerOverUIObject && UIHitTest::isPointerOverUIObject();
}

vehicles::VehicleSpawner* BusSpawner() { return Now().spawner.get(); }

bool TestingIncrementalSkins() { return Now().testingIncrementalSkins; }
// Stays true for the rest of the frame even after HideIncrementalUI has run. Passengers updated
// later in that frame therefore still treat the press as the one that closes the shop, and do not
// start walking.
bool IsIncrementalUiShown() { return Now().shopShown; }

// Every waiting passenger sees the same first press: the shop is hidden once that frame.
void HideIncrementalUI() {
    static const engine::Runtime* runtime = nullptr;
    static int frame = -1;
    const engine::Runtime* rt = engine::Runtime::Exists() ? &engine::Runtime::Get() : nullptr;
    if (rt == runtime && frame == engine::Time::frameCount()) return;
    // The frame is marked before the search, so a scene with no shop is also searched just once
    // per frame.
    runtime = rt;
    frame = engine::Time::frameCount();
    if (auto* shop = engine::FindObjectOfType<IIncrementalCanvas>()) shop->HideIncrementalUI();
}

float CurrentMultiplierValue() { return Now().multiplier; }

double GetReward(double baseReward, int level) { return economy::MoneyManager::GetReward(baseReward, level); }

std::vector<SkinPtr> PlayerSkins() {
    auto* inv = economy::InventoryManager::instance.get();
    return inv ? inv->GetPlayerSkinList() : std::vector<SkinPtr>{};
}

}  // namespace passengers::link
