#pragma once
// UIFont: a TrueType face baked once into an alpha-only glyph atlas (stb_truetype) for UI text.
// A font "size" is the pixel height ascent - descent, so a 40-unit label is 40 canvas units from
// the top of its tallest letters to the bottom of its lowest. Glyph metrics are stored at the
// baked size and scaled by size / bakedSize(). The atlas holds printable ASCII and Latin-1; any
// other character draws as '?'.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/UIDrawList.h"

namespace engine {

class UIFont {
public:
    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box from the pen on the baseline, y up, baked pixels
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // uv of (x0, y0) and (x1, y1); v = 0 is the bottom row
        float advance = 0;
    };

    // Reads and bakes a .ttf; null with a logged error when it is missing or not a font.
    static std::shared_ptr<UIFont> Load(const std::string& path, float bakedSize = 48.f);
    // The shared faces, baked on first use: bold (display) = DejaVu Sans Bold, else DejaVu Sans.
    static std::shared_ptr<UIFont> Default(bool bold = true);
    static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr const char* kPlainPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    ~UIFont();
    const UITexture& atlas() const { return atlas_; }
    float bakedSize() const { return baked_; }
    float ascent() const { return ascent_; }    // > 0, baked pixels
    float descent() const { return descent_; }  // < 0
    float lineGap() const { return lineGap_; }
    const Glyph& Find(uint32_t codepoint) const;
    float Kerning(uint32_t a, uint32_t b) const;  // baked pixels

    // Advance width of a run of code points at `size`.
    float Measure(std::u32string_view s, float size) const;
    static std::u32string Decode(std::string_view utf8);
    static std::string Encode(std::u32string_view s);

private:
    UIFont() = default;
    std::vector<unsigned char> ttf_;
    void* info_ = nullptr;  // stbtt_fontinfo
    float baked_ = 48.f, scale_ = 1.f;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    static constexpr uint32_t kFirst = 32, kCount = 224;  // ' ' .. U+00FF
    Glyph glyphs_[kCount];
    UITexture atlas_;
};

}  // namespace engine
