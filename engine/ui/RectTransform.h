#pragma once
// RectTransform: the layout rectangle of a UI object, a component next to its Transform.
//
// Units are canvas units (the canvas's reference pixels; the canvas scales them to the screen).
// The rectangle is placed inside the parent's rectangle by anchors (fractions of the parent's
// size, 0 = left/bottom, 1 = right/top), a pivot (fraction of its own size) and, relative to
// the anchors, anchoredPosition (pivot offset) and sizeDelta (size beyond the anchors' span):
//     anchor span = parent size * (anchorMax - anchorMin)
//     size        = anchor span + sizeDelta
//     pivot point = parent min + parent size * lerp(anchorMin, anchorMax, pivot) + anchoredPosition
// Layout writes the pivot point into the Transform's local position (x, y; z is kept), so the
// Transform hierarchy (scale, rotation) carries the rectangle to the screen. Moving the
// Transform's local position directly (a tween of the local x) moves anchoredPosition with it;
// a local position set before the first layout is kept (anchoredPosition is derived from it).
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"

namespace engine {

class GameObject;

// An axis-aligned rectangle.
struct UIRect {
    glm::vec2 min{0.f}, max{0.f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform final : public Component {
    RS_COMPONENT(RectTransform)
public:
    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 pivot() const { return pivot_; }
    glm::vec2 anchoredPosition() const;
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(glm::vec2 a);
    void SetAnchorMax(glm::vec2 a);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    void SetPivot(glm::vec2 p);
    void SetAnchoredPosition(glm::vec2 p);
    void SetSizeDelta(glm::vec2 s);
    // Corner offsets from the anchors: offsetMin = lower-left, offsetMax = upper-right.
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;
    void SetOffsetMin(glm::vec2 o);
    void SetOffsetMax(glm::vec2 o);
    // Fills the parent (anchors 0..1) with the given inset on every side.
    void SetStretch(float inset = 0.f);
    // Anchors and pivot at one point of the parent (0..1 each), with a size and a position.
    void SetPlacement(glm::vec2 anchorAndPivot, glm::vec2 position, glm::vec2 size);
    // Size in canvas units, keeping the current anchors (axis 0 = x, 1 = y).
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The rectangle in its own space (the pivot at the origin), canvas units. Computed from the
    // parents on demand, so it is right even before the first layout.
    UIRect rect() const;
    // Corners on the screen after the last layout (pixels, bottom-left origin): bl, br, tr, tl.
    void GetWorldCorners(glm::vec2 out[4]) const;
    // The axis-aligned screen box around the corners.
    UIRect screenRect() const;

    // Internal: places the rectangle in `parentRect` (the parent's own-space rect) and writes the
    // Transform's local position.
    void ApplyLayout(const UIRect& parentRect);
    // Increases whenever any RectTransform's anchors, pivot, position or size changes, so the UI
    // system can tell a frame that needs a new layout from one that does not.
    static uint64_t changes() { return changes_; }

private:
    UIRect ParentRect() const;
    void Relayout();
    // Counts a change when the placement differs from `before` (anchors, pivot, position, size).
    struct State {
        glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    };
    State Snapshot() const { return {anchorMin_, anchorMax_, pivot_, anchoredPosition_, sizeDelta_}; }
    void CountChange(const State& before) const;
    static inline uint64_t changes_ = 1;
    mutable UIRect rect_;  // rect() as of changes_ == rectChanges_ and the structure epoch
    mutable uint64_t rectChanges_ = 0, rectEpoch_ = 0;
    void AdoptTransformMoves() const;

    glm::vec2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f};
    mutable glm::vec2 anchoredPosition_{0.f};
    glm::vec2 sizeDelta_{100.f, 100.f};
    // The local x, y this component last wrote; a difference means someone moved the Transform.
    mutable glm::vec2 written_{0.f};
    mutable bool hasWritten_ = false;
};

// A new GameObject with a RectTransform under `parent` (a UI parent's Transform, or null).
GameObject* CreateUIObject(const std::string& name, Transform* parent);
RectTransform* GetRect(GameObject* go);  // its RectTransform, added when missing

}  // namespace engine
