#pragma once
// HalloweenPopUp: a one-time seasonal panel for returning players (level 5 and up), shown when
// the main canvas has initialised, until it is dismissed once ("HalloweenPopUp" = 1 for good).
// Its dismiss control slides in from the left with a bounce.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/Tween.h"

namespace ui {

class ScaleWindow;
class Window;

class HalloweenPopUp : public engine::Component {
    RS_COMPONENT(HalloweenPopUp)
public:
    static inline const char* c_HALLOWEEN_ID = "HalloweenPopUp";
    engine::Ref<engine::Transform> m_GotItButton;
    engine::Ref<ScaleWindow> m_ScaleWindow;
    engine::Ref<Window> m_Window;
    engine::Sequence m_GotItSequence;

    // The dismiss control's action.
    void OnClose();

    void Awake() override;
    void OnDestroy() override;

private:
    void OnCanvasInitialized();
};

}  // namespace ui
