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
        anchoredPosition_ = now - (a0 + (a1 - a0) * pivot_);
        written_ = now;
        hasWritten_ = true;
        return;
    }
    if (now != written_) {
        anchoredPosition_ += now - written_;
        written_ = now;
    }
}

glm::vec2 RectTransform::anchoredPosition() const {
    AdoptTransformMoves();
    return anchoredPosition_;
}

void RectTransform::SetAnchorMin(glm::vec2 a) {
    AdoptTransformMoves();
    anchorMin_ = a;
    Relayout();
}
void RectTransform::SetAnchorMax(glm::vec2 a) {
    AdoptTransformMoves();
    anchorMax_ = a;
    Relayout();
}
void RectTransform::SetAnchors(glm::vec2 mn, glm::vec2 mx) {
    AdoptTransformMoves();
    anchorMin_ = mn;
    anchorMax_ = mx;
    Relayout();
}
void RectTransform::SetPivot(glm::vec2 p) {
    AdoptTransformMoves();
    pivot_ = p;
    Relayout();
}
void RectTransform::SetAnchoredPosition(glm::vec2 p) {
    AdoptTransformMoves();
    anchoredPosition_ = p;
    Relayout();
}
void RectTransform::SetSizeDelta(glm::vec2 s) {
    AdoptTransformMoves();
    sizeDelta_ = s;
    Relayout();
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (glm::vec2(1.f) - pivot_); }

void RectTransform::SetOffsetMin(glm::vec2 o) {
    glm::vec2 off = o - offsetMin();
    AdoptTransformMoves();
    sizeDelta_ -= off;
    anchoredPosition_ += off * (glm::vec2(1.f) - pivot_);
    Relayout();
}
void RectTransform::SetOffsetMax(glm::vec2 o) {
    glm::vec2 off = o - offsetMax();
    AdoptTransformMoves();
    sizeDelta_ += off;
    anchoredPosition_ += off * pivot_;
    Relayout();
}

void RectTransform::SetStretch(float inset) {
    AdoptTransformMoves();
    anchorMin_ = glm::vec2(0.f);
    anchorMax_ = glm::vec2(1.f);
    sizeDelta_ = glm::vec2(-2.f * inset);
    anchoredPosition_ = glm::vec2(0.f);
    Relayout();
}

void RectTransform::SetPlacement(glm::vec2 ap, glm::vec2 position, glm::vec2 size) {
    AdoptTransformMoves();
    anchorMin_ = anchorMax_ = pivot_ = ap;
    anchoredPosition_ = position;
    sizeDelta_ = size;
    Relayout();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    glm::vec2 span = ParentRect().size() * (anchorMax_ - anchorMin_);
    AdoptTransformMoves();
    sizeDelta_[axis] = size - span[axis];
    Relayout();
}

UIRect RectTransform::ParentRect() const {
    Transform* p = gameObject() ? transform()->parent() : nullptr;
    if (p)
        if (auto* prt = p->gameObject()->GetComponent<RectTransform>()) return prt->rect();
    return UIRect{};
}

UIRect RectTransform::rect() const {
    UIRect pr = ParentRect();
    glm::vec2 span = pr.size() * (anchorMax_ - anchorMin_);
    glm::vec2 size = span + sizeDelta_;
    UIRect r;
    r.min = -pivot_ * size;
    r.max = r.min + size;
    return r;
}

void RectTransform::ApplyLayout(const UIRect& pr) {
    AdoptTransformMoves();
    glm::vec2 a0 = pr.min + pr.size() * anchorMin_;
    glm::vec2 a1 = pr.min + pr.size() * anchorMax_;
    glm::vec2 p = a0 + (a1 - a0) * pivot_ + anchoredPosition_;
    glm::vec3 lp = transform()->localPosition();
    if (lp.x != p.x || lp.y != p.y) transform()->SetLocalPosition({p.x, p.y, lp.z});
    written_ = p;
    hasWritten_ = true;
}

void RectTransform::Relayout() {
    if (!gameObject()) return;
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

RectTransform* GetRect(GameObject* go) {
    if (!go) return nullptr;
    if (auto* rt = go->GetComponent<RectTransform>()) return rt;
    return go->AddComponent<RectTransform>();
}

}  // namespace engine
