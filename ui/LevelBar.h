#pragma once
// LevelBar: the HUD's row of vehicle slots, one per vehicle of the level.
#include <vector>

#include "engine/core/Component.h"
#include "ui/LevelBarSlot.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace ui {

class LevelBar : public engine::Component {
    RS_COMPONENT(LevelBar)
public:
    std::vector<engine::Ref<LevelBarSlot>> m_Bars;  // created empty
    engine::Ref<engine::GameObject> m_BarTemplate;  // template of one slot (with a LevelBarSlot)
    engine::Ref<engine::Transform> m_BarParent;     // where slots are created

    // Destroys every slot, then creates `n`.
    void Create(int n);
    // Slot i pops in 0.2 x i s later.
    void ShowBars();
    // Slots before `idx` Done, slot `idx` Selected, later ones None (idx = count: all Done).
    void Fill(int idx);

    // The state of slot `i` for a fill to `idx`.
    static EBarState StateFor(int i, int idx) {
        return i < idx ? EBarState::Done : (i == idx ? EBarState::Selected : EBarState::None);
    }

private:
    void CreateBar();
    void DestroyBars();
};

}  // namespace ui
