/*
 * Places an object's children in a row or column by rewriting their anchors, size and position.
 * Arrange first collects the children that take part with their wanted sizes, then shares out free
 * space, then walks them along the main axis. One body serves both directions through axis
 * indices: m runs along the group, o across it.
 */
#include "engine/ui/LayoutGroup.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

glm::vec2 AnchorFraction(TextAnchor a) {
    // Relies on the enum's row-by-row order: MiddleRight is 5, so column 2 gives x = 1 and row 1
    // gives y = 0.5.
    int i = static_cast<int>(a);
    return {(i % 3) * 0.5f, 1.f - (i / 3) * 0.5f};
}

void LayoutGroup::Arrange(const UIRect& own) {
    struct Item {
        RectTransform* rt;
        glm::vec2 size;
    };
    std::vector<Item> items;
    for (Transform* c : transform()->children()) {
        GameObject* go = c->gameObject();
        if (!go->activeSelf() || go->IsDestroyed()) continue;
        auto* rt = go->GetComponent<RectTransform>();
        if (!rt) continue;
        glm::vec2 size = rt->rect().size();
        if (auto* le = go->GetComponent<LayoutElement>()) {
            if (le->ignoreLayout) continue;
            if (le->preferredWidth >= 0) size.x = le->preferredWidth;
            if (le->preferredHeight >= 0) size.y = le->preferredHeight;
        }
        items.push_back({rt, size});
    }
    // Also keeps the unsigned size() - 1 below from wrapping around.
    if (items.empty()) return;

    const int m = MainAxis(), o = 1 - m;
    glm::vec2 inner(own.width() - padding.left - padding.right, own.height() - padding.top - padding.bottom);
    bool control[2] = {childControlWidth, childControlHeight};
    bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    float total = spacing * static_cast<float>(items.size() - 1);
    for (auto& it : items) total += it.size[m];
    if (control[m] && expand[m] && total < inner[m]) {
        // Two children of 100 with spacing 10 in an inner width of 300 total 210, so each grows by
        // 45.
        float extra = (inner[m] - total) / static_cast<float>(items.size());
        for (auto& it : items) it.size[m] += extra;
        total = inner[m];
    }
    glm::vec2 align = AnchorFraction(childAlignment);
    // Offset of the block along the main axis, measured from the start (left, or top).
    float mainAlign = m == 0 ? align.x : 1.f - align.y;
    // Negative when the children overflow; a centred block then sticks out equally at both ends.
    float pos = (inner[m] - total) * mainAlign;
    for (auto& it : items) {
        if (control[o]) it.size[o] = inner[o];
        float crossAlign = o == 0 ? align.x : 1.f - align.y;
        float cross = (inner[o] - it.size[o]) * crossAlign;
        // Top-left of the child, from the group's top-left inner corner (x right, y down).
        glm::vec2 tl = m == 0 ? glm::vec2(pos, cross) : glm::vec2(cross, pos);
        glm::vec2 piv = it.rt->pivot();
        // Both anchors on one point make the anchor span zero, so sizeDelta is the child's whole
        // size.
        it.rt->SetAnchors({0.f, 1.f}, {0.f, 1.f});
        it.rt->SetSizeDelta(it.size);
        // Moves from the child's top-left to its pivot and flips y to point up. With left padding
        // 10, width 100 and pivot 0.5, the first child of a left-aligned row gets x = 60.
        it.rt->SetAnchoredPosition({padding.left + tl.x + it.size.x * piv.x,
                                    -(padding.top + tl.y + it.size.y * (1.f - piv.y))});
        pos += it.size[m] + spacing;
    }
}

}  // namespace engine
