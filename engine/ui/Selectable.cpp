/*
 * Turns pointer events into pressed state, tints and click events for buttons and toggles.
 * IsInteractable gates presses and clicks alike, and UpdateVisual picks the tint from the same
 * answer. Button also keeps itself in a registry while enabled, and player clicks on either
 * control share one feedback callback.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderRegistry.h"
#include "engine/ui/Canvas.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::Resolve(gameObject()).interactable;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (IsInteractable()) pressed_ = true;
}

void Selectable::UpdateVisual() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    bool on = IsInteractable();
    // Dropping the press here keeps a control that was disabled while held from looking pressed
    // once it is enabled again.
    if (!on) pressed_ = false;
    g->SetTint(!on ? disabledColor : pressed_ ? pressedColor : hovered_ ? highlightedColor : normalColor);
}

namespace {
std::function<void()>& Feedback() {
    static std::function<void()> f;
    return f;
}
}  // namespace

void Button::SetClickFeedback(std::function<void()> feedback) { Feedback() = std::move(feedback); }

void Button::ClickFeedback() {
    if (Feedback()) Feedback()();
}

void Button::OnPointerClick(const PointerEventData&) {
    // Click tests IsInteractable again, so feedback that disables the button also suppresses
    // onClick.
    if (IsInteractable()) ClickFeedback();
    Click();
}

const std::vector<Button*>& Button::Live() { return detail::Registry<Button>::List(); }
// Removing here as well keeps a destroyed button's pointer out of Live().
Button::~Button() { detail::Registry<Button>::Remove(this); }
void Button::OnEnable() { detail::Registry<Button>::Add(this); }
void Button::OnDisable() {
    Selectable::OnDisable();
    detail::Registry<Button>::Remove(this);
}

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    // Stored before the event is raised, so a handler reading isOn() sees the new value, and one
    // setting that same value again returns at the test above.
    isOn_ = on;
    UpdateVisual();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    UpdateVisual();
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    Button::ClickFeedback();
    SetIsOn(!isOn_);
}

void Toggle::UpdateVisual() {
    Selectable::UpdateVisual();
    if (Graphic* g = graphic.get()) g->SetTint({1.f, 1.f, 1.f, isOn_ ? 1.f : 0.f});
}

}  // namespace engine
