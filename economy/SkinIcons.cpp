/*
 * Paints skin pictures in code and keeps them by name as sprites in the shared UI atlas. Register
 * calls Put twice, once for the coloured figure and once for the flat silhouette. Put paints on a
 * fresh transparent canvas through PaintFigure and Painter, then copies the pixels into the atlas
 * block held by the name's entry. Get, Has and Pixels look names up in the same map. Shapes use
 * coordinates from 0 to 1 with y down, and each one blends over those before it, so the painting
 * order decides what is visible.
 */
#include "economy/SkinIcons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/ui/Sprites.h"
#include "engine/ui/UIAtlas.h"

namespace economy {

namespace {

struct Entry {
    engine::UIAtlas::Region region;  // its block of the shared UI atlas, kept when repainted
    engine::Sprite sprite;
};

// std::less<> lets a string_view be looked up without building a string. Map entries do not move
// on insertion, so a sprite reference from Get stays valid while more skins are registered.
std::map<std::string, Entry, std::less<>>& Store() {
    static std::map<std::string, Entry, std::less<>> store;
    return store;
}

// A small painter over an RGBA canvas, y down, with 4x4 supersampled coverage for smooth edges.
class Painter {
public:
    explicit Painter(engine::UITexture& t) : t_(t) {}
    template <class Inside>
    void Fill(glm::vec4 c, Inside&& inside) {
        const int n = SkinIcons::kSize;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                int hits = 0;
                // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions. A shape
                // covering 8 of the 16 gives coverage 0.5. Each shape scans the whole canvas, so
                // its cost does not depend on its size.
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (inside((x + (sx + 0.5f) / 4.f) / n, (y + (sy + 0.5f) / 4.f) / n)) ++hits;
                if (hits) Blend(x, y, c, hits / 16.f);
            }
    }
    void Circle(glm::vec4 c, float cx, float cy, float r) {
        Fill(c, [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    }
    void RoundRect(glm::vec4 c, float x0, float y0, float x1, float y1, float r) {
        Fill(c, [=](float x, float y) {
            if (x < x0 || x > x1 || y < y0 || y > y1) return false;
            // dx and dy measure how far the point lies outside the rectangle shrunk by r, and are
            // 0 inside it. For the suit (corner 0.28, 0.38, r 0.07), point (0.30, 0.40) gives 0.05
            // twice; 0.0050 exceeds 0.0049, so the corner is cut.
            float dx = std::max({x0 + r - x, 0.f, x - (x1 - r)});
            float dy = std::max({y0 + r - y, 0.f, y - (y1 - r)});
            return dx * dx + dy * dy <= r * r;
        });
    }
    // A trapezoid: top edge [tx0, tx1] at y0, bottom edge [bx0, bx1] at y1.
    void Trapezoid(glm::vec4 c, float y0, float y1, float tx0, float tx1, float bx0, float bx1) {
        Fill(c, [=](float x, float y) {
            if (y < y0 || y > y1) return false;
            // u goes from 0 at the top edge to 1 at the bottom and slides both sides. The dress at
            // y 0.6 has u 0.5 and spans 0.31 to 0.69. y1 must be greater than y0.
            float u = (y - y0) / (y1 - y0);
            return x >= tx0 + (bx0 - tx0) * u && x <= tx1 + (bx1 - tx1) * u;
        });
    }

private:
    void Blend(int x, int y, glm::vec4 c, float cover) {
        // Expects a canvas of kSize by kSize with four bytes per pixel; the size is not checked
        // here.
        uint8_t* p = &t_.pixels[(static_cast<size_t>(y) * SkinIcons::kSize + x) * 4];
        const float a = c.a * cover;
        const float da = p[3] / 255.f;
        // Source-over blending with colour stored unmultiplied, hence the division by the
        // resulting alpha. Opaque white at coverage 0.5 over an empty pixel stays white with alpha
        // 128, so edges get no dark fringe. The test for zero avoids dividing by it.
        const float oa = a + da * (1.f - a);
        for (int i = 0; i < 3; ++i) {
            float dst = p[i] / 255.f;
            float v = oa > 0.f ? (c[i] * a + dst * da * (1.f - a)) / oa : 0.f;
            p[i] = static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
        }
        p[3] = static_cast<uint8_t>(std::clamp(oa, 0.f, 1.f) * 255.f + 0.5f);
    }
    engine::UITexture& t_;
};

glm::vec4 Shade(glm::vec4 c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// The figure as the passenger model shows it: legs, then the suit or the dress, the head and the
// accessory. `flat` paints every part in one colour (the locked silhouette).
void PaintFigure(engine::UITexture& tex, const SkinParameter::Skin& s, bool flat) {
    Painter p(tex);
    const glm::vec4 white{1.f};
    auto col = [&](glm::vec4 c) { return flat ? white : c; };
    const glm::vec4 legs = col({0.16f, 0.17f, 0.2f, 1.f});
    const glm::vec4 body = col(s.bodyColor), head = col(s.headColor), accent = col(s.accentColor);
    // Legs.
    p.RoundRect(legs, 0.36f, 0.66f, 0.47f, 0.95f, 0.03f);
    p.RoundRect(legs, 0.53f, 0.66f, 0.64f, 0.95f, 0.03f);
    if (s.modelVariant == 1) {
        p.Trapezoid(body, 0.38f, 0.82f, 0.38f, 0.62f, 0.24f, 0.76f);
        // Shade bypasses col, so the darker hem must be skipped for the silhouette.
        if (!flat) p.Trapezoid(Shade(s.bodyColor, 0.8f), 0.74f, 0.82f, 0.27f, 0.73f, 0.24f, 0.76f);
    } else {
        p.RoundRect(body, 0.28f, 0.38f, 0.72f, 0.72f, 0.07f);
        if (!flat) p.Trapezoid(accent, 0.38f, 0.5f, 0.45f, 0.55f, 0.49f, 0.51f);  // collar and tie
    }
    p.Circle(head, 0.5f, 0.26f, 0.15f);
    // Dark eyes would show as dots in the white silhouette.
    if (!flat) {
        const glm::vec4 eye{0.1f, 0.1f, 0.12f, 1.f};
        p.Circle(eye, 0.45f, 0.26f, 0.018f);
        p.Circle(eye, 0.55f, 0.26f, 0.018f);
    }
    // An empty or unlisted accessory matches no branch and paints nothing.
    const std::string& a = s.accessory;
    if (a == "cap") {
        p.Fill(accent, [](float x, float y) { return y <= 0.2f && (x - 0.5f) * (x - 0.5f) + (y - 0.2f) * (y - 0.2f) <= 0.0225f; });
        p.RoundRect(accent, 0.5f, 0.17f, 0.72f, 0.21f, 0.02f);
    } else if (a == "tophat") {
        p.RoundRect(accent, 0.31f, 0.11f, 0.69f, 0.15f, 0.015f);
        p.RoundRect(accent, 0.39f, 0.0f, 0.61f, 0.13f, 0.02f);
    } else if (a == "crown") {
        p.Fill(accent, [](float x, float y) {
            if (x < 0.37f || x > 0.63f || y > 0.14f || y < 0.02f) return false;
            // u runs from 0 to 3 across the crown, which puts points at 0, 1, 2 and 3. Halfway
            // between them tooth is 0.5 and the edge drops from y 0.02 to 0.10.
            float u = (x - 0.37f) / 0.26f * 3.f;
            float tooth = std::abs(u - std::round(u));  // 0 at the points
            return y >= 0.02f + tooth * 0.16f;
        });
    } else if (a == "bow") {
        p.Trapezoid(accent, 0.1f, 0.2f, 0.5f, 0.5f, 0.36f, 0.5f);
        p.Trapezoid(accent, 0.1f, 0.2f, 0.5f, 0.5f, 0.5f, 0.64f);
        p.Circle(accent, 0.5f, 0.15f, 0.03f);
    } else if (a == "glasses") {
        p.RoundRect(accent, 0.39f, 0.23f, 0.49f, 0.29f, 0.02f);
        p.RoundRect(accent, 0.51f, 0.23f, 0.61f, 0.29f, 0.02f);
    } else if (a == "halo") {
        p.Fill(accent, [](float x, float y) {
            // Scaled so that d is 1 on the outer ellipse; leaving out d below 0.45 opens the hole
            // in the ring.
            float dx = (x - 0.5f) / 0.16f, dy = (y - 0.07f) / 0.045f;
            float d = dx * dx + dy * dy;
            return d <= 1.f && d >= 0.45f;
        });
    } else if (a == "horns") {
        p.Trapezoid(accent, 0.02f, 0.16f, 0.36f, 0.37f, 0.36f, 0.44f);
        p.Trapezoid(accent, 0.02f, 0.16f, 0.63f, 0.64f, 0.56f, 0.64f);
    }
}

void Put(const std::string& name, const SkinParameter::Skin& skin, bool flat) {
    Entry& e = Store()[name];
    // Allocated once per name: a repaint reuses the same block instead of taking more atlas space.
    if (!e.region) e.region = engine::UIAtlas::Allocate(SkinIcons::kSize, SkinIcons::kSize);
    if (!e.region) return;  // logged by the atlas; Get shows the lock
    // Painted on a canvas of its own (the painter blends over what is there), then copied in.
    engine::UITexture t;
    t.width = t.height = SkinIcons::kSize;
    t.channels = 4;
    t.pixels.assign(static_cast<size_t>(SkinIcons::kSize) * SkinIcons::kSize * 4, 0);
    PaintFigure(t, skin, flat);
    engine::UIAtlas::WriteRgba(e.region, t.pixels.data());
    e.sprite.texture = e.region.page;
    // Edge texels' centres: the picture reads nothing of its neighbours in the atlas.
    e.region.UvRect(0.5f, e.sprite.uvMin, e.sprite.uvMax);
    e.sprite.size = {static_cast<float>(SkinIcons::kSize), static_cast<float>(SkinIcons::kSize)};
    e.sprite.name = name;
}

}  // namespace

void SkinIcons::Register(const SkinParameter::Skin& skin) {
    // The two names must differ, or the silhouette would overwrite the coloured picture.
    Put(skin.icon, skin, false);
    Put(skin.lockedIcon, skin, true);
}

const engine::Sprite& SkinIcons::Get(std::string_view name) {
    auto it = Store().find(name);
    if (it == Store().end()) return engine::UISprites::Get("Lock");
    return it->second.sprite;
}

bool SkinIcons::Has(std::string_view name) { return Store().count(name) > 0; }

engine::UITexture SkinIcons::Pixels(std::string_view name) {
    auto it = Store().find(name);
    return it == Store().end() ? engine::UITexture{} : engine::UIAtlas::Copy(it->second.region);
}

}  // namespace economy
