#pragma once
// The UI system: lays out every canvas, fills FrameUIDrawList() each frame (headless too) and
// turns the primary pointer into pointer down / up / click on UI objects.
//
// Frame: System::AfterUpdate (before tweens) dispatches this frame's pointer events and keyboard
// text; System::Render (before the renderer) lays out and emits quads, back to front.
//
// Layout is done only when something it depends on changed. The nodes of every canvas (objects
// in drawing order with their UI components) are kept until the structure epoch moves (an
// object made, freed, activated, deactivated or re-parented, a component attached); each pass
// then reads the components' switches, the canvas groups and the controls' states, and lays the
// rectangles out again only when a node's Transform moved, a RectTransform changed, a switch
// flipped, a control's press scale or a layout group's settings changed. The hit test runs the
// same pass, so it sees every change made earlier in the frame without a fresh layout.
// RS_CHECK_UI_CACHE=1 makes every skipped layout compare itself with a full one (and abort on a
// difference).
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class Component;
class LayoutElement;
class RectMask2D;
class Transform;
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

    void Layout();  // brings every canvas's layout up to date (done each Render and hit test)
    // How often the rectangles were laid out and the nodes rebuilt (for tests and benchmarks).
    struct Counts {
        long passes = 0, layouts = 0, rebuilds = 0;
    };
    const Counts& counts() const { return counts_; }
    std::vector<RaycastResult> RaycastAll(glm::vec2 screenPos);

    void RegisterCanvas(Canvas* c);
    void UnregisterCanvas(Canvas* c);

    Component* selected() const;
    void SetSelected(Component* c);  // must be a PointerHandler (or null)

    // Drawing order of the last layout (for tests and tools).
    const std::vector<Graphic*>& drawOrder() const { return order_; }

private:
    struct Node;
    void Rebuild(const std::vector<Canvas*>& list);
    void AddNodes(GameObject* go, int parent);
    void Shape(GameObject* go, std::vector<uintptr_t>& out) const;
    bool SameShape(const std::vector<Canvas*>& list);
    // Marks in a shape walk (never an object's address: those are aligned).
    static constexpr uintptr_t kShapeChildren = 2, kShapeEnd = 4;
    std::vector<uintptr_t> shape_, shapeNow_;
    uint64_t Signature() const;
    void LayOut();      // the rectangles, layout groups, controls' visuals and placements
    void RefreshState();  // canvas-group alpha and switches, controls' visuals, drawing order
    void Emit(Graphic* g, Component* const* shadows, uint32_t shadowCount);
    Component* HandlerFor(GameObject* go, bool drag = false) const;
    void UpdateHover(bool held);

    UIMesh scratch_;  // Emit's pieces of one graphic
    std::vector<Ref<Canvas>> canvases_;
    uint64_t canvasSeq_ = 0;
    std::vector<Graphic*> order_;
    // Per drawn graphic, where its object's shadows start in comps_ (their count in the node).
    struct ShadowRange {
        uint32_t first, count;
    };
    std::vector<ShadowRange> orderShadows_;

    // The kept nodes, in drawing order (a parent before its children).
    struct Node {
        GameObject* go;
        Transform* tf;
        RectTransform* rt;
        int parent;                        // index, -1 for a canvas root
        uint32_t first, groups, cgroups, selectables, graphics, shadows;  // ranges in comps_, in this order
        LayoutElement* element;
        RectMask2D* mask;
        UIRect own;                        // own-space rectangle, from the last layout
        float alpha;                       // canvas-group alpha in effect below this node
        bool blocks;
    };
    std::vector<Node> nodes_;
    std::vector<Component*> comps_;
    std::vector<Canvas*> canvasList_;  // the root canvases the nodes were built for, in order
    uint64_t nodesEpoch_ = 0;
    uint64_t signature_ = 0;  // of the inputs as the last layout left them
    bool laidOut_ = false;
    Counts counts_;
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
