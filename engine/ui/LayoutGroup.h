#pragma once
// Horizontal and vertical layout of an object's children: a row or a column, in sibling order,
// with padding, spacing and an alignment of the whole block inside the rectangle. Children are
// placed by anchors at the top-left corner; their sizes stay their own unless the group controls
// them (childControlWidth/Height: a child is stretched across the row's height or the column's
// width; with childForceExpand along the main axis too, the free space is shared evenly).
// Inactive children and those with a LayoutElement set to ignoreLayout are skipped.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Alignment of a block in a rectangle: rows top, middle, bottom; columns left, centre, right.
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
// Fractions (0 left/bottom, 1 right/top) of an anchor.
glm::vec2 AnchorFraction(TextAnchor a);

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutElement final : public Component {
    RS_COMPONENT(LayoutElement)
public:
    bool ignoreLayout = false;
    float preferredWidth = -1, preferredHeight = -1;  // < 0: the child's own size
};

class LayoutGroup : public Component {
public:
    Padding padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = false, childForceExpandHeight = false;

    // Places the children inside `own` (this object's rectangle, own space). The UI system calls
    // it before laying out the children.
    void Arrange(const UIRect& own);

protected:
    virtual int MainAxis() const = 0;  // 0 = horizontal row, 1 = vertical column
};

class HorizontalLayoutGroup final : public LayoutGroup {
    RS_COMPONENT(HorizontalLayoutGroup)
protected:
    int MainAxis() const override { return 0; }
};

class VerticalLayoutGroup final : public LayoutGroup {
    RS_COMPONENT(VerticalLayoutGroup)
protected:
    int MainAxis() const override { return 1; }
};

}  // namespace engine
