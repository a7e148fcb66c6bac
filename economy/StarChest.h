#pragma once
// StarChest: the chest object of the star chest window. Its animator plays the opening while the
// boolean "Open" is set; as the shake ends (kLidOpensAfter real seconds) the picture turns to the
// opened chest, lid up and gold inside, so it stands open while the cards turn.
#include <string>

#include "engine/core/Component.h"
#include "engine/tasks/Tween.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Animator;
}

namespace economy {

class StarChest : public engine::Component {
    RS_COMPONENT(StarChest)
public:
    static constexpr const char* s_Open = "Open";

    static constexpr float kLidOpensAfter = 0.5f;

    engine::Ref<engine::Animator> m_Animator;
    engine::Ref<engine::Image> m_Image;
    engine::Sprite m_OpenSprite;  // empty: the picture stays as it is

    void Open();
    void Reset();
    engine::Animator* animator() const { return m_Animator.get(); }

    bool lidOpen() const { return lidOpen_; }

    void Awake() override;
    void OnDestroy() override { lid_.Kill(); }

private:
    engine::Tween lid_;
    bool lidOpen_ = false;
};

}  // namespace economy
