/*
 * Turns keyboard and focus events into the clicks and pointer events the rest of the game already
 * handles. Each frame Update deals with focus loss first, then Escape through Back, then Space
 * through Hold, which queues a press and later a release at one remembered spot. The spaceHolding_
 * flag pairs the two, so a release is queued only after a press made here.
 */
#include "ui/DesktopControls.h"

#include <string>

#include "economy/IncrementalCanvasManager.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/GameController.h"
#include "sdk/HouseAd.h"
#include "ui/CanvasController.h"

namespace ui {

namespace {

// The button of that name a player could click now: active, interactable and on top at its centre.
engine::Button* Reachable(const char* name) {
    for (engine::Button* b : engine::FindObjectsOfType<engine::Button>()) {
        if (b->gameObject()->name != name || !b->isActiveAndEnabled() || !b->IsInteractable()) continue;
        auto* rt = b->GetComponent<engine::RectTransform>();
        if (!rt) continue;
        auto hits = engine::EventSystem::RaycastAll(rt->screenRect().center());
        // Only the front hit counts, and it must lie under the button's own transform, so a button
        // covered by another panel is passed over even though it is active.
        if (!hits.empty() && hits.front().gameObject && hits.front().gameObject->transform()->IsChildOf(b->transform())) return b;
    }
    return nullptr;
}

// The cast of a null selection is null, so having nothing selected counts as not typing.
bool Typing() { return dynamic_cast<engine::InputField*>(engine::EventSystem::currentSelected()) != nullptr; }

}  // namespace

void DesktopControls::Update() {
    using engine::Input;
    using engine::Key;
    if (Input::FocusLostThisFrame()) {
        // The key-up may never reach a window without focus, so the hold ends here. This clears
        // spaceHolding_, and a late key-up then does nothing.
        if (spaceHolding_) Hold(false);
        if (GameController::IsPlaying())
            if (auto* cc = CanvasController::Main()) cc->ShowPause();
    }
    if (Input::GetKeyDown(Key::Escape)) Back();
    // A mouse button already held blocks the Space press, which keeps two presses from
    // overlapping.
    if (Input::GetKeyDown(Key::Space) && !spaceHolding_ && !Input::GetMouseButton() && !Typing()) Hold(true);
    if (Input::GetKeyUp(Key::Space) && spaceHolding_) Hold(false);
}

bool DesktopControls::Back() {
    if (auto* ad = engine::FindObjectOfType<HouseAd>()) {
        ad->Close();
        return true;
    }
    // The decline button is tried before the resume button, and the return after a click limits
    // one Escape to one step.
    for (const char* name : {"NoThanksButton", "ResumeButton"})
        if (engine::Button* b = Reachable(name)) {
            b->Click();
            return true;
        }
    // During play a shown strip is left alone and Escape goes on to the pause below.
    if (auto* shop = economy::IncrementalCanvasManager::Instance(); shop && shop->IsIncrementalUiShown() && !GameController::IsPlaying()) {
        shop->OnHideOrShowButton();
        return true;
    }
    if (GameController::IsPlaying())
        if (auto* cc = CanvasController::Main()) {
            cc->ShowPause();
            return true;
        }
    return false;
}

// A press where no UI takes it, so it reaches the game (the vehicle, the crowd, tap to play).
void DesktopControls::Hold(bool down) {
    // The spot is chosen on the press only. The release reuses holdAt_, so both land on the same
    // point even if the UI changed in between.
    if (down) holdAt_ = FreeSpot();
    engine::Input::Queue({down ? engine::PointerAction::Press : engine::PointerAction::Release, holdAt_});
    spaceHolding_ = down;
}

glm::vec2 DesktopControls::FreeSpot() const {
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // Spots are fractions of the screen, in order of preference: at 1000 x 2000 the first is (500,
    // 900).
    const glm::vec2 candidates[] = {{w * 0.5f, h * 0.45f}, {w * 0.5f, h * 0.3f}, {w * 0.3f, h * 0.55f},
                                    {w * 0.7f, h * 0.55f}, {w * 0.5f, h * 0.65f}};
    for (glm::vec2 p : candidates)
        if (!engine::EventSystem::IsPointerOverUIObject(p)) return p;
    // With UI over every candidate the first is used anyway, so the press may then land on UI.
    return candidates[0];
}

}  // namespace ui
