#pragma once
// InputField: a one-line text entry. A press on it focuses it (a press elsewhere ends the edit);
// while focused it takes the keyboard text of engine::Input (typed text, backspace, return),
// keeps at most characterLimit characters (0 = no limit; counted in characters, not bytes),
// shows the text in textComponent with a blinking caret, and the placeholder while empty.
// onEndEdit is raised when the edit ends (return, or focus lost), with the final text.
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

class InputField final : public Selectable {
    RS_COMPONENT(InputField)
public:
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    int characterLimit = 0;
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(const std::string& t);  // limited; raises onValueChanged when it changes
    void SetTextWithoutNotify(const std::string& t);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();  // ends the edit (onEndEdit) when focused

    void Update() override;
    void OnDisable() override;
    bool WantsSelection() const override { return true; }
    void OnSelect() override { ActivateInputField(); }
    void OnDeselect() override { DeactivateInputField(); }
    void UpdateVisual() override;

private:
    std::string Limit(const std::string& t) const;
    std::string text_;
    bool focused_ = false;
    float caretTime_ = 0;
};

}  // namespace engine
