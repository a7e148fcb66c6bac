#pragma once
// MoneyPopUp: the floating label a vehicle carries, showing the money it has collected so far in
// the short number format; at departure it is coloured by the rating's money factor and pulses.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {
class TextMesh;
}

namespace economy {

class MoneyPopUp : public engine::Component {
    RS_COMPONENT(MoneyPopUp)
public:
    engine::Ref<engine::TextMesh> MoneyCount;
    glm::vec4 PerfectColor{1.f, 0.84f, 0.2f, 1.f};  // factor 2
    glm::vec4 FailColor{0.95f, 0.25f, 0.2f, 1.f};   // factor 0
    glm::vec4 InsaneColor{0.85f, 0.3f, 1.f, 1.f};   // factor 4

    // Places the label behind the middle of its vehicle: local z = _Size x -0.85, where _Size is
    // the vehicle's floor length (world units). On a DoubleRoad level the vehicle on the second
    // road (_LevelIdx 1) faces the other way, so the label is turned about the vehicle and lowered.
    void Init(float _Size, int _LevelIdx = 0);
    void UpdateMoney(double money);
    // 0 -> FailColor, 2 -> PerfectColor, 4 -> InsaneColor, other values keep the colour; then a
    // pulse to 1.2 (0.1 s) that shows `newMoney` and settles back (0.3 s). 1 changes nothing.
    void ShowMultiplier(int multiplier, double newMoney);

    void OnDestroy() override;
};

}  // namespace economy
