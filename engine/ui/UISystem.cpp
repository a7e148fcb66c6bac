/*
 * Lays out the active root canvases, turns their graphics into screen quads and sends pointer
 * input to their controls. Layout flattens the object trees into nodes_, parents before children,
 * with each object's components grouped by kind in comps_. It recomputes rectangles and placements
 * only when the structure or the signature of the inputs changed, while group alpha and the
 * drawing order are refreshed on each pass. Render emits quads from that order, and RaycastAll
 * walks it backwards after a layout pass of its own. AfterUpdate builds hover, press, drag and
 * click on those hit tests.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

namespace {

// Extra screen-space scaling of pressed controls: p' = k * p + b, with the clip rect in effect.
struct Geometry {
    // Practically unbounded until a mask narrows it.
    glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};
    float k = 1.f;
    glm::vec2 b{0.f};
};

// Reads the environment once, so a later change has no effect. Unset, empty or starting with '0'
// means off.
bool CheckingLayout() {
    static const bool on = [] {
        const char* v = std::getenv("RS_CHECK_UI_CACHE");
        return v && *v && *v != '0';
    }();
    return on;
}

uint64_t Mix(uint64_t h, uint64_t v) {
    // FNV-1a over 64-bit words: a change in any input changes the signature (collisions are
    // astronomically unlikely for the few hundred words of a canvas).
    h ^= v;
    return h * 0x100000001b3ull;
}
// The exact bit pattern is hashed, so even the smallest change of a float counts, and 0 and -0
// differ.
uint64_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// Creates the system on first request; null while there is no Runtime.
UISystem* UISystem::Instance() {
    if (!Runtime::Exists()) return nullptr;
    Runtime& rt = Runtime::Get();
    if (auto* s = rt.GetSystem<UISystem>()) return s;
    return rt.AddSystem<UISystem>();
}

void UISystem::RegisterCanvas(Canvas* c) {
    // Registering twice keeps the first order number. A canvas that was unregistered gets a new,
    // higher one and so goes above its equals in sortingOrder.
    for (auto& r : canvases_)
        if (r.get() == c) return;
    c->enableOrder_ = ++canvasSeq_;
    canvases_.push_back(c);
}

void UISystem::UnregisterCanvas(Canvas* c) {
    // Drops references that have died along with the canvas asked for.
    std::erase_if(canvases_, [c](const Ref<Canvas>& r) { return !r || r.get() == c; });
}

Component* UISystem::selected() const { return selected_.get(); }

void UISystem::SetSelected(Component* c) {
    if (c == selected_.get()) return;
    Component* old = selected_.get();
    // Set before the callbacks, so a handler that asks for the selection in OnDeselect or OnSelect
    // already gets the new one.
    selected_ = c;
    if (auto* h = dynamic_cast<PointerHandler*>(old)) h->OnDeselect();
    if (auto* h = dynamic_cast<PointerHandler*>(c)) h->OnSelect();
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

void UISystem::Rebuild(const std::vector<Canvas*>& list) {
    ++counts_.rebuilds;
    nodes_.clear();
    comps_.clear();
    canvasList_ = list;
    for (Canvas* c : list) AddNodes(c->gameObject(), -1);
    shape_.clear();
    for (Canvas* c : list) Shape(c->gameObject(), shape_);
    // Records the epoch these nodes belong to; while it stands still, Layout skips even the shape
    // walk.
    nodesEpoch_ = detail::gStructureEpoch;
    // The stored signature and placements belong to the previous nodes, so the next check must lay
    // out whatever the hash says.
    laidOut_ = false;
}

// What the nodes are built from, as a walk of the canvases' objects in drawing order: each kept
// object, its components (with their destroyed marks) and its kept children. The structure
// epoch moves for changes anywhere (the crowd, the vehicles); when this walk still reads the
// same, the nodes are still those a rebuild would make.
void UISystem::Shape(GameObject* go, std::vector<uintptr_t>& out) const {
    if (!go->activeSelf() || go->IsDestroyed()) return;
    out.push_back(reinterpret_cast<uintptr_t>(go));
    // Objects are aligned, so the pointer's lowest bit is free to carry the destroyed mark.
    for (auto& c : go->components()) out.push_back(reinterpret_cast<uintptr_t>(c.get()) | (c->IsDestroyed() ? 1u : 0u));
    out.push_back(kShapeChildren);
    for (Transform* c : go->transform()->children()) Shape(c->gameObject(), out);
    // The end mark keeps nesting apart: without it, C as a sibling of B and C as a child of B
    // would give the same sequence.
    out.push_back(kShapeEnd);
}

bool UISystem::SameShape(const std::vector<Canvas*>& list) {
    // The walk goes into a member vector, which keeps its capacity between calls.
    shapeNow_.clear();
    for (Canvas* c : list) Shape(c->gameObject(), shapeNow_);
    return shapeNow_ == shape_;
}

void UISystem::AddNodes(GameObject* go, int parent) {
    if (!go->activeSelf() || go->IsDestroyed()) return;
    Node n{};
    n.go = go;
    n.tf = go->transform();
    n.parent = parent;
    // Index of this object's first entry in comps_. The kinds follow one another from here, and
    // readers find a kind by adding up the counts of those before it.
    n.first = static_cast<uint32_t>(comps_.size());
    // One pass over the object's components per kind, in attachment order (as GetComponents).
    auto collect = [&](auto* tag) -> uint32_t {
        using T = std::remove_pointer_t<decltype(tag)>;
        uint32_t k = 0;
        for (auto& c : go->components())
            if (detail::ComponentCast<T>(c.get()) && !c->IsDestroyed()) {
                comps_.push_back(c.get());
                ++k;
            }
        return k;
    };
    // The order of these five calls is a contract: Layout, Signature, LayOut and RefreshState step
    // through comps_ as groups, canvas groups, selectables, graphics, shadows. A new or moved kind
    // needs the same change in all of them.
    n.groups = collect(static_cast<LayoutGroup*>(nullptr));
    n.cgroups = collect(static_cast<CanvasGroup*>(nullptr));
    n.selectables = collect(static_cast<Selectable*>(nullptr));
    n.graphics = collect(static_cast<Graphic*>(nullptr));
    n.shadows = collect(static_cast<Shadow*>(nullptr));  // drawn under each of the object's graphics
    n.rt = go->GetComponent<RectTransform>();
    n.element = go->GetComponent<LayoutElement>();
    n.mask = go->GetComponent<RectMask2D>();
    // Children refer to their parent by index, because nodes_ may reallocate while the recursion
    // adds to it. A parent's index is therefore lower than its children's, which the single
    // forward passes rely on.
    const int self = static_cast<int>(nodes_.size());
    nodes_.push_back(n);
    for (Transform* c : n.tf->children()) AddNodes(c->gameObject(), self);
}

// Everything the rectangles and placements are made of that can change without moving the
// structure epoch.
uint64_t UISystem::Signature() const {
    uint64_t h = 0xcbf29ce484222325ull;
    h = Mix(h, RectTransform::changes());
    // Width and height take separate halves of the word, so 800 x 600 and 600 x 800 differ.
    h = Mix(h, static_cast<uint64_t>(Screen::width()) << 32 | static_cast<uint32_t>(Screen::height()));
    for (const Node& n : nodes_) {
        h = Mix(h, n.tf->worldVersion());
        Component* const* c = comps_.data() + n.first;
        for (uint32_t i = 0; i < n.groups; ++i, ++c) {
            auto* g = static_cast<LayoutGroup*>(detail::ComponentCast<LayoutGroup>(*c));
            h = Mix(h, g->enabled());
            // One side is shifted to the upper half, so swapping left and right changes the word.
            h = Mix(h, Bits(g->padding.left) ^ Bits(g->padding.right) << 32);
            h = Mix(h, Bits(g->padding.top) ^ Bits(g->padding.bottom) << 32);
            h = Mix(h, Bits(g->spacing) ^ static_cast<uint64_t>(g->childAlignment) << 32);
            h = Mix(h, g->childControlWidth | g->childControlHeight << 1 | g->childForceExpandWidth << 2 |
                           g->childForceExpandHeight << 3);
        }
        for (uint32_t i = 0; i < n.cgroups; ++i, ++c) h = Mix(h, (*c)->enabled());
        for (uint32_t i = 0; i < n.selectables; ++i, ++c) {
            auto* s = detail::ComponentCast<Selectable>(*c);
            // A disabled control gives a constant, as LayOut ignores its scale.
            h = Mix(h, s->enabled() ? Bits(s->visualScale()) : 1);
        }
        // Only the enabled flag counts here: a graphic's colour or content does not affect its
        // placement and is read when it is emitted.
        for (uint32_t i = 0; i < n.graphics; ++i, ++c) h = Mix(h, (*c)->enabled());
        if (n.element)
            h = Mix(h, Bits(n.element->preferredWidth) ^ Bits(n.element->preferredHeight) << 32 ^
                           static_cast<uint64_t>(n.element->ignoreLayout) << 63);
        if (n.mask) h = Mix(h, n.mask->enabled());
    }
    return h;
}

void UISystem::Layout() {
    ++counts_.passes;
    // Dead references go first, since the loop below dereferences each one.
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
    std::vector<Canvas*> list;
    for (auto& r : canvases_)
        if (r->isActiveAndEnabled() && r->isRootCanvas()) list.push_back(r.get());
    // Back to front: lower sortingOrder first, and among equals the canvas registered earlier, so
    // the later one draws on top.
    std::stable_sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder || (a->sortingOrder == b->sortingOrder && a->enableOrder_ < b->enableOrder_);
    });
    // Runs before the signature is taken, so whatever fitting changes is noticed in this same
    // pass.
    for (Canvas* c : list) c->Fit();
    if (list != canvasList_) {
        Rebuild(list);
    } else if (nodesEpoch_ != detail::gStructureEpoch) {
        // The change was elsewhere: taking over the epoch spares the walk next time, and the nodes
        // are kept.
        if (SameShape(list)) nodesEpoch_ = detail::gStructureEpoch;
        else Rebuild(list);
    }
    // The controls' tints first: a control that stopped being interactable drops its press (and
    // so its press scale) before the signature reads it.
    for (const Node& n : nodes_) {
        Component* const* c = comps_.data() + n.first + n.groups + n.cgroups;
        for (uint32_t k = 0; k < n.selectables; ++k, ++c)
            if ((*c)->enabled()) detail::ComponentCast<Selectable>(*c)->UpdateVisual();
    }
    const uint64_t sig = Signature();
    if (!laidOut_ || sig != signature_) {
        LayOut();
    } else if (CheckingLayout()) {
        // A skipped layout must be a no-op: lay out anyway and compare what it wrote.
        struct Seen {
            glm::vec3 pos;
            UIPlacement pl;
        };
        std::vector<Seen> before;
        for (const Node& n : nodes_) before.push_back({n.tf->localPosition(), {}});
        std::vector<UIPlacement> placements;
        for (Graphic* g : order_) placements.push_back(g->placement_);
        LayOut();
        bool same = true;
        for (size_t i = 0; i < nodes_.size(); ++i) same = same && nodes_[i].tf->localPosition() == before[i].pos;
        for (size_t i = 0; i < order_.size() && same; ++i) {
            const UIPlacement &a = placements[i], &b = order_[i]->placement_;
            // Compares only what LayOut writes and quads are positioned by; alpha, blocking and
            // frame come from RefreshState.
            same = a.origin == b.origin && a.axisX == b.axisX && a.axisY == b.axisY && a.clip == b.clip;
        }
        if (!same || placements.size() != order_.size()) {
            std::fprintf(stderr, "UI layout skipped although its inputs changed\n");
            std::abort();
        }
    }
    // Runs even when the layout was skipped, because group alpha and raycast blocking are not part
    // of the signature.
    RefreshState();
}

void UISystem::LayOut() {
    ++counts_.layouts;
    // One entry per node, holding the scale and clip that its children inherit.
    std::vector<Geometry> geo(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
        Node& n = nodes_[i];
        // A canvas root's parent rect is the zero rect at the screen origin.
        const UIRect parentRect = n.parent < 0 ? UIRect{} : nodes_[static_cast<size_t>(n.parent)].own;
        Geometry g = n.parent < 0 ? Geometry{} : geo[static_cast<size_t>(n.parent)];
        UIRect own{};
        if (RectTransform* rt = n.rt) {
            rt->ApplyLayout(parentRect);
            // The stretched share of the parent plus a fixed part: a parent 800 wide, anchors 0.25
            // to 0.75 and a sizeDelta of 20 give 420. With the pivot at 0.5 the rectangle runs
            // from -210 to 210, as own is measured from the pivot.
            glm::vec2 size = parentRect.size() * (rt->anchorMax() - rt->anchorMin()) + rt->sizeDelta();
            own.min = -rt->pivot() * size;
            own.max = own.min + size;
        }
        n.own = own;
        Component* const* c = comps_.data() + n.first;
        // Arranging happens before the children's turn in this loop, so what it sets on them is
        // used when their own rectangles are worked out in the same pass.
        for (uint32_t k = 0; k < n.groups; ++k, ++c)
            if ((*c)->enabled()) detail::ComponentCast<LayoutGroup>(*c)->Arrange(own);
        c += n.cgroups;
        Transform* tf = n.tf;
        auto place = [&](UIPlacement& pl) {
            // The axes are differences of transformed points, so they carry rotation and scale
            // without the translation; b is therefore added to the origin alone.
            glm::vec2 o(tf->TransformPoint({0, 0, 0}));
            glm::vec2 x = glm::vec2(tf->TransformPoint({1, 0, 0})) - o;
            glm::vec2 y = glm::vec2(tf->TransformPoint({0, 1, 0})) - o;
            pl.origin = g.k * o + g.b;
            pl.axisX = g.k * x;
            pl.axisY = g.k * y;
        };
        // A held control with a press scale shrinks (or grows) with everything under it.
        for (uint32_t k = 0; k < n.selectables; ++k, ++c) {
            auto* s = detail::ComponentCast<Selectable>(*c);
            if (!s->enabled()) continue;
            if (float f = s->visualScale(); f != 1.f) {
                UIPlacement pl;
                place(pl);
                g.k *= f;
                // Scales about the control's own origin O on screen: f * (k * p + b) + (1 - f) *
                // O. With f = 0.9, O.x = 100 and no earlier scale, k is 0.9 and b.x is 10, so x =
                // 100 stays put and x = 200 moves to 190.
                g.b = f * g.b + (1.f - f) * pl.origin;
            }
        }
        UIPlacement pl;
        place(pl);
        pl.clip = g.clip;
        pl.pixelsPerUnit = glm::length(pl.axisX);
        for (uint32_t k = 0; k < n.graphics; ++k, ++c)
            if ((*c)->enabled()) detail::ComponentCast<Graphic>(*c)->placement_ = pl;
        // Comes after the object's own placement is stored, so a mask clips what is under it but
        // not the graphics on the same object.
        if (n.mask && n.mask->enabled()) {
            // A rotated mask clips to the box around its four corners. Intersecting with the
            // inherited clip means that a nested mask can only narrow the area.
            glm::vec2 q[4] = {pl.Map(own.min), pl.Map({own.max.x, own.min.y}), pl.Map(own.max), pl.Map({own.min.x, own.max.y})};
            glm::vec2 lo = q[0], hi = q[0];
            for (auto& p : q) lo = glm::min(lo, p), hi = glm::max(hi, p);
            g.clip = {std::max(g.clip.x, lo.x), std::max(g.clip.y, lo.y), std::min(g.clip.z, hi.x), std::min(g.clip.w, hi.y)};
        }
        geo[i] = g;
    }
    laidOut_ = true;
    // Layout wrote positions (and layout groups sizes): the inputs as they stand now.
    signature_ = Signature();
}

void UISystem::RefreshState() {
    order_.clear();
    orderShadows_.clear();
    const int frame = Time::frameCount();
    for (Node& n : nodes_) {
        if (n.parent < 0) {
            // Parents come first in nodes_, so their final alpha and blocking are ready to
            // inherit: a group of 0.5 inside another of 0.5 gives 0.25.
            n.alpha = 1.f;
            n.blocks = true;
        } else {
            n.alpha = nodes_[static_cast<size_t>(n.parent)].alpha;
            n.blocks = nodes_[static_cast<size_t>(n.parent)].blocks;
        }
        Component* const* c = comps_.data() + n.first + n.groups;
        for (uint32_t k = 0; k < n.cgroups; ++k, ++c) {
            auto* g = detail::ComponentCast<CanvasGroup>(*c);
            if (!g->enabled()) continue;
            // Resets what was gathered so far, including earlier groups on the same object, before
            // this group's own values apply.
            if (g->ignoreParentGroups) {
                n.alpha = 1.f;
                n.blocks = true;
            }
            n.alpha *= g->alpha;
            n.blocks = n.blocks && g->blocksRaycasts;
        }
        c += n.selectables;
        // Start of the node's shadows in comps_. It is stored as an index, parallel to order_, and
        // Render turns it into a pointer.
        const uint32_t shadows = n.first + n.groups + n.cgroups + n.selectables + n.graphics;
        for (uint32_t k = 0; k < n.graphics; ++k, ++c) {
            if (!(*c)->enabled()) continue;
            auto* g = detail::ComponentCast<Graphic>(*c);
            g->placement_.alpha = n.alpha;
            g->placement_.blocksRaycasts = n.blocks;
            g->placement_.frame = frame;
            order_.push_back(g);
            orderShadows_.push_back({shadows, n.shadows});
        }
    }
}

// Populate must not start a layout pass: that would clear order_ while Render walks it, and a
// rebuild would also invalidate the shadows pointer.
void UISystem::Emit(Graphic* g, Component* const* shadows, uint32_t shadowCount) {
    const UIPlacement& pl = g->placement_;
    UIMesh& mesh = scratch_;  // its pieces keep their capacity from graphic to graphic
    mesh.pieces.clear();
    g->Populate(mesh);
    if (mesh.pieces.empty()) return;
    UIDrawList& dl = FrameUIDrawList();
    // Takes a piece from the graphic's local units to screen pixels; the offset is added before
    // mapping, so shadows scale and turn with the graphic.
    auto push = [&](const UIMesh::Piece& p, glm::vec2 offset, glm::vec4 col) {
        col.a *= pl.alpha;
        if (col.a <= 0.f) return;
        UIQuad q;
        glm::vec2 c[4];
        for (int i = 0; i < 4; ++i) c[i] = pl.Map(p.p[i] + offset);
        glm::vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
        glm::vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
        // Drops quads wholly outside the clip rectangle; the rest carry the clip along for the
        // renderer.
        if (hi.x < pl.clip.x || hi.y < pl.clip.y || lo.x > pl.clip.z || lo.y > pl.clip.w) return;
        q.min = lo;
        q.max = hi;
        // A negative radius marks a piece whose four corners must be kept as given. Rotated
        // placements need them as well, since min and max only describe the surrounding box.
        if (p.radius < 0.f || !pl.AxisAligned()) {
            q.useCorners = true;
            for (int i = 0; i < 4; ++i) q.corners[i] = c[i];
        }
        q.uvMin = p.uvMin;
        q.uvMax = p.uvMax;
        q.color = col;
        q.texture = p.texture;
        q.cornerRadius = p.radius > 0.f ? p.radius * pl.pixelsPerUnit : 0.f;
        q.clip = pl.clip;
        dl.quads.push_back(q);
    };
    // The object's shadows in attachment order, from the node list (rebuilt when a component
    // comes or goes): casting every component of every graphic's object was a fifth of this.
    for (uint32_t k = 0; k < shadowCount; ++k) {
        // The cast relies on AddNodes having put only Shadow components in this range.
        auto* s = static_cast<Shadow*>(shadows[k]);
        if (s->IsDestroyed() || !s->enabled()) continue;
        for (int i = 0; i < s->Copies(); ++i)
            for (auto& p : mesh.pieces) {
                glm::vec4 col = s->effectColor;
                // With a shadow alpha of 0.5 on a piece of alpha 0.5 the copy gets 0.25, and push
                // then applies the group alpha too.
                if (s->useGraphicAlpha) col.a *= p.color.a;
                push(p, s->Offset(i), col);
            }
    }
    // Pushed last, so the graphic covers its shadows.
    for (auto& p : mesh.pieces) push(p, {0, 0}, p.color);
}

void UISystem::Render() {
    Layout();
    // Clears the quads only; the list's triangle meshes belong to the developer overlay and stay.
    FrameUIDrawList().Clear();
    for (size_t i = 0; i < order_.size(); ++i)
        if (order_[i]->isActiveAndEnabled()) Emit(order_[i], comps_.data() + orderShadows_[i].first, orderShadows_[i].count);
}

// ---------------------------------------------------------------------------------------------
// Hit test and pointer dispatch

std::vector<RaycastResult> UISystem::RaycastAll(glm::vec2 p) {
    // Groups, activity and positions may have changed since the last pass this frame, and a hit
    // test on stale placements would let touches through (or block them): the pass lays out again
    // only what changed.
    Layout();
    std::vector<RaycastResult> out;
    // Walks the drawing order from its end, so the topmost hit comes first and callers can use
    // front().
    for (size_t i = order_.size(); i-- > 0;) {
        Graphic* g = order_[i];
        if (!g->raycastTarget || !g->placement_.blocksRaycasts || !g->isActiveAndEnabled()) continue;
        if (g->HitTest(p)) out.push_back({g->gameObject(), g});
    }
    return out;
}

Component* UISystem::HandlerFor(GameObject* go, bool drag) const {
    // Climbs from the hit object to the nearest active handler, so a press on a button's label
    // reaches the button. With drag set, handlers that do not take drags are passed over, which
    // lets a drag reach a container further up.
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && c->isActiveAndEnabled() && (!drag || h->HandlesDrag())) return c.get();
        }
    return nullptr;
}

// The control under a free mouse is hovered (its highlight, and the hand cursor). Checked when the
// pointer moves, and a few times a second for windows that appear under a still pointer.
void UISystem::UpdateHover(bool held) {
    glm::vec2 pos = Input::mousePosition();
    const int frame = Time::frameCount();
    // Nothing is hovered until the pointer has first moved.
    if (pos != hoverPos_) hoverSeen_ = true;
    if (!hoverSeen_ || (pos == hoverPos_ && frame - hoverFrame_ < 10 && !held)) return;
    hoverPos_ = pos;
    hoverFrame_ = frame;
    Selectable* now = nullptr;
    // While a button is held or the window lacks focus, now stays null, so an existing highlight
    // is taken away.
    if (!held && Input::hasFocus()) {
        auto hits = RaycastAll(pos);
        if (!hits.empty())
            if (auto* s = dynamic_cast<Selectable*>(HandlerFor(hits.front().gameObject)); s && s->IsInteractable()) now = s;
    }
    auto* before = dynamic_cast<Selectable*>(hovered_.get());
    if (before != now) {
        if (before) before->SetHovered(false);
        if (now) now->SetHovered(true);
        hovered_ = now;
    }
    Input::SetCursor(now ? Input::Cursor::Hand : Input::Cursor::Arrow);
}

void UISystem::AfterUpdate(float, float) {
    bool down = Input::GetMouseButtonDown(), held = Input::GetMouseButton(), up = Input::GetMouseButtonUp();
    UpdateHover(held);
    // pressActive_ keeps the handling going from the press until its release, even in a frame
    // where the button state reports nothing.
    if (!down && !held && !up && !pressActive_) return;
    glm::vec2 pos = Input::mousePosition();
    if (down) {
        auto hits = RaycastAll(pos);
        Component* h = hits.empty() ? nullptr : HandlerFor(hits.front().gameObject);
        pressed_ = h;
        // May differ from pressed_: a button inside a scrolling list takes the press while the
        // list is the candidate for the drag.
        dragger_ = hits.empty() ? nullptr : HandlerFor(hits.front().gameObject, true);
        dragging_ = false;
        pressActive_ = true;
        pointer_ = {};
        pointer_.position = pointer_.pressPosition = pos;
        pointer_.pressed = h ? h->gameObject() : nullptr;
        auto* ph = dynamic_cast<PointerHandler*>(h);
        // A press on empty space, or on a control that does not want selection, clears the current
        // one. This happens before OnPointerDown.
        SetSelected(ph && ph->WantsSelection() ? h : nullptr);
        if (ph) ph->OnPointerDown(pointer_);
    }
    if (held && pressActive_ && !down) {
        glm::vec2 delta = pos - pointer_.position;
        pointer_.delta = delta;
        pointer_.position = pos;
        auto* dh = dynamic_cast<PointerHandler*>(dragger_.get());
        // Measured from the press point and not from the last frame, so a slow drag also gets past
        // the threshold.
        if (dh && !dragging_ && glm::length(pos - pointer_.pressPosition) >= kDragThreshold) {
            dragging_ = true;
            // Once another component takes over as a drag, the pressed control gets OnPointerUp
            // and is forgotten, so the release cannot click it. If one component has both roles it
            // stays pressed and can still be clicked.
            if (pressed_.get() != dragger_.get())
                if (auto* ph = dynamic_cast<PointerHandler*>(pressed_.get())) {
                    ph->OnPointerUp(pointer_);
                    pressed_.reset();
                }
            dh->OnBeginDrag(pointer_);
        }
        if (dh && dragging_ && delta != glm::vec2(0.f)) dh->OnDrag(pointer_);
    }
    if (up && pressActive_) {
        pressActive_ = false;
        pointer_.delta = pos - pointer_.position;
        pointer_.position = pos;
        if (dragging_) {
            dragging_ = false;
            if (auto* dh = dynamic_cast<PointerHandler*>(dragger_.get())) {
                // Passes on movement that arrived together with the release, so the drag ends at
                // the final position.
                if (pointer_.delta != glm::vec2(0.f)) dh->OnDrag(pointer_);
                dh->OnEndDrag(pointer_);
            }
        }
        dragger_.reset();
        Component* h = pressed_.get();
        // Cleared before the callbacks, so the press is already over if a handler causes more UI
        // work.
        pressed_.reset();
        if (auto* ph = dynamic_cast<PointerHandler*>(h)) {
            ph->OnPointerUp(pointer_);
            // Hit-tested again after OnPointerUp, which may have changed the UI. A click needs the
            // same handler under the pointer, not the same graphic, so pressing the label and
            // releasing on the button's edge counts.
            auto hits = RaycastAll(pos);
            Component* over = hits.empty() ? nullptr : HandlerFor(hits.front().gameObject);
            // The handler may have been destroyed by its own OnPointerUp.
            if (over == h && h && !h->IsDestroyed()) ph->OnPointerClick(pointer_);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// EventSystem

bool EventSystem::IsPointerOverUIObject() { return IsPointerOverUIObject(Input::mousePosition()); }

// Any graphic that blocks raycasts counts, even one without a handler above it.
bool EventSystem::IsPointerOverUIObject(glm::vec2 p) { return !RaycastAll(p).empty(); }

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 p) {
    if (!Runtime::Exists()) return {};
    // Looks the system up without creating it: with no UI there is nothing to hit. SetSelected
    // goes through Instance and does create it.
    UISystem* ui = Runtime::Get().GetSystem<UISystem>();
    return ui ? ui->RaycastAll(p) : std::vector<RaycastResult>{};
}

Component* EventSystem::currentSelected() {
    if (!Runtime::Exists()) return nullptr;
    UISystem* ui = Runtime::Get().GetSystem<UISystem>();
    return ui ? ui->selected() : nullptr;
}

void EventSystem::SetSelected(Component* h) {
    if (UISystem* ui = UISystem::Instance()) ui->SetSelected(h);
}

}  // namespace engine
