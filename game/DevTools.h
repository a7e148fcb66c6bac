#pragma once
// DevTools: how testers reach the debug menu and the level panel. In the window F1 opens and
// closes the menu (Esc stays the game's); on a phone, four quick taps in the top-left corner
// (within 1.5 s, inside the left 12 % and top 12 % of the screen). While the menu is open the
// developer overlay shows the frame figures: frame time, draw calls, physics bodies, the game
// state, the level and the current vehicle's load.
//
// `enabled` is off in the built-in player's runs unless asked (--dev-tools).
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class DevTools : public engine::Component {
    RS_COMPONENT(DevTools)
public:
    static inline bool enabled = true;

    engine::Ref<engine::GameObject> menu;  // the DebugMenu panel

    static constexpr int kTapsToOpen = 4;
    static constexpr float kTapWindow = 1.5f;    // seconds, real time
    static constexpr float kCornerShare = 0.12f;  // of the screen's width and height

    void Toggle();
    bool menuShown() const;

    void Awake() override;
    void Update() override;

private:
    void DrawFigures();
    int taps_ = 0;
    float firstTap_ = 0.f;
    int window_ = 0;
};
