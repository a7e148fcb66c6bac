#pragma once
// LevelBarSlot: one vehicle of the level in the HUD's slot row, tinted by its state (done, in
// service, still to come). LevelBarSlotData is the authored colour table of the states.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/tasks/Tween.h"

namespace engine {
class Image;
}

namespace ui {

enum class EBarState { Done = 0, None = 1, Selected = 2 };

struct LevelBarSlotImageData {
    EBarState m_State = EBarState::None;
    glm::vec4 m_Color{1.f};
};

struct LevelBarSlotData {
    std::vector<LevelBarSlotImageData> m_LevelBarSlotImageDatas;
    // The colour of the first record of `state`; transparent black when there is none.
    glm::vec4 ColorOf(EBarState state) const;
};

class LevelBarSlot : public engine::Component {
    RS_COMPONENT(LevelBarSlot)
public:
    engine::Ref<engine::Image> m_BackgroundImage;
    std::shared_ptr<const LevelBarSlotData> m_LevelBarSlotData;

    // Stores the state, then tweens the background to its colour (0.2 s) and the slot to
    // scale 1.2 when Selected, else 1 (0.3 s).
    void State(EBarState state);
    EBarState State() const { return m_State; }
    // Pops in: scale 0, then to 1 over 0.4 s (out-bounce) after `delay` + 0.1 s. A state set
    // before or during the pop does not fight it: its scale follows once the slot has popped in.
    void Show(float delay);

    void OnDestroy() override;

private:
    void ScaleToState();
    EBarState m_State = EBarState::None;
    engine::Tween m_ScaleTween;
    bool m_Popping = false;
};

}  // namespace ui
