#pragma once
// Dropdown: a control showing one of its options; a click opens a list of the options under it
// (on top of the canvas, with a screen-wide blocker behind it that closes the list), and picking
// one sets the value and raises onValueChanged.
#include <string>
#include <vector>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

class Dropdown final : public Selectable {
    RS_COMPONENT(Dropdown)
public:
    std::vector<std::string> options;
    Ref<Text> captionText;
    Event<int> onValueChanged;
    float itemHeight = 90.f;  // canvas units
    glm::vec4 listColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 itemTextColor{0.15f, 0.15f, 0.2f, 1.f};

    int value() const { return value_; }
    void SetValue(int v);  // clamped to the options; raises onValueChanged when it changes
    void SetValueWithoutNotify(int v);
    void RefreshShownValue();
    bool IsExpanded() const { return static_cast<bool>(list_); }
    void Show();
    void Hide();

    void OnPointerClick(const PointerEventData&) override;
    void OnDisable() override;

private:
    int value_ = 0;
    Ref<GameObject> list_, blocker_;
};

}  // namespace engine
