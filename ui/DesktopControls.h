#pragma once
// What a desktop player expects of the window, on top of the touch controls every build has:
//   Esc     backs out of what is open: the video ad, then the topmost decline or resume button on
//           screen ("No, thanks", "TRY AGAIN", "RESUME"), then the shop strip; in play it pauses.
//   Space   holds like the left button (a press at a spot with no UI over it), unless a text
//           field is being typed into.
//   Focus   losing the window's focus pauses play (the pause panel is there on return).
// F11 (fullscreen) is the platform's own. Lives on the main canvas.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace ui {

class CanvasController;

class DesktopControls : public engine::Component {
    RS_COMPONENT(DesktopControls)
public:
    void Update() override;

    // Esc: true when something was backed out of (or play was paused).
    bool Back();

private:
    void Hold(bool down);
    glm::vec2 FreeSpot() const;
    bool spaceHolding_ = false;
    glm::vec2 holdAt_{0.f};
};

}  // namespace ui
