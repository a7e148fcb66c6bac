#pragma once
// UIAtlas: the RGBA pages the UI's pictures share — the glyphs of every font, the built-in
// sprites and the skin icons — so a screen of text, icons and panels is one run of quads (one
// draw call) instead of one per texture change.
//
// Space is handed out once and kept for the process (fonts, sprites and icons are made once at
// start; an icon painted again reuses its block). Blocks are packed in shelves with a 2-pixel
// transparent gutter, so filtering never bleeds a neighbour in. A block that does not fit opens
// another page (one more draw where pictures of both pages alternate, never a wrong picture).
// Pages are 2048 x 1024 (8 MB): within the 2048 texture size every GL ES 3.0 device supports.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/ui/UIDrawList.h"

namespace engine {

class UIAtlas {
public:
    static constexpr int kPageWidth = 2048, kPageHeight = 1024;
    static constexpr int kGutter = 2;  // transparent pixels between blocks

    struct Region {
        UITexture* page = nullptr;
        int x = 0, y = 0, width = 0, height = 0;  // pixels, y down from the page's top row
        explicit operator bool() const { return page != nullptr; }
        // Page uv of a point given in block pixels (y down from the block's top); v = 0 is the
        // page's bottom row, as for every UI quad.
        glm::vec2 Uv(float px, float py) const;
        // The block's uv rectangle shrunk by `inset` pixels on each side (0.5: the edge texels'
        // centres, so filtering reads nothing outside the block).
        void UvRect(float inset, glm::vec2& uvMin, glm::vec2& uvMax) const;
        // Pixel (x, y) of the block, y down: 4 bytes RGBA.
        uint8_t* Pixel(int px, int py) const;
    };

    // A width x height block (each at most the page's size; null region for an empty or larger
    // block, with a logged error). Its pixels start transparent.
    static Region Allocate(int width, int height);
    // Copies RGBA rows (top row first, width * height * 4 bytes) into the block.
    static void WriteRgba(const Region& r, const uint8_t* rgba);
    // Copies coverage rows (one byte a pixel) as white with that alpha (glyphs).
    static void WriteAlpha(const Region& r, const uint8_t* alpha, int stride);
    // The block's pixels as a texture of its own (tests and tools).
    static UITexture Copy(const Region& r);
    // Marks the block's page changed (after writing through Pixel), so the renderer uploads it.
    static void Touch(const Region& r) {
        if (r.page) ++r.page->version;
    }

    static const std::vector<std::unique_ptr<UITexture>>& Pages();
};

}  // namespace engine
