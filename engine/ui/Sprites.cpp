/*
 * Paints a fixed set of icons into atlas cells from signed distance functions and serves them by
 * name. Recipes lists each sprite's layers, and the Store constructor allocates a cell for each,
 * paints it and records its texture and UVs. The public functions reach the single Store through
 * S(), so the first call to any of them paints the whole set. Nothing changes the Store
 * afterwards, so references returned by Get stay valid.
 */
#include "engine/ui/Sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/Log.h"
#include "engine/ui/UIAtlas.h"

namespace engine {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
constexpr float kPi = 3.14159265358979f;

// Signed distances in pixels (negative inside), cell centre at the origin, y up.
float Circle(vec2 p, float r) { return glm::length(p) - r; }
// Shrinks the box by r, measures the distance to that smaller box, then subtracts r to round the
// corners. The first term covers points outside the smaller box, the second those inside it. For
// half {62, 62} and r 28, the point (62, 0) gives q = (28, -34), so 28 + 0 - 28 = 0: exactly on
// the edge.
float RoundBox(vec2 p, vec2 half, float r) {
    vec2 q = glm::abs(p) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - r;
}
// Projects p on the line through a and b, and clamps to the ends, which gives strokes round caps.
// The points a and b must differ, or the division is by zero.
float Segment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
    return glm::length(pa - ba * h);
}
// The size is the distance to the nearest edge; the sign comes from counting how many edges a ray
// towards +x crosses, an odd count meaning inside. The outline closes itself from the last point
// to the first, and either winding works.
float Polygon(vec2 p, const std::vector<vec2>& v) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        d = std::min(d, Segment(p, v[j], v[i]));
        // The first test passes only when the edge's ends lie on different sides of p.y, so the
        // division never meets a horizontal edge.
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}
// Distance to an open path, thickened by halfWidth on both sides. With fewer than two points no
// segment is measured and the result stays huge, so nothing is painted.
float Polyline(vec2 p, const std::vector<vec2>& v, float halfWidth) {
    float d = 1e9f;
    for (size_t i = 0; i + 1 < v.size(); ++i) d = std::min(d, Segment(p, v[i], v[i + 1]));
    return d - halfWidth;
}
// Alternates outer and inner corners, 2n in all, starting with an outer one straight up when rot
// is 0. For n = 5 the corners are 36 degrees apart.
std::vector<vec2> StarPoints(float outer, float inner, int n, float rot) {
    std::vector<vec2> v;
    for (int i = 0; i < 2 * n; ++i) {
        float a = rot + kPi / 2 + i * kPi / n;
        float r = (i & 1) ? inner : outer;
        v.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    return v;
}

// A sprite is a list of layers painted back to front: a shape and its colour.
struct Layer {
    // Coverage is taken from values within half a pixel of zero, so the function must be close to
    // a true pixel distance near the edge for smooth borders.
    std::function<float(vec2)> sdf;
    vec4 color;
};

const vec4 kWhite{1, 1, 1, 1};

// Layer order matters, since later layers cover earlier ones. The order of sprites is the order of
// atlas allocation and of Names(). "White" has to stay in the list because Get falls back to it;
// its constant -100 fills the whole cell.
std::vector<std::pair<std::string, std::vector<Layer>>> Recipes() {
    const vec4 gold{1.f, 0.78f, 0.24f, 1}, goldDark{0.88f, 0.56f, 0.1f, 1}, goldLight{1.f, 0.88f, 0.45f, 1};
    const vec4 wood{0.58f, 0.35f, 0.17f, 1}, woodDark{0.42f, 0.24f, 0.11f, 1};
    return {
        {"White", {{[](vec2) { return -100.f; }, kWhite}}},
        {"Circle", {{[](vec2 p) { return Circle(p, 60); }, kWhite}}},
        {"Ring", {{[](vec2 p) { return std::abs(Circle(p, 50)) - 10; }, kWhite}}},
        {"RoundedRect", {{[](vec2 p) { return RoundBox(p, {62, 62}, 28); }, kWhite}}},
        {"Star", {{[](vec2 p) { return Polygon(p, StarPoints(62, 26, 5, 0)); }, kWhite}}},
        {"Coin",
         {{[](vec2 p) { return Circle(p, 60); }, goldDark},
          {[](vec2 p) { return Circle(p - vec2(0, 3), 54); }, gold},
          {[](vec2 p) { return std::abs(Circle(p - vec2(0, 3), 38)) - 4; }, goldDark},
          {[](vec2 p) { return Polygon(p - vec2(0, 3), StarPoints(22, 10, 5, 0)); }, goldLight}}},
        {"Chest",
         {{[](vec2 p) { return RoundBox(p - vec2(0, -14), {58, 40}, 8); }, woodDark},
          {[](vec2 p) { return RoundBox(p - vec2(0, -16), {52, 34}, 6); }, wood},
          {[](vec2 p) { return RoundBox(p - vec2(0, 36), {58, 20}, 12); }, woodDark},
          {[](vec2 p) { return RoundBox(p - vec2(0, 36), {52, 15}, 10); }, wood},
          {[](vec2 p) { return RoundBox(p - vec2(0, 14), {60, 5}, 2); }, gold},
          {[](vec2 p) { return RoundBox(p - vec2(0, 8), {12, 16}, 4); }, gold},
          {[](vec2 p) { return Circle(p - vec2(0, 6), 4); }, woodDark}}},
        // The chest opened: the lid tipped back above the body, gold light spilling out.
        {"ChestOpen",
         {{[](vec2 p) { return Circle(p - vec2(0, 22), 44); }, goldLight},
          {[](vec2 p) { return RoundBox(p - vec2(0, 56), {54, 12}, 10); }, woodDark},
          {[](vec2 p) { return RoundBox(p - vec2(0, 56), {48, 8}, 7); }, wood},
          {[](vec2 p) { return RoundBox(p - vec2(0, 24), {52, 5}, 2); }, goldDark},
          {[](vec2 p) { return RoundBox(p - vec2(0, -14), {58, 40}, 8); }, woodDark},
          {[](vec2 p) { return RoundBox(p - vec2(0, -16), {52, 34}, 6); }, wood},
          {[](vec2 p) { return RoundBox(p - vec2(0, 14), {60, 5}, 2); }, gold},
          {[](vec2 p) { return RoundBox(p - vec2(0, 8), {12, 16}, 4); }, gold},
          {[](vec2 p) { return Circle(p - vec2(0, 6), 4); }, woodDark}}},
        {"Arrow",
         {{[](vec2 p) {
               return Polygon(p, {{-56, 16}, {8, 16}, {8, 46}, {58, 0}, {8, -46}, {8, -16}, {-56, -16}});
           },
           kWhite}}},
        {"Lock",
         {{[](vec2 p) {
               // A ring of radius 30 with a stroke 18 wide. Below y = 10 two straight legs replace
               // it, so the ring's lower half is not drawn. The minimum with the box then joins
               // the shackle to the body.
               float shackle = std::abs(Circle(p - vec2(0, 10), 30)) - 9;
               if (p.y < 10) shackle = std::min(Segment(p, {-30, 10}, {-30, -10}), Segment(p, {30, 10}, {30, -10})) - 9;
               return std::min(shackle, RoundBox(p - vec2(0, -26), {46, 34}, 10));
           },
           kWhite}}},
        {"Play", {{[](vec2 p) { return Polygon(p, {{-38, 52}, {54, 0}, {-38, -52}}) - 4; }, kWhite}}},
        {"Check", {{[](vec2 p) { return Polyline(p, {{-46, 4}, {-14, -30}, {48, 36}}, 12); }, kWhite}}},
        {"Cross",
         {{[](vec2 p) { return std::min(Segment(p, {-40, -40}, {40, 40}), Segment(p, {-40, 40}, {40, -40})) - 12; },
           kWhite}}},
        {"Heart",
         {{[](vec2 p) {
               // Two circles make the lobes and a four-cornered shape fills the gap between them
               // down to the tip. Taking the minimum of distances unites shapes.
               float a = Circle(p - vec2(-24, 16), 30), b = Circle(p - vec2(24, 16), 30);
               float t = Polygon(p, {{-51, 3}, {0, -54}, {51, 3}, {0, 30}});
               return std::min(std::min(a, b), t);
           },
           kWhite}}},
        {"Gear",
         {{[](vec2 p) {
               // cos(8 * angle) peaks eight times per turn, so the outline jumps between radius 50
               // and 60 to form eight teeth. The maximum with the negated circle cuts out a hole
               // of radius 20.
               float ang = std::atan2(p.y, p.x);
               float teeth = 50 + 10 * (std::cos(ang * 8) > 0.3f ? 1.f : 0.f);
               float body = glm::length(p) - teeth;
               return std::max(body, -Circle(p, 20));
           },
           kWhite}}},
        {"Hand",
         {{[](vec2 p) {
               float palm = RoundBox(p - vec2(4, -22), {30, 30}, 14);
               float finger = Segment(p, {-6, -6}, {-6, 50}) - 11;
               float thumb = Segment(p, {-30, -24}, {-46, 4}) - 10;
               float rest = RoundBox(p - vec2(18, 0), {18, 14}, 10);
               return std::min(std::min(palm, finger), std::min(thumb, rest));
           },
           kWhite}}},
        {"Diamond", {{[](vec2 p) { return Polygon(p, {{0, 58}, {46, 14}, {0, -58}, {-46, 14}}); }, kWhite}}},
    };
}

struct Store {
    const UITexture* page = nullptr;
    // The transparent comparator std::less<> lets Get and Has search with a string_view without
    // building a string.
    std::map<std::string, Sprite, std::less<>> sprites;
    std::vector<std::string> names;

    Store() {
        const int cell = UISprites::kCell;
        for (auto& [name, layers] : Recipes()) {
            UIAtlas::Region r = UIAtlas::Allocate(cell, cell);
            // A sprite that gets no region is skipped, so Has() reports it as absent and Names()
            // omits it.
            if (!r) continue;
            Paint(r, layers);
            if (!page) page = r.page;
            Sprite s;
            s.texture = r.page;
            s.name = name;
            s.size = vec2(static_cast<float>(cell));
            // White is sampled well inside, so any filtering reads only white.
            r.UvRect(name == "White" ? cell * 0.25f : 0.5f, s.uvMin, s.uvMax);
            sprites[s.name] = s;
            names.push_back(s.name);
        }
    }

    void Paint(const UIAtlas::Region& r, const std::vector<Layer>& layers) {
        const int cell = UISprites::kCell;
        for (int py = 0; py < cell; ++py)
            for (int px = 0; px < cell; ++px) {
                // Samples at the pixel's centre and flips y, as rows run downwards while shapes
                // are defined with y up. In a 128 pixel cell, pixel (0, 0) becomes (-63.5, 63.5).
                vec2 p(px + 0.5f - cell / 2.f, cell / 2.f - (py + 0.5f));
                // Straight alpha; transparent pixels keep the first layer's colour (no dark fringes).
                vec4 out(vec2(layers.front().color), layers.front().color.z, 0.f);
                for (const Layer& l : layers) {
                    // Antialiases over one pixel: a distance of -0.5 or less covers fully, 0
                    // covers half, 0.5 or more not at all.
                    float cov = std::clamp(0.5f - l.sdf(p), 0.f, 1.f) * l.color.a;
                    if (cov <= 0.f) continue;
                    // Blends the layer over what is already there. Colours are weighted by alpha
                    // and then divided by the combined alpha, because the pixels hold straight
                    // alpha: half coverage on a transparent pixel gives alpha 0.5 with the layer's
                    // full colour.
                    float a = cov + out.a * (1.f - cov);
                    vec3 rgb = (vec3(l.color) * cov + vec3(out) * out.a * (1.f - cov)) / std::max(a, 1e-6f);
                    out = vec4(rgb, a);
                }
                uint8_t* d = r.Pixel(px, py);
                for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(std::lround(std::clamp(out[k], 0.f, 1.f) * 255.f));
            }
        UIAtlas::Touch(r);
    }
};

Store& S() {
    static Store s;
    return s;
}

}  // namespace

const Sprite& UISprites::Get(std::string_view name) {
    auto& s = S();
    auto it = s.sprites.find(name);
    if (it != s.sprites.end()) return it->second;
    Log::Warning("ui", "no built-in sprite named \"" + std::string(name) + "\"; using White");
    // The result is dereferenced unchecked, so "White" must have been stored. It is first in
    // Recipes and so the first to ask for a region.
    return s.sprites.find("White")->second;
}

bool UISprites::Has(std::string_view name) { return S().sprites.count(name) != 0; }  // NOLINT

const UITexture& UISprites::Atlas() { return *S().page; }

std::vector<std::string> UISprites::Names() { return S().names; }

}  // namespace engine
