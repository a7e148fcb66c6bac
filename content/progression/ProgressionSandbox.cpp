// Sandbox scenes of the progression screens over the main scene (rushstop --scene NAME):
//   "Sandbox/SkinShop": the skin shop strip up between levels, with a few skins owned and levelled.
//   "Sandbox/StarChest": a full chest drawn from the inventory and opened (with --rewarded on;
//   without videos the window waits with OPEN greyed).
#include "content/Content.h"
#include "content/progression/ProgressionContent.h"

#include "economy/IncrementalCanvasManager.h"
#include "economy/InventoryManager.h"
#include "economy/MoneyManager.h"
#include "economy/StarChestManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "ui/CanvasController.h"
#include "sdk/Sundrel.h"
#include "ui/StarChestWindow.h"

namespace content {
namespace {

// Runs the scenario once the game's own main scene (the controller reloads it through "Preload")
// has its shop strip and has settled for 0.5 s; kept across those loads.
class ProgressionSandboxDriver : public engine::Component {
    RS_COMPONENT(ProgressionSandboxDriver)
public:
    bool chest = false;

    void Awake() override { engine::DontDestroyOnLoad(gameObject()); }
    void Update() override {
        if (done_) return;
        auto* shopNow = economy::IncrementalCanvasManager::Instance();
        if (!shopNow || shopNow->slots.empty()) {
            readySince_ = -1.f;
            return;
        }
        if (readySince_ < 0.f) readySince_ = engine::Time::time();
        if (engine::Time::time() - readySince_ < 0.5f) return;
        done_ = true;
        // Between levels the name card is gone; the tap hint stays.
        if (auto* cc = engine::FindObjectOfType<ui::CanvasController>())
            if (engine::GameObject* name = cc->panelName.get()) name->SetActive(false);
        economy::InventoryManager* inv = economy::InventoryManager::instance.get();
        if (!inv) {
            engine::Log::Warning("sandbox", "no skin inventory in the scene");
            return;
        }
        if (!chest) {
            // A player a few levels in: two more skins owned, some levels bought, money to spend.
            for (const char* id : {"student", "builder"}) inv->UnlockSkin(id);
            for (int i = 0; i < 5; ++i) inv->UpdgradeSkin("commuter");
            for (int i = 0; i < 2; ++i) inv->UpdgradeSkin("student");
            if (auto* money = economy::MoneyManager::Instance()) money->AddMoney(420);
            if (auto* shop = economy::IncrementalCanvasManager::Instance()) shop->ShowIncrementalUI();
            return;
        }
        inv->UnlockSkin("student");
        for (int i = 0; i < 7; ++i) inv->UpdgradeSkin("commuter");
        if (auto* stars = economy::StarChestManager::Instance()) {
            stars->m_StarCardsData = {4, 1, 4};
            stars->OnStarFillComplete();
        }
        // Without videos the window stays up with its grey OPEN and the decline.
        if (auto* window = ui::StarChestWindow::Instance(); window && Sundrel::IsRewardedVideoAvailable()) window->OnClaimClick();
    }

private:
    bool done_ = false;
    float readySince_ = -1.f;
};

void BuildSandbox(engine::Scene& scene, bool chest) {
    BuildMain(scene);
    engine::GameObject::Create("ProgressionSandbox")->AddComponent<ProgressionSandboxDriver>()->chest = chest;
}

}  // namespace

void RegisterProgressionSandboxes() {
    engine::SceneManager::Register("Sandbox/SkinShop", [](engine::Scene& s) { BuildSandbox(s, false); });
    engine::SceneManager::Register("Sandbox/StarChest", [](engine::Scene& s) { BuildSandbox(s, true); });
}

}  // namespace content
