#pragma once
// UIConfetti: paper bits falling over a screen while its object is active (the win screen's
// confetti). The bits are the object's child images; each falls, sways and turns in real time
// and starts again from above the top once it leaves the bottom.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace ui {

class UIConfetti : public engine::Component {
    RS_COMPONENT(UIConfetti)
public:
    float fallSpeed = 520.f;  // canvas units per second
    float sway = 60.f;        // canvas units either side
    float height = 1920.f;    // canvas units fallen before a bit restarts
    float width = 1080.f;

    void OnEnable() override;
    void Update() override;

private:
    struct Bit {
        float x = 0, y = 0, phase = 0, spin = 0, speed = 1;
    };
    std::vector<Bit> bits_;
    void Scatter();
};

}  // namespace ui
