/*
 * Keeps the text of a one-line field and its focus state in step with the event system. Each
 * focused Update rebuilds the whole string from this frame's input and passes it through SetText,
 * which limits it, refreshes the visuals and raises onValueChanged.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/UISystem.h"

namespace engine {

std::string InputField::Limit(const std::string& t) const {
    std::u32string cps = Font::DecodeUtf8(t);
    // Line breaks and control characters do not belong in a one-line field.
    std::erase_if(cps, [](char32_t c) { return c < 0x20 || c == 0x7f; });
    // Applied after the control characters are gone, so they do not use up the limit; the excess
    // is cut from the end.
    if (characterLimit > 0 && cps.size() > static_cast<size_t>(characterLimit)) cps.resize(characterLimit);
    return Utf8Encode(cps);
}

void InputField::SetText(const std::string& t) {
    std::string v = Limit(t);
    if (v == text_) return;
    text_ = v;
    UpdateVisual();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& t) {
    text_ = Limit(t);
    UpdateVisual();
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable()) return;
    focused_ = true;
    caretTime_ = 0;
    if (EventSystem::currentSelected() != this) EventSystem::SetSelected(this);
    UpdateVisual();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the selection is dropped: if that leads back here through OnDeselect, the
    // guard above returns and onEndEdit is raised once.
    focused_ = false;
    if (EventSystem::currentSelected() == this) EventSystem::SetSelected(nullptr);
    UpdateVisual();
    onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::Update() {
    if (!focused_) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    caretTime_ += Time::unscaledDeltaTime();
    std::u32string cps = Font::DecodeUtf8(text_);
    // Works on code points, so one backspace removes a whole multi-byte character. Backspaces
    // apply before the text typed in the same frame.
    for (int i = 0; i < Input::backspacesThisFrame() && !cps.empty(); ++i) cps.pop_back();
    std::string typed = Utf8Encode(cps) + Input::textThisFrame();
    SetText(typed);
    if (Input::returnThisFrame()) DeactivateInputField();
    UpdateVisual();
}

void InputField::UpdateVisual() {
    Selectable::UpdateVisual();
    if (Text* t = textComponent.get()) {
        t->text = text_;
        // Blinks at 2 Hz, visible for the first half of each second.
        t->showCaret = focused_ && std::fmod(caretTime_, 1.f) < 0.5f;
    }
    if (Graphic* p = placeholder.get()) p->SetTint({1.f, 1.f, 1.f, text_.empty() ? 1.f : 0.f});
}

}  // namespace engine
