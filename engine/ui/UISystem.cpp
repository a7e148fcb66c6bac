#include "engine/ui/UISystem.h"

#include <algorithm>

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

struct WalkState {
    UIRect parentRect;
    float alpha = 1.f;
    bool blocks = true;
    glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};
    // Extra screen-space scaling of pressed controls: p' = k * p + b.
    float k = 1.f;
    glm::vec2 b{0.f};
};

UISystem* UISystem::Instance() {
    if (!Runtime::Exists()) return nullptr;
    Runtime& rt = Runtime::Get();
    if (auto* s = rt.GetSystem<UISystem>()) return s;
    return rt.AddSystem<UISystem>();
}

void UISystem::RegisterCanvas(Canvas* c) {
    for (auto& r : canvases_)
        if (r.get() == c) return;
    c->enableOrder_ = ++canvasSeq_;
    canvases_.push_back(c);
}

void UISystem::UnregisterCanvas(Canvas* c) {
    std::erase_if(canvases_, [c](const Ref<Canvas>& r) { return !r || r.get() == c; });
}

Component* UISystem::selected() const { return selected_.get(); }

void UISystem::SetSelected(Component* c) {
    if (c == selected_.get()) return;
    Component* old = selected_.get();
    selected_ = c;
    if (auto* h = dynamic_cast<PointerHandler*>(old)) h->OnDeselect();
    if (auto* h = dynamic_cast<PointerHandler*>(c)) h->OnSelect();
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

void UISystem::LayoutIfStale() {
    if (layoutFrame_ != Time::frameCount()) Layout();
}

void UISystem::Layout() {
    layoutFrame_ = Time::frameCount();
    order_.clear();
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
    std::vector<Canvas*> list;
    for (auto& r : canvases_)
        if (r->isActiveAndEnabled() && r->isRootCanvas()) list.push_back(r.get());
    std::stable_sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder || (a->sortingOrder == b->sortingOrder && a->enableOrder_ < b->enableOrder_);
    });
    for (Canvas* c : list) {
        c->Fit();
        WalkState st;
        // The canvas's own placement: its parent rect is the zero rect at the screen origin.
        Walk(c->gameObject(), st);
    }
}

void UISystem::Walk(GameObject* go, const WalkState& parent) {
    if (!go->activeSelf() || go->IsDestroyed()) return;
    WalkState st = parent;
    auto* rt = go->GetComponent<RectTransform>();
    UIRect own{};
    if (rt) {
        rt->ApplyLayout(parent.parentRect);
        glm::vec2 size = parent.parentRect.size() * (rt->anchorMax() - rt->anchorMin()) + rt->sizeDelta();
        own.min = -rt->pivot() * size;
        own.max = own.min + size;
    }
    for (auto* lg : go->GetComponents<LayoutGroup>())
        if (lg->enabled()) lg->Arrange(own);

    for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        if (g->ignoreParentGroups) {
            st.alpha = 1.f;
            st.blocks = true;
        }
        st.alpha *= g->alpha;
        st.blocks = st.blocks && g->blocksRaycasts;
    }

    Transform* tf = go->transform();
    auto place = [&](UIPlacement& pl) {
        glm::vec2 o(tf->TransformPoint({0, 0, 0}));
        glm::vec2 x = glm::vec2(tf->TransformPoint({1, 0, 0})) - o;
        glm::vec2 y = glm::vec2(tf->TransformPoint({0, 1, 0})) - o;
        pl.origin = st.k * o + st.b;
        pl.axisX = st.k * x;
        pl.axisY = st.k * y;
    };
    // A held control with a press scale shrinks (or grows) with everything under it.
    for (Selectable* s : go->GetComponents<Selectable>()) {
        if (!s->enabled()) continue;
        s->UpdateVisual();
        if (float f = s->visualScale(); f != 1.f) {
            UIPlacement pl;
            place(pl);
            st.k *= f;
            st.b = f * st.b + (1.f - f) * pl.origin;
        }
    }
    UIPlacement pl;
    place(pl);
    pl.clip = st.clip;
    pl.alpha = st.alpha;
    pl.blocksRaycasts = st.blocks;
    pl.pixelsPerUnit = glm::length(pl.axisX);
    pl.frame = Time::frameCount();
    for (Graphic* g : go->GetComponents<Graphic>()) {
        if (!g->enabled()) continue;
        g->placement_ = pl;
        order_.push_back(g);
    }
    if (go->GetComponent<RectMask2D>() && go->GetComponent<RectMask2D>()->enabled()) {
        glm::vec2 c[4] = {pl.Map(own.min), pl.Map({own.max.x, own.min.y}), pl.Map(own.max), pl.Map({own.min.x, own.max.y})};
        glm::vec2 lo = c[0], hi = c[0];
        for (auto& p : c) lo = glm::min(lo, p), hi = glm::max(hi, p);
        st.clip = {std::max(st.clip.x, lo.x), std::max(st.clip.y, lo.y), std::min(st.clip.z, hi.x), std::min(st.clip.w, hi.y)};
    }
    st.parentRect = own;
    // Over a copy: layout never changes the hierarchy, but keep the walk safe anyway.
    std::vector<Transform*> kids = tf->children();
    for (Transform* c : kids) Walk(c->gameObject(), st);
}

void UISystem::Emit(Graphic* g) {
    const UIPlacement& pl = g->placement_;
    UIMesh mesh;
    g->Populate(mesh);
    if (mesh.pieces.empty()) return;
    UIDrawList& dl = FrameUIDrawList();
    auto push = [&](const UIMesh::Piece& p, glm::vec2 offset, glm::vec4 col) {
        col.a *= pl.alpha;
        if (col.a <= 0.f) return;
        UIQuad q;
        glm::vec2 c[4];
        for (int i = 0; i < 4; ++i) c[i] = pl.Map(p.p[i] + offset);
        glm::vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
        glm::vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
        if (hi.x < pl.clip.x || hi.y < pl.clip.y || lo.x > pl.clip.z || lo.y > pl.clip.w) return;
        q.min = lo;
        q.max = hi;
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
    for (Shadow* s : g->gameObject()->GetComponents<Shadow>()) {
        if (!s->enabled()) continue;
        for (int i = 0; i < s->Copies(); ++i)
            for (auto& p : mesh.pieces) {
                glm::vec4 col = s->effectColor;
                if (s->useGraphicAlpha) col.a *= p.color.a;
                push(p, s->Offset(i), col);
            }
    }
    for (auto& p : mesh.pieces) push(p, {0, 0}, p.color);
}

void UISystem::Render() {
    Layout();
    FrameUIDrawList().Clear();
    for (Graphic* g : order_)
        if (g->isActiveAndEnabled()) Emit(g);
}

// ---------------------------------------------------------------------------------------------
// Hit test and pointer dispatch

std::vector<RaycastResult> UISystem::RaycastAll(glm::vec2 p) {
    // A fresh layout: groups, activity and positions may have changed since the last one this
    // frame, and a hit test on stale placements would let touches through (or block them).
    Layout();
    std::vector<RaycastResult> out;
    for (size_t i = order_.size(); i-- > 0;) {
        Graphic* g = order_[i];
        if (!g->raycastTarget || !g->placement_.blocksRaycasts || !g->isActiveAndEnabled()) continue;
        if (g->HitTest(p)) out.push_back({g->gameObject(), g});
    }
    return out;
}

Component* UISystem::HandlerFor(GameObject* go, bool drag) const {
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
    if (pos != hoverPos_) hoverSeen_ = true;
    if (!hoverSeen_ || (pos == hoverPos_ && frame - hoverFrame_ < 10 && !held)) return;
    hoverPos_ = pos;
    hoverFrame_ = frame;
    Selectable* now = nullptr;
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
    if (!down && !held && !up && !pressActive_) return;
    glm::vec2 pos = Input::mousePosition();
    if (down) {
        auto hits = RaycastAll(pos);
        Component* h = hits.empty() ? nullptr : HandlerFor(hits.front().gameObject);
        pressed_ = h;
        dragger_ = hits.empty() ? nullptr : HandlerFor(hits.front().gameObject, true);
        dragging_ = false;
        pressActive_ = true;
        pointer_ = {};
        pointer_.position = pointer_.pressPosition = pos;
        pointer_.pressed = h ? h->gameObject() : nullptr;
        auto* ph = dynamic_cast<PointerHandler*>(h);
        SetSelected(ph && ph->WantsSelection() ? h : nullptr);
        if (ph) ph->OnPointerDown(pointer_);
    }
    if (held && pressActive_ && !down) {
        glm::vec2 delta = pos - pointer_.position;
        pointer_.delta = delta;
        pointer_.position = pos;
        auto* dh = dynamic_cast<PointerHandler*>(dragger_.get());
        if (dh && !dragging_ && glm::length(pos - pointer_.pressPosition) >= kDragThreshold) {
            dragging_ = true;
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
                if (pointer_.delta != glm::vec2(0.f)) dh->OnDrag(pointer_);
                dh->OnEndDrag(pointer_);
            }
        }
        dragger_.reset();
        Component* h = pressed_.get();
        pressed_.reset();
        if (auto* ph = dynamic_cast<PointerHandler*>(h)) {
            ph->OnPointerUp(pointer_);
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

bool EventSystem::IsPointerOverUIObject(glm::vec2 p) { return !RaycastAll(p).empty(); }

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 p) {
    if (!Runtime::Exists()) return {};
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
