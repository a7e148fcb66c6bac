// Sandbox scenes that open the main scene straight at one of its screens, for looking at the
// layout (rushstop --scene ScreensHud|ScreensWin|ScreensLose --screenshot FILE). Each drives the
// game controller through its real operations: start of play, then a win or a loss.
#include <string>

#include "content/Content.h"
#include "content/ui/CanvasContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/GameController.h"
#include "ui/CanvasController.h"

namespace content {

namespace {

enum class SandboxScreen { Hud, Win, Lose };

class ScreenSandboxDriver : public engine::Component {
    RS_COMPONENT(ScreenSandboxDriver)
public:
    SandboxScreen screen = SandboxScreen::Hud;

    void Awake() override { engine::DontDestroyOnLoad(gameObject()); }

    void Update() override {
        // The main scene comes back through "Preload" when opened on its own; act on the one
        // that is running once it has settled.
        GameController* gc = GameController::Instance();
        if (!gc || done_) return;
        if (!GameController::IsStarting() && !GameController::IsPlaying()) return;
        if (++frames_ < 10) return;
        done_ = true;
        if (GameController::IsStarting()) gc->StartGame();
        // Without vehicles in the scene the slot row would be empty: show four, one in service.
        if (auto* cc = dynamic_cast<ui::CanvasController*>(gc->canvas()); cc && gc->lvlBarFillCount == 0) {
            cc->RebuildLevelBar(4);
            cc->FillLevelBar(1);
            cc->ShowHud();
        }
        if (screen == SandboxScreen::Win) {
            gc->LevelMoney = 1250;
            gc->LevelCompleted();
        } else if (screen == SandboxScreen::Lose) {
            gc->GameOver();
        }
    }

private:
    int frames_ = 0;
    bool done_ = false;
};

void BuildSandbox(engine::Scene& scene, SandboxScreen screen) {
    BuildMain(scene);
    engine::GameObject* go = engine::GameObject::Create("ScreenSandbox");
    go->AddComponent<ScreenSandboxDriver>()->screen = screen;
}

}  // namespace

void RegisterScreenSandboxes() {
    engine::SceneManager::Register("ScreensHud", [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::Hud); });
    engine::SceneManager::Register("ScreensWin", [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::Win); });
    engine::SceneManager::Register("ScreensLose", [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::Lose); });
}

}  // namespace content
