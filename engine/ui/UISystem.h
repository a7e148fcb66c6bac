#pragma once
// The UI system: lays out every canvas, fills FrameUIDrawList() each frame (headless too) and
// turns the primary pointer into pointer down / up / click on UI objects.
//
// Frame: System::AfterUpdate (before tweens) dispatches this frame's pointer events and keyboard
// text; System::Render (before the renderer) lays out and emits quads, back to front.
// The hit test lays the canvases out afresh, so it sees every change made earlier in the frame.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace engine {

class Canvas;
class Component;
class GameObject;
class Graphic;

struct PointerEventData {
    glm::vec2 position{0.f};       // screen pixels, bottom-left origin
    glm::vec2 pressPosition{0.f};
    glm::vec2 delta{0.f};          // movement since the last event (drags)
    GameObject* pressed = nullptr;  // the object that took the press
};

// Implemented by components that take the pointer (Button, Toggle, InputField, ScrollRect …).
// The press goes to the nearest handler at or above the topmost hit object.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    // Release over the same handler that took the press.
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    // Drags go to the nearest handler at or above the press that takes them (a scroll view
    // under its buttons). Once a drag passes kDragThreshold, a press held by another handler is
    // cancelled: it gets OnPointerUp and no click.
    virtual bool HandlesDrag() const { return false; }
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
    // Selection (focus): the last handler pressed that wants it, until a press elsewhere.
    virtual bool WantsSelection() const { return false; }
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
};

class UISystem final : public System {
public:
    static constexpr float kDragThreshold = 10.f;  // screen pixels
    int Order() const override { return -100; }
    void AfterUpdate(float scaledDt, float unscaledDt) override;
    void Render() override;

    static UISystem* Instance();  // created when missing; null without a runtime

    void Layout();  // lays out every canvas now (done each Render)
    void LayoutIfStale();
    std::vector<RaycastResult> RaycastAll(glm::vec2 screenPos);

    void RegisterCanvas(Canvas* c);
    void UnregisterCanvas(Canvas* c);

    Component* selected() const;
    void SetSelected(Component* c);  // must be a PointerHandler (or null)

    // Drawing order of the last layout (for tests and tools).
    const std::vector<Graphic*>& drawOrder() const { return order_; }

private:
    void Walk(GameObject* go, const struct WalkState& st);
    void Emit(Graphic* g);
    Component* HandlerFor(GameObject* go, bool drag = false) const;
    void UpdateHover(bool held);

    std::vector<Ref<Canvas>> canvases_;
    uint64_t canvasSeq_ = 0;
    std::vector<Graphic*> order_;
    int layoutFrame_ = -1;
    Ref<Component> pressed_;
    Ref<Component> dragger_;
    bool dragging_ = false;
    Ref<Component> selected_;
    PointerEventData pointer_;
    bool pressActive_ = false;
    Ref<Component> hovered_;
    glm::vec2 hoverPos_{0.f};
    int hoverFrame_ = -1000;
    bool hoverSeen_ = false;  // the pointer has moved: there is a mouse to hover with
};

// The hit test and the current selection, for game code.
class EventSystem {
public:
    // True when the pointer is over a UI object that takes touches: an active, raycast-target
    // graphic whose canvas groups block raycasts.
    static bool IsPointerOverUIObject();
    static bool IsPointerOverUIObject(glm::vec2 screenPos);
    // Every hit at the point, topmost first.
    static std::vector<RaycastResult> RaycastAll(glm::vec2 screenPos);
    static Component* currentSelected();
    static void SetSelected(Component* handler);
};

}  // namespace engine
