#pragma once
// StarChest: the chest object of the star chest window. Its animator plays the opening while the
// boolean "Open" is set.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Animator;
}

namespace economy {

class StarChest : public engine::Component {
    RS_COMPONENT(StarChest)
public:
    static constexpr const char* s_Open = "Open";

    engine::Ref<engine::Animator> m_Animator;

    void Open();
    void Reset();
    engine::Animator* animator() const { return m_Animator.get(); }

    void Awake() override;
};

}  // namespace economy
