/*
 * Packs the UI's pictures into shared RGBA pages kept in one process-wide store. Allocate finds
 * room on a shelf, opens a shelf, or opens a page, and hands back a Region holding a raw page
 * pointer and pixel offsets. The write methods copy pixels through Region::Pixel and then bump the
 * page version, which tells the renderer to upload again. Nothing gives space back, so a Region
 * stays valid once allocated.
 */
#include "engine/ui/UIAtlas.h"

#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {

struct Shelf {
    int y, height, x;  // x: the next free column
};

// Shelves are stacked from the top row down; nextY only grows, so a shelf's row and height are
// fixed once it is opened.
struct Page {
    std::vector<Shelf> shelves;
    int nextY = 0;  // the first row below every shelf
};

struct Store {
    // Held by unique_ptr so a texture's address survives growth of the vector: regions keep raw
    // pointers to it. Index i here and in pages is the same page.
    std::vector<std::unique_ptr<UITexture>> textures;
    std::vector<Page> pages;

    UITexture* NewPage() {
        auto t = std::make_unique<UITexture>();
        t->width = UIAtlas::kPageWidth;
        t->height = UIAtlas::kPageHeight;
        t->channels = 4;
        t->pixels.assign(static_cast<size_t>(t->width) * t->height * 4, 0);
        textures.push_back(std::move(t));
        pages.emplace_back();
        return textures.back().get();
    }
};

Store& S() {
    static Store s;
    return s;
}

}  // namespace

// Flips y, since rows count down and v counts up: on a 1024-row page a block at y = 100 has its
// top edge at v = 1 - 100 / 1024, about 0.902. A null region divides by 1 instead of reading a
// page.
glm::vec2 UIAtlas::Region::Uv(float px, float py) const {
    const float W = static_cast<float>(page ? page->width : 1), H = static_cast<float>(page ? page->height : 1);
    return {(static_cast<float>(x) + px) / W, 1.f - (static_cast<float>(y) + py) / H};
}

void UIAtlas::Region::UvRect(float inset, glm::vec2& uvMin, glm::vec2& uvMax) const {
    const glm::vec2 topLeft = Uv(inset, inset);
    const glm::vec2 bottomRight = Uv(static_cast<float>(width) - inset, static_cast<float>(height) - inset);
    uvMin = {topLeft.x, bottomRight.y};
    uvMax = {bottomRight.x, topLeft.y};
}

uint8_t* UIAtlas::Region::Pixel(int px, int py) const {
    return &page->pixels[(static_cast<size_t>(y + py) * page->width + static_cast<size_t>(x + px)) * 4];
}

UIAtlas::Region UIAtlas::Allocate(int width, int height) {
    if (width <= 0 || height <= 0 || width > kPageWidth || height > kPageHeight) {
        Log::Error("ui", "atlas block of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels cannot be placed (pages are " + std::to_string(kPageWidth) + " x " +
                             std::to_string(kPageHeight) + ")");
        return {};
    }
    Store& s = S();
    // The gutter is reserved to the right and below only. The fit tests use the bare size, so a
    // 2048-wide block still fits at x = 0 and leaves the shelf's x at 2050, which is full.
    const int w = width + kGutter, h = height + kGutter;
    auto place = [&](size_t p, Shelf& shelf) {
        Region r;
        r.page = s.textures[p].get();
        r.x = shelf.x;
        r.y = shelf.y;
        r.width = width;
        r.height = height;
        shelf.x += w;
        return r;
    };
    // Best fit: the lowest shelf tall enough with room left; else a new shelf; else a new page.
    for (int attempt = 0; attempt < 2; ++attempt) {
        size_t bestPage = 0;
        Shelf* best = nullptr;
        for (size_t p = 0; p < s.pages.size(); ++p)
            for (Shelf& shelf : s.pages[p].shelves)
                if (shelf.height >= h && shelf.x + width <= kPageWidth && (!best || shelf.height < best->height)) {
                    best = &shelf;
                    bestPage = p;
                }
        // The shelf pointer is used before anything is added to a shelf list, which could move the
        // shelves.
        if (best) return place(bestPage, *best);
        for (size_t p = 0; p < s.pages.size(); ++p) {
            Page& page = s.pages[p];
            if (page.nextY + height <= kPageHeight) {
                page.shelves.push_back({page.nextY, h, 0});
                page.nextY += h;
                return place(p, page.shelves.back());
            }
        }
        // The second attempt then finds the empty page and opens its first shelf at row 0.
        s.NewPage();
    }
    return {};  // not reached: a fresh page takes any block up to the page size
}

void UIAtlas::WriteRgba(const Region& r, const uint8_t* rgba) {
    if (!r.page) return;
    for (int row = 0; row < r.height; ++row)
        std::memcpy(r.Pixel(0, row), rgba + static_cast<size_t>(row) * r.width * 4, static_cast<size_t>(r.width) * 4);
    Touch(r);
}

void UIAtlas::WriteAlpha(const Region& r, const uint8_t* alpha, int stride) {
    if (!r.page) return;
    for (int row = 0; row < r.height; ++row) {
        uint8_t* d = r.Pixel(0, row);
        // The stride is the source's bytes per row, so a glyph can be cut out of a wider bitmap.
        const uint8_t* a = alpha + static_cast<size_t>(row) * stride;
        for (int col = 0; col < r.width; ++col, d += 4) {
            d[0] = d[1] = d[2] = 255;  // white, so a tinted glyph has no dark fringe
            d[3] = a[col];
        }
    }
    Touch(r);
}

UITexture UIAtlas::Copy(const Region& r) {
    UITexture t;
    if (!r.page) return t;
    t.width = r.width;
    t.height = r.height;
    t.channels = 4;
    t.pixels.resize(static_cast<size_t>(r.width) * r.height * 4);
    for (int row = 0; row < r.height; ++row)
        std::memcpy(&t.pixels[static_cast<size_t>(row) * r.width * 4], r.Pixel(0, row), static_cast<size_t>(r.width) * 4);
    return t;
}

const std::vector<std::unique_ptr<UITexture>>& UIAtlas::Pages() { return S().textures; }

}  // namespace engine
