/*
 * Loads a TrueType file, bakes a fixed range of glyphs into one alpha atlas and answers metric
 * queries from the result. Load fills every field before the font is handed out, and the metrics
 * stay in baked pixels until Measure scales them to a requested size. Decode and Encode convert
 * between UTF-8 and the code points that Find and Kerning take.
 */
#include "engine/ui/UIFont.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/Log.h"

// Private copy of the implementation (static functions), so it never clashes with another
// translation unit that compiles stb_truetype.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace engine {

std::shared_ptr<UIFont> UIFont::Load(const std::string& path, float bakedSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("ui", "font not found: " + path + " (install fonts-dejavu-core)");
        return nullptr;
    }
    std::shared_ptr<UIFont> f(new UIFont());
    // The file's bytes must live as long as the font: stb_truetype keeps a pointer into them, and
    // Kerning reads through it later.
    f->ttf_.assign(std::istreambuf_iterator<char>(in), {});
    auto* info = new stbtt_fontinfo;
    // Stored before parsing, so the destructor frees it on the failing returns below as well.
    f->info_ = info;
    if (f->ttf_.empty() || !stbtt_InitFont(info, f->ttf_.data(), stbtt_GetFontOffsetForIndex(f->ttf_.data(), 0))) {
        Log::Error("ui", "not a TrueType font: " + path);
        return nullptr;
    }
    f->baked_ = bakedSize;
    f->scale_ = stbtt_ScaleForPixelHeight(info, bakedSize);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
    f->ascent_ = asc * f->scale_;
    f->descent_ = desc * f->scale_;
    f->lineGap_ = gap * f->scale_;

    // Grow the atlas until every glyph fits.
    std::vector<stbtt_bakedchar> baked(kCount);
    int w = 512, h = 256;
    std::vector<unsigned char> bitmap;
    // A positive result means that all glyphs fitted. The sides double in turn: 512 x 256, 512 x
    // 512, 1024 x 512 and so on, up to 4096 x 4096 as the last try.
    for (;;) {
        bitmap.assign(static_cast<size_t>(w) * h, 0);
        int r = stbtt_BakeFontBitmap(f->ttf_.data(), 0, bakedSize, bitmap.data(), w, h, kFirst, kCount, baked.data());
        if (r > 0) break;
        if (w <= h)
            w *= 2;
        else
            h *= 2;
        if (w > 4096) {
            Log::Error("ui", "font atlas too large: " + path);
            return nullptr;
        }
    }
    f->atlas_.width = w;
    f->atlas_.height = h;
    f->atlas_.channels = 1;
    f->atlas_.pixels = std::move(bitmap);
    for (uint32_t i = 0; i < kCount; ++i) {
        const stbtt_bakedchar& b = baked[i];
        Glyph& g = f->glyphs_[i];
        g.x0 = b.xoff;
        g.x1 = b.xoff + (b.x1 - b.x0);
        // stb measures yoff downwards from the baseline, so it is negated for y up: yoff = -30
        // with a 40-row box gives y1 = 30 and y0 = -10, ten pixels below the baseline.
        g.y1 = -b.yoff;
        g.y0 = -b.yoff - (b.y1 - b.y0);
        g.u0 = b.x0 / static_cast<float>(w);
        g.u1 = b.x1 / static_cast<float>(w);
        // Bitmap rows run down while v runs up, so the box's lower row y1 gives the smaller v.
        g.v0 = 1.f - b.y1 / static_cast<float>(h);
        g.v1 = 1.f - b.y0 / static_cast<float>(h);
        g.advance = b.xadvance;
    }
    return f;
}

UIFont::~UIFont() { delete static_cast<stbtt_fontinfo*>(info_); }

std::shared_ptr<UIFont> UIFont::Default(bool bold) {
    static std::map<bool, std::shared_ptr<UIFont>> cache;
    static std::map<bool, bool> tried;
    // Remembers the attempt apart from the result, so a missing file is read and logged once and
    // later calls return the cached null.
    if (!tried[bold]) {
        tried[bold] = true;
        cache[bold] = Load(bold ? kBoldPath : kPlainPath);
    }
    return cache[bold];
}

const UIFont::Glyph& UIFont::Find(uint32_t cp) const {
    // Anything outside the baked range takes the glyph and the advance of '?', so the index below
    // stays within glyphs_.
    if (cp < kFirst || cp >= kFirst + kCount) cp = '?';
    return glyphs_[cp - kFirst];
}

float UIFont::Kerning(uint32_t a, uint32_t b) const {
    if (!info_) return 0.f;
    return stbtt_GetCodepointKernAdvance(static_cast<stbtt_fontinfo*>(info_), static_cast<int>(a), static_cast<int>(b)) *
           scale_;
}

float UIFont::Measure(std::u32string_view s, float size) const {
    float w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        w += Find(s[i]).advance;
        // Kerning applies between neighbours only, so the last character adds just its advance.
        if (i + 1 < s.size()) w += Kerning(s[i], s[i + 1]);
    }
    // A run of 100 baked pixels in a face baked at 48 measures 50 at size 24.
    return w * size / baked_;
}

std::u32string UIFont::Decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int n;
        // The lead byte's high bits give the sequence length and its low bits start the code
        // point: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1f;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0f;
            n = 3;
        } else if ((c >> 3) == 30) {
            cp = c & 0x07;
            n = 4;
        } else {
            out.push_back('?');  // a stray continuation byte
            ++i;
            continue;
        }
        // A sequence cut off by the end of the string becomes a single '?' and ends the decoding.
        if (i + n > s.size()) {
            out.push_back('?');
            break;
        }
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        out.push_back(ok ? cp : U'?');
        // After a bad continuation byte only the lead byte is skipped, so a valid character right
        // behind it is still decoded.
        i += ok ? n : 1;
    }
    return out;
}

std::string UIFont::Encode(std::u32string_view s) {
    std::string out;
    // Picks the shortest form by range, the reverse of Decode: 0xE9 is below 0x800 and becomes C3
    // A9.
    for (char32_t c : s) {
        auto cp = static_cast<uint32_t>(c);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        }
    }
    return out;
}

}  // namespace engine
