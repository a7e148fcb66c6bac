/*
 * Turns an image into quads in its own local space and tests screen points against a graphic's
 * rectangle. Image::Populate takes its area from DrawRect, then emits one whole rectangle, a
 * cropped strip for a linear fill, or triangles through RadialFill; UIMesh keeps the pieces in the
 * order they were added. HitTest runs the other way, from screen pixels back to local units, and
 * relies on the placement stored by the last layout, so it fails until one has been made.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

void UIMesh::AddRect(const UIRect& r, glm::vec4 color, const UITexture* tex, glm::vec2 uvMin, glm::vec2 uvMax,
                     float radius) {
    Piece p;
    p.p[0] = r.min;
    p.p[1] = {r.max.x, r.min.y};
    p.p[2] = r.max;
    p.p[3] = {r.min.x, r.max.y};
    p.uvMin = uvMin;
    p.uvMax = uvMax;
    p.color = color;
    p.texture = tex;
    p.radius = radius;
    pieces.push_back(p);
}

void UIMesh::AddQuad(const glm::vec2 q[4], glm::vec4 color, const UITexture* tex, glm::vec2 uvMin, glm::vec2 uvMax) {
    Piece p;
    for (int i = 0; i < 4; ++i) p.p[i] = q[i];
    p.uvMin = uvMin;
    p.uvMax = uvMax;
    p.color = color;
    p.texture = tex;
    p.radius = -1.f;  // explicit corners
    pieces.push_back(p);
}

RectTransform* Graphic::rectTransform() const { return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr; }

// Clipping is tested in screen pixels before the point is mapped back. The rectangle tested is the
// full rect(), not Image::DrawRect(), so the margins left by preserveAspect still count as hits.
bool Graphic::HitTest(glm::vec2 s) const {
    const UIPlacement& pl = placement_;
    if (pl.frame < 0) return false;
    if (s.x < pl.clip.x || s.y < pl.clip.y || s.x > pl.clip.z || s.y > pl.clip.w) return false;
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    // Back to local space through the inverse of the placement's 2x2 map.
    glm::mat2 m(pl.axisX, pl.axisY);
    float det = glm::determinant(m);
    // A transform scaled to nothing on an axis has no inverse; dividing by its determinant would
    // give infinities or NaN.
    if (std::abs(det) < 1e-12f) return false;
    glm::vec2 local = glm::inverse(m) * (s - pl.origin);
    return rt->rect().Contains(local);
}

// ---------------------------------------------------------------------------------------------
// Image

UIRect Image::DrawRect() const {
    RectTransform* rt = rectTransform();
    UIRect r = rt ? rt->rect() : UIRect{};
    if (preserveAspect && sprite && sprite.size.x > 0 && sprite.size.y > 0 && r.width() > 0 && r.height() > 0) {
        float want = sprite.size.x / sprite.size.y;
        float have = r.width() / r.height();
        glm::vec2 c = r.center();
        glm::vec2 half = r.size() * 0.5f;
        // The longer side shrinks about the centre. A 200x100 rectangle with a 50x50 sprite has
        // want 1 and have 2, so half.x becomes 50 and the result is 100x100.
        if (have > want)
            half.x = half.y * want;
        else
            half.y = half.x / want;
        r.min = c - half;
        r.max = c + half;
    }
    return r;
}

void Image::SetNativeSize() {
    if (!sprite) return;
    if (RectTransform* rt = rectTransform()) {
        rt->SetSizeWithCurrentAnchors(0, sprite.size.x);
        rt->SetSizeWithCurrentAnchors(1, sprite.size.y);
    }
}

namespace {

// Maps a local point to the sprite's uv by its fraction of the rectangle. The floor on the size
// keeps a flat rectangle from dividing by zero.
glm::vec2 UvAt(const Sprite& s, const UIRect& r, glm::vec2 p) {
    glm::vec2 t = (p - r.min) / glm::max(r.size(), glm::vec2(1e-6f));
    return s.uvMin + (s.uvMax - s.uvMin) * t;
}

// The point where the ray from the centre at `angle` (radians) leaves the rectangle.
glm::vec2 Edge(const UIRect& r, float angle) {
    glm::vec2 c = r.center(), h = r.size() * 0.5f;
    glm::vec2 d(std::cos(angle), std::sin(angle));
    // Distance along the ray to the vertical sides, and below to the horizontal ones; the nearer
    // is where it leaves. A ray parallel to a pair of sides never meets them, so it gets a huge
    // distance instead of a division by zero.
    float tx = std::abs(d.x) > 1e-7f ? h.x / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-7f ? h.y / std::abs(d.y) : 1e30f;
    return c + d * std::min(tx, ty);
}

// A filled sector of the rectangle, as triangles (quads with a repeated corner). The sector
// runs from the origin's direction through 360 * amount degrees; it is split at the corners so
// each triangle has one edge on one side of the rectangle and covers exactly its part.
void RadialFill(const Image& img, const UIRect& r, UIMesh& out, glm::vec4 col) {
    constexpr float kPi = 3.14159265358979f;
    const float starts[4] = {-kPi / 2, 0.f, kPi / 2, kPi};  // bottom, right, top, left
    float a0 = starts[std::clamp(img.fillOrigin, 0, 3)];
    float sweep = 2.f * kPi * std::clamp(img.fillAmount, 0.f, 1.f);
    float dir = img.fillClockwise ? -1.f : 1.f;
    glm::vec2 h = r.size() * 0.5f;
    // Angle of the top-right corner, pi/4 for a square; the other three follow by mirroring.
    float ca = std::atan2(h.y, h.x);
    const float corners[4] = {ca, kPi - ca, kPi + ca, 2 * kPi - ca};
    // Breakpoints along the sweep, as offsets from a0 in [0, sweep].
    std::vector<float> cuts = {0.f, sweep};
    for (int turn = 0; turn < 2; ++turn)
        for (float c : corners) {
            // Distance from the start to the corner in the sweep's own direction, folded into one
            // turn. For a square filled clockwise from the bottom, the top-right corner gives
            // -pi/2 - pi/4 = -3pi/4, which folds to 5pi/4.
            float off = dir > 0 ? c - a0 : a0 - c;
            off = std::fmod(off, 2 * kPi);
            if (off < 0) off += 2 * kPi;
            off += turn * 2 * kPi;
            if (off > 1e-6f && off < sweep - 1e-6f) cuts.push_back(off);
        }
    // Corners were added in angle order from the right, not sweep order; neighbouring cuts must be
    // adjacent for each pair to bound one triangle.
    std::sort(cuts.begin(), cuts.end());
    glm::vec2 c = r.center();
    const UITexture* tex = img.sprite.texture;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i + 1] - cuts[i] < 1e-7f) continue;
        glm::vec2 p0 = Edge(r, a0 + dir * cuts[i]);
        glm::vec2 p1 = Edge(r, a0 + dir * cuts[i + 1]);
        if (dir < 0) std::swap(p0, p1);  // counter-clockwise corners
        glm::vec2 q[4] = {c, p0, p1, p1};
        glm::vec2 uvMin(0), uvMax(1);
        if (tex) {
            // Bounding uv of the triangle: the quad contract has no per-corner uv.
            glm::vec2 lo = glm::min(c, glm::min(p0, p1)), hi = glm::max(c, glm::max(p0, p1));
            uvMin = UvAt(img.sprite, r, lo);
            uvMax = UvAt(img.sprite, r, hi);
        }
        out.AddQuad(q, col, tex, uvMin, uvMax);
    }
}

}  // namespace

void Image::Populate(UIMesh& out) const {
    UIRect r = DrawRect();
    if (r.width() <= 0 || r.height() <= 0) return;
    glm::vec4 col = color * tint_;
    const UITexture* tex = sprite.texture;
    glm::vec2 uv0 = sprite ? sprite.uvMin : glm::vec2(0), uv1 = sprite ? sprite.uvMax : glm::vec2(1);
    float amount = std::clamp(fillAmount, 0.f, 1.f);
    // A full fill takes this path whatever its method, so it stays one piece and keeps its corner
    // radius.
    if (type == ImageType::Simple || amount >= 1.f) {
        out.AddRect(r, col, tex, uv0, uv1, cornerRadius);
        return;
    }
    if (amount <= 0.f) return;
    if (fillMethod == FillMethod::Radial360) {
        RadialFill(*this, r, out, col);
        return;
    }
    int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    UIRect part = r;
    glm::vec2 u0 = uv0, u1 = uv1;
    // The uv range is cut by the same fraction as the rectangle, so the picture is cropped and not
    // squeezed. With width 200, amount 0.25 and origin 0, the strip is 50 wide and uv 0..1 becomes
    // 0..0.25.
    float len = r.size()[axis] * amount;
    float ulen = (uv1[axis] - uv0[axis]) * amount;
    if (fillOrigin == 0) {
        part.max[axis] = r.min[axis] + len;
        u1[axis] = uv0[axis] + ulen;
    } else {
        part.min[axis] = r.max[axis] - len;
        u0[axis] = uv1[axis] - ulen;
    }
    // A strip shorter than two radii could not hold both rounded ends, so the radius is held to
    // half its length.
    out.AddRect(part, col, tex, u0, u1, std::min(cornerRadius, len * 0.5f));
}

}  // namespace engine
