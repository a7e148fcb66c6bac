/*
 * Opens a panel once the canvas has initialised, unless it was dismissed before or the player is
 * new. Awake only prepares a paused button animation and subscribes; OnCanvasInitialized then
 * either deactivates the object or plays the animation and opens both windows. OnClose hides them
 * and saves the flag that the next start reads.
 */
#include "ui/HalloweenPopUp.h"

#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "sdk/Sundrel.h"
#include "ui/CanvasController.h"
#include "ui/ScaleWindow.h"
#include "ui/Window.h"

namespace ui {

void HalloweenPopUp::Awake() {
    m_Window = GetComponent<Window>();
    engine::Ref<engine::Transform> button = m_GotItButton;
    engine::Sequence seq = engine::NewSequence();
    // Moves the button off to the left before the slide inserted at 0.1 s, so a restart begins
    // from there too.
    seq.PrependCallback([button] {
        if (engine::Transform* b = button.get()) {
            glm::vec3 p = b->localPosition();
            p.x = -1500.f;
            b->SetLocalPosition(p);
        }
    });
    if (engine::Transform* b = button.get())
        seq.Insert(0.1f, engine::DOLocalMoveX(b, 0.f, 0.35f).SetEase(engine::Ease::OutBounce));
    // Without auto-kill the sequence stays usable for the later Restart, and the pause keeps it
    // from playing before the canvas is ready.
    seq.SetAutoKill(false).SetLink(gameObject()).Pause();
    m_GotItSequence = seq;
    engine::Ref<HalloweenPopUp> self = this;
    CanvasController::OnInitialization().Add(
        [self] {
            if (HalloweenPopUp* h = self.get()) h->OnCanvasInitialized();
        },
        this);
}

void HalloweenPopUp::OnDestroy() {
    CanvasController::OnInitialization().RemoveOwner(this);
    m_GotItSequence.Kill();
}

void HalloweenPopUp::OnCanvasInitialized() {
    GameController* gc = GameController::Instance();
    // With no controller the static level decides: 4 counts as new, 5 does not.
    const bool newUser = gc ? gc->IsNewUser() : GameController::Level < 5;
    if (engine::Prefs::GetInt(c_HALLOWEEN_ID, 0) == 1 || newUser) {
        gameObject()->SetActive(false);
        return;
    }
    m_GotItSequence.Restart();
    Sundrel::HideCrossPromo();
    if (Window* w = m_Window.get()) w->Show();
    if (ScaleWindow* s = m_ScaleWindow.get()) s->Show();
}

void HalloweenPopUp::OnClose() {
    if (ScaleWindow* s = m_ScaleWindow.get()) s->Hide();
    if (Window* w = m_Window.get()) w->Hide();
    m_GotItSequence.Kill();
    // Written only on dismissal, so a panel still open when the game quits appears again next
    // time.
    engine::Prefs::SetInt(c_HALLOWEEN_ID, 1);
}

}  // namespace ui
