/*
 * Computes layout rectangles from anchors, pivot, offset and size, and keeps them in step with the
 * Transform's local position. Each setter takes a snapshot, adopts any outside move of the
 * Transform, edits its fields, places itself again through Relayout, and then counts a change if
 * something differs. That shared counter, together with the structure epoch, decides when the
 * rectangles cached by rect() are stale. Sizes are derived down from the parent's rectangle, while
 * positions reach the screen through the Transform.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

void RectTransform::AdoptTransformMoves() const {
    if (!gameObject()) return;
    glm::vec2 now(transform()->localPosition());
    if (!hasWritten_) {
        // Until the first layout the Transform's local position is the truth (an object placed
        // by SetLocalPosition before it was ever laid out stays where it was put).
        UIRect pr = ParentRect();
        glm::vec2 a0 = pr.min + pr.size() * anchorMin_, a1 = pr.min + pr.size() * anchorMax_;
        // The inverse of the formula in ApplyLayout: whatever the anchors do not explain becomes
        // anchoredPosition, so the next layout puts the object back where it stands.
        anchoredPosition_ = now - (a0 + (a1 - a0) * pivot_);
        written_ = now;
        hasWritten_ = true;
        return;
    }
    if (now != written_) {
        // Adds only the difference: if 10 was written and the Transform now reads 25,
        // anchoredPosition grows by 15.
        anchoredPosition_ += now - written_;
        written_ = now;
    }
}

glm::vec2 RectTransform::anchoredPosition() const {
    AdoptTransformMoves();
    return anchoredPosition_;
}

void RectTransform::SetAnchorMin(glm::vec2 a) {
    // Taken before the adoption, so a Transform move picked up here counts as a change too.
    // Adoption in turn must come before the edit, because a first-time position is derived from
    // the old anchors. The other setters keep the same order.
    const State before = Snapshot();
    AdoptTransformMoves();
    anchorMin_ = a;
    Relayout();
    CountChange(before);
}
void RectTransform::SetAnchorMax(glm::vec2 a) {
    const State before = Snapshot();
    AdoptTransformMoves();
    anchorMax_ = a;
    Relayout();
    CountChange(before);
}
void RectTransform::SetAnchors(glm::vec2 mn, glm::vec2 mx) {
    const State before = Snapshot();
    AdoptTransformMoves();
    anchorMin_ = mn;
    anchorMax_ = mx;
    Relayout();
    CountChange(before);
}
void RectTransform::SetPivot(glm::vec2 p) {
    const State before = Snapshot();
    AdoptTransformMoves();
    pivot_ = p;
    Relayout();
    CountChange(before);
}
void RectTransform::SetAnchoredPosition(glm::vec2 p) {
    const State before = Snapshot();
    AdoptTransformMoves();
    anchoredPosition_ = p;
    Relayout();
    CountChange(before);
}
void RectTransform::SetSizeDelta(glm::vec2 s) {
    const State before = Snapshot();
    AdoptTransformMoves();
    sizeDelta_ = s;
    Relayout();
    CountChange(before);
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (glm::vec2(1.f) - pivot_); }

void RectTransform::SetOffsetMin(glm::vec2 o) {
    const State before = Snapshot();
    // Moves the lower-left corner and leaves the upper-right one still. With sizeDelta 100, pivot
    // 0.5 and position 0, offsetMin is -50; setting -30 gives off = 20, size 80 and position 10,
    // so offsetMax stays 10 + 40 = 50.
    glm::vec2 off = o - offsetMin();
    AdoptTransformMoves();
    sizeDelta_ -= off;
    anchoredPosition_ += off * (glm::vec2(1.f) - pivot_);
    Relayout();
    CountChange(before);
}
void RectTransform::SetOffsetMax(glm::vec2 o) {
    const State before = Snapshot();
    // The mirror case: the size grows by off, and the pivot moves by its own fraction of it, which
    // holds offsetMin in place.
    glm::vec2 off = o - offsetMax();
    AdoptTransformMoves();
    sizeDelta_ += off;
    anchoredPosition_ += off * pivot_;
    Relayout();
    CountChange(before);
}

void RectTransform::SetStretch(float inset) {
    const State before = Snapshot();
    AdoptTransformMoves();
    anchorMin_ = glm::vec2(0.f);
    anchorMax_ = glm::vec2(1.f);
    sizeDelta_ = glm::vec2(-2.f * inset);
    anchoredPosition_ = glm::vec2(0.f);
    Relayout();
    CountChange(before);
}

void RectTransform::SetPlacement(glm::vec2 ap, glm::vec2 position, glm::vec2 size) {
    const State before = Snapshot();
    AdoptTransformMoves();
    anchorMin_ = anchorMax_ = pivot_ = ap;
    anchoredPosition_ = position;
    sizeDelta_ = size;
    Relayout();
    CountChange(before);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    const State before = Snapshot();
    glm::vec2 span = ParentRect().size() * (anchorMax_ - anchorMin_);
    AdoptTransformMoves();
    // Only the part beyond the anchor span is stored. For a size of 300 with anchors 0..1 in a
    // parent 400 wide, sizeDelta becomes -100.
    sizeDelta_[axis] = size - span[axis];
    Relayout();
    CountChange(before);
}

UIRect RectTransform::ParentRect() const {
    Transform* p = gameObject() ? transform()->parent() : nullptr;
    if (p)
        if (auto* prt = p->gameObject()->GetComponent<RectTransform>()) return prt->rect();
    // Without a parent RectTransform the rectangle is empty at the origin, so anchors add nothing
    // and sizeDelta is the full size.
    return UIRect{};
}

UIRect RectTransform::rect() const {
    // Kept while no RectTransform changed and the hierarchy stood still: every graphic asks for
    // its rectangle each frame, and each answer otherwise walks up to the canvas.
    if (rectChanges_ == changes_ && rectEpoch_ == detail::gStructureEpoch) return rect_;
    UIRect pr = ParentRect();
    glm::vec2 span = pr.size() * (anchorMax_ - anchorMin_);
    glm::vec2 size = span + sizeDelta_;
    UIRect r;
    // The pivot is the origin: size 100 with pivot 0.25 spans -25 to 75.
    r.min = -pivot_ * size;
    r.max = r.min + size;
    rect_ = r;
    rectChanges_ = changes_;
    rectEpoch_ = detail::gStructureEpoch;
    return r;
}

void RectTransform::ApplyLayout(const UIRect& pr) {
    AdoptTransformMoves();
    glm::vec2 a0 = pr.min + pr.size() * anchorMin_;
    glm::vec2 a1 = pr.min + pr.size() * anchorMax_;
    glm::vec2 p = a0 + (a1 - a0) * pivot_ + anchoredPosition_;
    glm::vec3 lp = transform()->localPosition();
    if (lp.x != p.x || lp.y != p.y) transform()->SetLocalPosition({p.x, p.y, lp.z});
    // Remembering our own write keeps AdoptTransformMoves from taking it for an outside move and
    // adding it to anchoredPosition again.
    written_ = p;
    hasWritten_ = true;
}

void RectTransform::CountChange(const State& b) const {
    // Setting equal values counts nothing, so LayoutGroup::Arrange can repeat its calls on settled
    // children without making the cached rectangles stale.
    if (b.anchorMin != anchorMin_ || b.anchorMax != anchorMax_ || b.pivot != pivot_ ||
        b.anchoredPosition != anchoredPosition_ || b.sizeDelta != sizeDelta_)
        ++changes_;
}

void RectTransform::Relayout() {
    if (!gameObject()) return;
    // Places this object alone; its children's local positions wait for their own ApplyLayout.
    ApplyLayout(ParentRect());
}

void RectTransform::GetWorldCorners(glm::vec2 out[4]) const {
    UIRect r = rect();
    const glm::vec2 c[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    for (int i = 0; i < 4; ++i) out[i] = glm::vec2(transform()->TransformPoint({c[i].x, c[i].y, 0.f}));
}

UIRect RectTransform::screenRect() const {
    glm::vec2 c[4];
    GetWorldCorners(c);
    // Starts from a real corner; an empty rectangle at zero would stretch the box to include the
    // screen origin.
    UIRect r{c[0], c[0]};
    for (auto& p : c) {
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

GameObject* CreateUIObject(const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<RectTransform>();
    return go;
}

// Null in gives null out; otherwise the result is non-null as long as the component can be added,
// and repeated calls reuse the one already there.
RectTransform* GetRect(GameObject* go) {
    if (!go) return nullptr;
    if (auto* rt = go->GetComponent<RectTransform>()) return rt;
    return go->AddComponent<RectTransform>();
}

}  // namespace engine
