#pragma once
// ScrollRect: drags its content inside a viewport along the enabled axes, keeps it within
// bounds (the content's edges never come inside the viewport's; a smaller content rests at its
// start), and, after a release, glides on with the release velocity, slowing by
// decelerationRate per second. Buttons inside the content still click when tapped; a drag
// beyond UISystem::kDragThreshold scrolls instead.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

class ScrollRect final : public Component, public PointerHandler {
    RS_COMPONENT(ScrollRect)
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: this object's rectangle
    bool horizontal = true, vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // fraction of the speed kept after one second
    glm::vec2 velocity{0.f};          // canvas units per second

    bool isDragging() const { return dragging_; }
    // Moves the content by `delta` canvas units (axes and bounds applied).
    void ScrollBy(glm::vec2 delta);

    void LateUpdate() override;
    bool HandlesDrag() const override { return true; }
    void OnPointerDown(const PointerEventData&) override { velocity = glm::vec2(0.f); }
    void OnBeginDrag(const PointerEventData&) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData&) override { dragging_ = false; }

private:
    float PixelsPerUnit() const;
    // Canvas units the content must move to be back within bounds.
    glm::vec2 Overshoot() const;
    bool dragging_ = false;
    double lastDragTime_ = 0;
};

}  // namespace engine
