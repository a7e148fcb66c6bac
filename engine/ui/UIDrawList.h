#pragma once
// What the canvas hands the renderer each frame: screen-space quads in back-to-front order.
// Coordinates are pixels with the origin at the bottom-left of the screen, y up. The UI module
// fills it; the GL backend draws it; the null backend ignores it.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

// A CPU-side RGBA8 or A8 image the renderer uploads when `version` changes (glyph atlases,
// render-to-texture icons, generated sprites). The UI owns it; the renderer caches by pointer.
struct UITexture {
    int width = 0, height = 0;
    int channels = 4;              // 1 (alpha only: glyphs) or 4 (RGBA)
    std::vector<uint8_t> pixels;   // row 0 is the top row
    uint64_t version = 1;          // bump after changing pixels
    uint32_t gpuTextureOverride = 0;  // when nonzero, a GL texture name to sample instead
};

struct UIQuad {
    glm::vec2 min, max;            // screen rect, pixels
    glm::vec2 uvMin{0, 0}, uvMax{1, 1};  // v = 0 is the image's bottom row (uvMin at `min` shows it upright)
    glm::vec4 color{1, 1, 1, 1};   // multiplied with the texture (linear 0..1, alpha included)
    const UITexture* texture = nullptr;  // null: solid colour
    float cornerRadius = 0;        // pixels; rounded rectangle when > 0 (solid quads only)
    glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};  // xmin, ymin, xmax, ymax in pixels
    // Radial / partial fill is resolved by the UI into geometry; quads may carry explicit corners:
    bool useCorners = false;
    glm::vec2 corners[4];          // bl, br, tr, tl when useCorners (uv interpolated bilinearly)
};

// Triangles in screen pixels drawn after every quad (the developer overlay), one draw each.
struct UITriangles {
    struct Vertex {
        glm::vec2 position;  // pixels, bottom-left origin
        glm::vec2 uv;        // v = 0 is the image's bottom row
        glm::vec4 color;
    };
    const UITexture* texture = nullptr;  // A8 or RGBA; null: solid colour
    glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};
    std::vector<Vertex> vertices;  // three per triangle
};

struct UIDrawList {
    std::vector<UIQuad> quads;
    std::vector<UITriangles> meshes;  // owned by the developer overlay, which refills them itself
    void Clear() { quads.clear(); }
};

// The list for the frame being drawn: the canvas refills it each frame before System::Render,
// the renderer draws it over the 3D scene. Transient: do not keep pointers into it.
UIDrawList& FrameUIDrawList();

}  // namespace engine
