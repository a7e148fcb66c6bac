#pragma once
#include <functional>
#include <vector>
// Controls that take the pointer: Selectable (the shared base), Button, Toggle.
//
// A control is interactable when its own switch is on and every CanvasGroup above it is
// interactable. Its target graphic is tinted (multiplied, the authored colour is kept) with
// normalColor, highlightedColor while the mouse is over it, pressedColor while held, or
// disabledColor; while held it is also drawn scaled by pressedScale about its pivot (hovered:
// hoverScale; 1 = no change). The UI system sets the hover from the pointer's position. A click is a press and a release over the same
// control; releasing elsewhere cancels it.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine {

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // found on the same object when not set
    glm::vec4 normalColor{1.f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    glm::vec4 highlightedColor{0.9f, 0.9f, 0.9f, 1.f};
    float pressedScale = 1.f;
    float hoverScale = 1.f;

    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_ && IsInteractable(); }
    void SetHovered(bool on) { hovered_ = on; }
    // The scale it is drawn at now: pressed, hovered or 1.
    float visualScale() const { return pressed_ ? pressedScale : isHovered() ? hoverScale : 1.f; }
    // Applies the tint for the current state (the UI system calls it before drawing).
    virtual void UpdateVisual();

    void Awake() override;
    void OnDisable() override { pressed_ = hovered_ = false; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override { pressed_ = false; }

protected:
    bool pressed_ = false;
    bool hovered_ = false;
};

class Button final : public Selectable {
    RS_COMPONENT(Button)
public:
    Event<> onClick;
    // Called for every click of a player on any interactable button or toggle, before its own
    // handlers (the game ticks there). Clicks from code (Click()) stay quiet.
    static void SetClickFeedback(std::function<void()> feedback);
    static void ClickFeedback();
    void OnPointerClick(const PointerEventData&) override;
    // Presses the button from code (as a click would), when interactable.
    void Click();

    // The enabled buttons on active objects, in enabling order (a tool looking for a button by
    // name each frame reads this instead of walking the scene).
    static const std::vector<Button*>& Live();
    ~Button() override;
    void OnEnable() override;
    void OnDisable() override;
};

class Toggle final : public Selectable {
    RS_COMPONENT(Toggle)
public:
    Ref<Graphic> graphic;  // the check mark, shown while on
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);                // raises onValueChanged when it changes
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(const PointerEventData&) override;
    void UpdateVisual() override;

private:
    bool isOn_ = true;
};

}  // namespace engine
