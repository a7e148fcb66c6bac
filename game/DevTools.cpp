/*
 * Opens and closes the tester menu on F1 or a run of corner taps, and draws live figures while it
 * is open. Awake registers the drawing callback with the developer overlay, Update counts the
 * taps, and both ways in meet in Toggle, which flips the menu object's active flag. menuShown
 * reads that same flag, so the figures follow the menu however it was closed.
 */
#include "game/DevTools.h"

#include <imgui.h>

#include "engine/core/Time.h"
#include "engine/devgui/DevGui.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "game/GameController.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

void DevTools::Awake() {
    engine::Ref<DevTools> self = this;
    window_ = engine::DevGui::Get().AddWindow(this, [self] {
        if (DevTools* d = self.get(); d && d->menuShown()) d->DrawFigures();
    });
}

bool DevTools::menuShown() const {
    const engine::GameObject* m = menu.get();
    return m && m->activeSelf();
}

void DevTools::Toggle() {
    if (engine::GameObject* m = menu.get()) m->SetActive(!m->activeSelf());
}

void DevTools::Update() {
    if (!enabled) return;
    if (engine::Input::GetKeyDown(engine::Key::F1)) Toggle();
    if (engine::Input::GetMouseButtonDown()) {
        const glm::vec2 p = engine::Input::mousePosition();
        // Mouse y grows upwards here, so the top is the high end: on a 1000 by 2000 screen the
        // corner is x under 120 and y over 1760.
        const bool corner = p.x < kCornerShare * engine::Screen::width() &&
                            p.y > (1.f - kCornerShare) * engine::Screen::height();
        const float now = engine::Time::unscaledTime();
        // A tap elsewhere, or one more than 1.5 s after the first, drops the count; a late corner
        // tap then becomes the first of a new run.
        if (!corner || (taps_ > 0 && now - firstTap_ > kTapWindow)) taps_ = 0;
        if (corner) {
            if (taps_ == 0) firstTap_ = now;
            if (++taps_ >= kTapsToOpen) {
                taps_ = 0;
                Toggle();
            }
        }
    }
}

void DevTools::DrawFigures() {
    const ImGuiIO& io = ImGui::GetIO();
    // Along the bottom edge, clear of the menu's card.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y - 4.f), ImGuiCond_Always, ImVec2(0.5f, 1.f));
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("Figures", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
    const float dt = engine::Time::unscaledDeltaTime();
    // A frame with no elapsed time shows 0 fps instead of dividing by zero.
    ImGui::Text("frame %.2f ms (%.0f fps)", dt * 1000.f, dt > 0.f ? 1.f / dt : 0.f);
    if (const engine::Renderer* r = engine::Renderer::Current()) {
        const auto& s = r->stats();
        ImGui::Text("draw calls %d (mesh %d, ui %d)", s.drawCalls, s.meshDrawCalls, s.uiDrawCalls);
    }
    if (const engine::PhysicsWorld* w = engine::PhysicsWorld::Find()) ImGui::Text("bodies %d", w->bodyCount());
    ImGui::Text("state %s, level %d", ToString(GameController::State()), GameController::Level);
    if (const vehicles::VehicleSpawner* vs = vehicles::VehicleSpawner::Instance())
        if (const vehicles::VehicleMovement* bus = vs->currentBus.get())
            ImGui::Text("vehicle %d / %d, waiting %d", bus->passengerCount, bus->capacity, GameController::PeopleCount);
    ImGui::End();
}
