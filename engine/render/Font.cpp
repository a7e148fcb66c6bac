/*
 * Bakes a TrueType file into the shared UI atlas and answers the glyph, kerning and width queries
 * that text layout needs. Load checks the file, packs a fixed set of characters into a temporary
 * bitmap, copies the used part into an atlas region and records a Glyph for each character the
 * font has. Measuring decodes UTF-8 to code points, then sums advances and kerning in baked pixels
 * scaled to the wanted size. The font file's bytes stay in memory after baking because kerning
 * still reads them.
 */
#include "engine/render/Font.h"

// stb compiled privately into this file (static functions), so another module that also uses
// stb_truetype links without clashes.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/Log.h"
#include "engine/ui/UIAtlas.h"

namespace engine {

// Turns malformed input into U+FFFD instead of failing. The lead byte gives the number of
// continuation bytes, and each of those adds six bits: E2 82 AC starts as 2, becomes 0x82, then
// 0x20AC, the euro sign.
std::u32string Font::DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c, extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, extra = 3;
        } else {
            out.push_back(0xFFFD);  // stray continuation or invalid lead byte
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // The length test comes first, so a sequence cut off by the end of the text is not
            // read past it.
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Steps over the lead byte alone, so the bytes after it are decoded afresh: E2 41
            // gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

namespace {
uint32_t Be32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
// stb_truetype trusts the file's offsets; check the table directory lies inside the data first.
bool LooksLikeTrueType(const std::vector<unsigned char>& d) {
    if (d.size() < 12) return false;
    uint32_t tag = Be32(d.data());
    if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */) return false;
    size_t tables = (size_t(d[4]) << 8) | d[5];
    // The header takes 12 bytes and each table record 16, so the whole directory must fit before
    // the loop reads it.
    if (tables == 0 || 12 + tables * 16 > d.size()) return false;
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* rec = &d[12 + i * 16];
        // Summed in 64 bits: an offset of 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32
        // bits and pass the test.
        uint64_t off = Be32(rec + 8), len = Be32(rec + 12);
        if (off + len > d.size()) return false;
    }
    return true;
}
}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& path, float pixelHeight) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("font", "cannot open font file " + path + " (install fonts-dejavu-core)");
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<Font> f(new Font());
    f->path_ = path;
    f->ttf_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto info = std::make_shared<stbtt_fontinfo>();
    // stb keeps a pointer to these bytes in the font info, so ttf_ must not be changed or resized
    // after this call.
    if (!LooksLikeTrueType(f->ttf_) || !stbtt_InitFont(info.get(), f->ttf_.data(), stbtt_GetFontOffsetForIndex(f->ttf_.data(), 0))) {
        Log::Error("font", "not a TrueType font: " + path);
        return nullptr;
    }
    f->info_ = info;
    f->pixelHeight_ = std::max(8.f, pixelHeight);
    // This scale makes ascent minus descent equal the pixel height. Descent is negative in the
    // font, and stays so.
    f->scale_ = stbtt_ScaleForPixelHeight(info.get(), f->pixelHeight_);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(info.get(), &asc, &desc, &gap);
    f->ascent_ = asc * f->scale_;
    f->descent_ = desc * f->scale_;
    f->lineGap_ = gap * f->scale_;

    // Printable ASCII, Latin-1, and a few symbols the game's texts use.
    struct Range {
        int first, count;
    };
    std::vector<Range> ranges = {{32, 95}, {160, 96}, {0x2013, 2}, {0x2018, 3}, {0x201C, 3}, {0x2022, 1},
                                 {0x2026, 1}, {0x20AC, 1}, {0x2605, 2}, {0x2190, 4}, {0x00D7, 1}};
    std::vector<stbtt_packedchar> packed;
    std::vector<stbtt_pack_range> pr;
    size_t total = 0;
    for (auto& r : ranges) total += static_cast<size_t>(r.count);
    // Sized once, before the loop below takes pointers into it; growing it later would leave those
    // pointers dangling.
    packed.resize(total);
    size_t off = 0;
    for (auto& r : ranges) {
        stbtt_pack_range p{};
        p.font_size = f->pixelHeight_;
        p.first_unicode_codepoint_in_range = r.first;
        p.num_chars = r.count;
        p.chardata_for_range = packed.data() + off;
        off += static_cast<size_t>(r.count);
        pr.push_back(p);
    }
    int w = 512, h = 512;
    std::vector<unsigned char> pixels;
    // Retries with a bigger bitmap until all ranges fit, doubling the smaller side: 512 x 512,
    // 1024 x 512, 1024 x 1024 and so on. The last size tried is 4096 x 2048. The padding of 2
    // keeps linear filtering from picking up a neighbouring glyph.
    for (;;) {
        pixels.assign(static_cast<size_t>(w) * h, 0);
        stbtt_pack_context ctx;
        if (!stbtt_PackBegin(&ctx, pixels.data(), w, h, 0, 2, nullptr)) {
            Log::Error("font", "cannot start packing the glyph atlas for " + path);
            return nullptr;
        }
        int ok = stbtt_PackFontRanges(&ctx, f->ttf_.data(), 0, pr.data(), static_cast<int>(pr.size()));
        stbtt_PackEnd(&ctx);
        if (ok) break;
        if (w >= 4096) {
            Log::Warning("font", "glyph atlas overflow for " + path + "; some characters are missing");
            break;
        }
        (w <= h ? w : h) *= 2;
    }
    // Only the packed part of the bitmap goes into the shared atlas.
    int usedW = 1, usedH = 1;
    for (const stbtt_packedchar& pc : packed) {
        usedW = std::max(usedW, static_cast<int>(pc.x1) + 1);
        usedH = std::max(usedH, static_cast<int>(pc.y1) + 1);
    }
    usedW = std::min(usedW, w);
    usedH = std::min(usedH, h);
    UIAtlas::Region region = UIAtlas::Allocate(usedW, usedH);
    if (!region) {
        Log::Error("font", "no room in the UI atlas for the glyphs of " + path);
        return nullptr;
    }
    // The bitmap's rows are w bytes apart even when the region is narrower, hence the w.
    UIAtlas::WriteAlpha(region, pixels.data(), w);
    off = 0;
    for (auto& r : ranges)
        for (int i = 0; i < r.count; ++i, ++off) {
            const stbtt_packedchar& pc = packed[off];
            uint32_t cp = static_cast<uint32_t>(r.first + i);
            // Index 0 is the font's "missing" glyph. Leaving it out makes Has false and Find
            // return the '?' glyph; the space is kept regardless, for its advance.
            if (stbtt_FindGlyphIndex(info.get(), static_cast<int>(cp)) == 0 && cp != 32) continue;
            Glyph g;
            g.x0 = pc.xoff;
            g.x1 = pc.xoff2;
            // The sign change swaps top and bottom: yoff -40 and yoff2 5 give y1 = 40 and y0 = -5.
            g.y0 = -pc.yoff2;  // stb is y down from the baseline
            g.y1 = -pc.yoff;
            const glm::vec2 bottomLeft = region.Uv(pc.x0, pc.y1), topRight = region.Uv(pc.x1, pc.y0);
            g.u0 = bottomLeft.x;
            g.v0 = bottomLeft.y;  // bottom edge
            g.u1 = topRight.x;
            g.v1 = topRight.y;  // top edge
            g.advance = pc.xadvance;
            f->glyphs_[cp] = g;
        }
    auto q = f->glyphs_.find('?');
    // Without a '?' the fallback stays all zeros: an empty box with no advance.
    if (q != f->glyphs_.end()) f->fallback_ = q->second;
    f->atlas_ = region.page;
    return f;
}

std::shared_ptr<Font> Font::Default(bool bold) {
    // Missing files are reported once, not on every label.
    static std::map<bool, std::shared_ptr<Font>> cache;
    static std::map<bool, bool> tried;
    if (!tried[bold]) {
        tried[bold] = true;
        // A failed load is stored as null and handed out on later calls too, so callers must
        // handle null.
        cache[bold] = Load(bold ? kBoldPath : kPlainPath);
    }
    return cache[bold];
}

const Glyph& Font::Find(uint32_t codepoint) const {
    auto it = glyphs_.find(codepoint);
    return it == glyphs_.end() ? fallback_ : it->second;
}

float Font::Kerning(uint32_t a, uint32_t b) const {
    if (!info_) return 0.f;
    constexpr uint32_t kFirst = 32, kEnd = 127;
    if (a >= kFirst && a < kEnd && b >= kFirst && b < kEnd) {
        // A 95 x 95 table, made on first use, with a row per left character: 'A' then 'V' is 33 *
        // 95 + 54 = 3189. It is filled from a const method without a lock, so threads sharing a
        // font must not call this at the same time.
        if (asciiKern_.empty()) asciiKern_.assign((kEnd - kFirst) * (kEnd - kFirst), std::nanf(""));
        float& k = asciiKern_[(a - kFirst) * (kEnd - kFirst) + (b - kFirst)];
        if (std::isnan(k))
            k = stbtt_GetCodepointKernAdvance(static_cast<const stbtt_fontinfo*>(info_.get()), static_cast<int>(a),
                                              static_cast<int>(b)) *
                scale_;
        return k;
    }
    return stbtt_GetCodepointKernAdvance(static_cast<const stbtt_fontinfo*>(info_.get()), static_cast<int>(a),
                                         static_cast<int>(b)) *
           scale_;
}

std::vector<float> Font::MeasureLines(std::string_view utf8, float size) const {
    // Starts with one line, so empty text measures as a single 0 and MeasureWidth has an element
    // to take the maximum of. A trailing '\n' adds another line of width 0.
    std::vector<float> widths{0.f};
    float k = size / pixelHeight_;
    uint32_t prev = 0;
    for (uint32_t cp : DecodeUtf8(utf8)) {
        if (cp == '\n') {
            widths.push_back(0.f);
            // Clearing prev stops kerning between the last character of one line and the first of
            // the next.
            prev = 0;
            continue;
        }
        if (prev) widths.back() += Kerning(prev, cp) * k;
        widths.back() += Find(cp).advance * k;
        prev = cp;
    }
    return widths;
}

float Font::MeasureWidth(std::string_view utf8, float size) const {
    auto w = MeasureLines(utf8, size);
    return *std::max_element(w.begin(), w.end());
}

}  // namespace engine
