#pragma once
// Font: a TrueType face baked once (stb_truetype) into a block of the shared UI atlas
// (UIAtlas: white with the glyph coverage as alpha), shared by the 3D text labels and the UI
// text, so text of every font and the UI's pictures draw from one texture. Metrics are in
// glyph pixels at bakedPixelHeight(); scale them by size / bakedPixelHeight() to draw at another
// size. The glyphs cover printable ASCII and Latin-1 plus a few symbols; a missing character
// draws as '?'. A "size" is the font's pixel height (ascent minus descent), the usual meaning of
// a font size.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/UIDrawList.h"

namespace engine {

struct Glyph {
    // Box relative to the pen at the baseline, y up, atlas pixels.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Atlas coordinates of the box corners (x0, y0) and (x1, y1); v = 0 is the image's bottom
    // row, as for every UI quad (UITexture stores the top row first).
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;  // pen advance, atlas pixels
};

class Font {
public:
    // Reads and bakes a .ttf; null with a logged error when the file is missing or not a font.
    static std::shared_ptr<Font> Load(const std::string& path, float pixelHeight = 64.f);
    // The shared faces: DejaVu Sans Bold (display) and DejaVu Sans (plain), baked on first use.
    static std::shared_ptr<Font> Default(bool bold);
    static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr const char* kPlainPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    const std::string& path() const { return path_; }
    // The atlas page holding the glyphs (every glyph's uv is on this page).
    const UITexture& atlas() const { return *atlas_; }
    float bakedPixelHeight() const { return pixelHeight_; }
    float ascent() const { return ascent_; }    // above the baseline, > 0
    float descent() const { return descent_; }  // below the baseline, < 0
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }

    // The glyph of a code point, or of '?' when the atlas does not have it.
    const Glyph& Find(uint32_t codepoint) const;
    bool Has(uint32_t codepoint) const { return glyphs_.count(codepoint) != 0; }
    float Kerning(uint32_t a, uint32_t b) const;  // atlas pixels to add between a and b

    // Width in pixels at font size `size` of each line of `utf8` ('\n' splits).
    std::vector<float> MeasureLines(std::string_view utf8, float size) const;
    float MeasureWidth(std::string_view utf8, float size) const;  // the widest line

    static std::u32string DecodeUtf8(std::string_view s);

private:
    Font() = default;
    std::string path_;
    std::vector<unsigned char> ttf_;
    std::shared_ptr<void> info_;  // stbtt_fontinfo, for kerning
    // Kerning of printable ASCII pairs, looked up once (stb searches the font's tables each time,
    // and every label is measured and laid out every frame). NaN: not looked up yet.
    mutable std::vector<float> asciiKern_;
    float pixelHeight_ = 64.f, scale_ = 1.f;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    Glyph fallback_;
    const UITexture* atlas_ = nullptr;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace engine
