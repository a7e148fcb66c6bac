/*
 * Breaks a string into lines that fit a rectangle and turns them into textured glyph quads.
 * Populate asks CurrentLayout for the lines, which come from this object's cache, from a cache
 * shared by all texts, or from FreshLayout, which calls LayoutAt once or searches for the best
 * size. PopulateFresh then walks a pen along the lines, and its quads are kept for as long as
 * nothing they depend on changes. The caches are updated inside const methods, and layoutSerial_
 * ties the stored quads to the layout they were made from.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace engine {

Font* Text::ResolvedFont() const {
    if (font) return font.get();
    return Font::Default(true).get();
}

// Sums advances in baked pixels, with kerning only between neighbours, and scales once at the end.
// PopulateFresh moves its pen by the same sum; if the two differed, centred and right-aligned
// lines would be misplaced.
float Text::MeasureRun(std::u32string_view s, float size) const {
    Font* f = ResolvedFont();
    if (!f) return 0.f;
    float w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        w += f->Find(s[i]).advance;
        if (i + 1 < s.size()) w += f->Kerning(s[i], s[i + 1]);
    }
    return w * size / f->bakedPixelHeight();
}

// The code point's size picks one to four bytes: the lead byte carries the top bits and each
// following byte six more. U+00E9 becomes 0xC3 0xA9.
std::string Utf8Encode(std::u32string_view s) {
    std::string out;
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

// A negative width turns wrapping off and a negative height turns truncation off. The result's
// fits flag is cleared when a line is dropped for height or remains wider than the width.
Text::Layout Text::LayoutAt(float size, float width, float height) const {
    Layout L;
    L.size = size;
    Font* f = ResolvedFont();
    if (!f || size <= 0) return L;
    float k = size / f->bakedPixelHeight();
    L.lineHeight = f->lineHeight() * k * lineSpacing;
    std::u32string all = Font::DecodeUtf8(text);
    std::vector<Line> lines;
    auto measure = [&](std::u32string_view s) { return MeasureRun(s, size); };
    size_t start = 0;
    // The comparison includes the end, so empty text still gives one empty line and a trailing
    // newline gives an empty last line.
    while (start <= all.size()) {
        size_t nl = all.find(U'\n', start);
        std::u32string para = all.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
        if (width < 0 || measure(para) <= width) {
            lines.push_back({para, measure(para)});
        } else {
            // Greedy wrap at spaces; a word that alone is too wide is split by characters.
            std::u32string cur;
            size_t i = 0;
            // Repeated spaces yield empty words here: the extra space survives in the middle of a
            // line but disappears at its start.
            while (i < para.size()) {
                size_t j = para.find(U' ', i);
                std::u32string word = para.substr(i, j == std::u32string::npos ? std::u32string::npos : j - i);
                std::u32string trial = cur.empty() ? word : cur + U' ' + word;
                if (measure(trial) <= width) {
                    cur = trial;
                } else if (!cur.empty() && measure(word) <= width) {
                    lines.push_back({cur, measure(cur)});
                    cur = word;
                } else {
                    if (!cur.empty()) {
                        lines.push_back({cur, measure(cur)});
                        cur.clear();
                    }
                    for (char32_t c : word) {
                        std::u32string t = cur + c;
                        // A line takes its first character even when that alone is too wide.
                        // Otherwise an empty line would be pushed before it.
                        if (!cur.empty() && measure(t) > width) {
                            lines.push_back({cur, measure(cur)});
                            cur = std::u32string(1, c);
                        } else {
                            cur = t;
                        }
                    }
                }
                if (j == std::u32string::npos) break;
                i = j + 1;
            }
            lines.push_back({cur, measure(cur)});
        }
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }
    for (auto& ln : lines) {
        // The height including the line about to be added. With a line height of 20 and a box of
        // 50, two lines stay and the third, needing 60, is dropped along with all after it.
        float h = L.lineHeight * static_cast<float>(L.lines.size() + 1);
        if (verticalOverflow == VerticalWrapMode::Truncate && height >= 0 && h > height + 1e-3f) {
            L.fits = false;
            break;
        }
        L.lines.push_back(std::move(ln));
    }
    if (width >= 0)
        for (auto& ln : L.lines)
            if (ln.width > width + 1e-3f) L.fits = false;
    L.height = L.lineHeight * static_cast<float>(L.lines.size());
    return L;
}

namespace {

struct KeyHash {
    template <class K>
    size_t operator()(const K& k) const {
        size_t h = std::hash<std::string>{}(k.text);
        // Each step depends on the hash so far, so the order of fields counts and swapping width
        // and height normally gives another hash.
        auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>{}(k.font));
        for (float f : {k.fontSize, k.width, k.height, k.minSize, k.maxSize, k.lineSpacing}) mix(std::hash<float>{}(f));
        mix(static_cast<size_t>(k.modes));
        return h;
    }
};

}  // namespace

const Text::Layout& Text::CurrentLayout() const {
    RectTransform* rt = rectTransform();
    UIRect r = rt ? rt->rect() : UIRect{};
    // Without wrapping the real width doesn't affect the lines, so -1 stands in for it and
    // resizing the box sideways keeps the cached layout.
    float w = horizontalOverflow == HorizontalWrapMode::Wrap ? r.width() : -1.f;
    float h = r.height();
    // Bit 0 is best fit, bit 1 vertical overflow. Horizontal overflow needs no bit, because w
    // already shows it as -1.
    const int modes = (resizeTextForBestFit ? 1 : 0) | (verticalOverflow == VerticalWrapMode::Overflow ? 2 : 0);
    // The usual case, every frame: nothing changed (compared in place, no key built).
    if (cached_ && cacheKey_.text == text && cacheKey_.font == ResolvedFont() && cacheKey_.fontSize == fontSize &&
        cacheKey_.width == w && cacheKey_.height == h && cacheKey_.minSize == resizeTextMinSize &&
        cacheKey_.maxSize == resizeTextMaxSize && cacheKey_.lineSpacing == lineSpacing && cacheKey_.modes == modes)
        return cache_;
    CacheKey key{text,
                 ResolvedFont(),
                 fontSize,
                 w,
                 h,
                 resizeTextMinSize,
                 resizeTextMaxSize,
                 lineSpacing,
                 (resizeTextForBestFit ? 1 : 0) | (verticalOverflow == VerticalWrapMode::Overflow ? 2 : 0)};
    if (cached_ && key == cacheKey_) return cache_;
    // The font is held weakly: a layout of a font that is gone is never served to another one
    // that took its address.
    struct Shared {
        std::weak_ptr<Font> font;
        Layout layout;
    };
    static std::unordered_map<CacheKey, Shared, KeyHash> shared;
    const std::shared_ptr<Font> owner = font ? font : Font::Default(true);
    auto it = shared.find(key);
    // The expired() test also rejects entries stored without a font; otherwise a null lock() would
    // equal a null owner and count as a hit.
    if (it != shared.end() && !it->second.font.expired() && it->second.font.lock() == owner) {
        cache_ = it->second.layout;
    } else {
        cache_ = FreshLayout(w, h);
        // Emptying the whole map bounds its size. Texts already laid out are unaffected, since
        // each holds its own copy in cache_.
        if (shared.size() >= kSharedLayouts) shared.clear();
        shared[key] = {owner, cache_};
    }
    cacheKey_ = std::move(key);
    cached_ = true;
    // Tells Populate that its stored quads are out of date, even when the layout came from the
    // shared map.
    ++layoutSerial_;
    return cache_;
}

Text::Layout Text::FreshLayout(float w, float h) const {
    if (!resizeTextForBestFit) return LayoutAt(fontSize, w, h);
    // The largest whole size that fits (fitting shrinks monotonically with size).
    int lo = static_cast<int>(std::ceil(resizeTextMinSize)), hi = static_cast<int>(std::floor(resizeTextMaxSize));
    if (hi < lo) hi = lo;
    // The minimum size is the fallback and is used even if the text doesn't fit at it.
    Layout best = LayoutAt(static_cast<float>(lo), w, h);
    while (lo < hi) {
        // Rounds up so that the search ends: with lo 10 and hi 11, rounding down would try 10
        // again and again.
        int mid = (lo + hi + 1) / 2;
        Layout L = LayoutAt(static_cast<float>(mid), w, h);
        // Best fit ignores the truncation switch: a size fits when every line is shown.
        Layout full = L;
        // The height is tested separately because LayoutAt doesn't clear fits for height when
        // vertical overflow is allowed.
        if (L.fits && L.height <= h + 1e-3f) {
            best = std::move(full);
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    if (best.size != static_cast<float>(lo)) best = LayoutAt(static_cast<float>(lo), w, h);
    return best;
}

// Measured at fontSize with no wrapping, so only newlines break lines and neither the rectangle
// nor best fit has a say.
float Text::preferredWidth() const {
    Layout L = LayoutAt(fontSize, -1.f, -1.f);
    float w = 0;
    for (auto& ln : L.lines) w = std::max(w, ln.width);
    return w;
}

float Text::preferredHeight() const { return LayoutAt(fontSize, -1.f, -1.f).height; }

void Text::Populate(UIMesh& out) const {
    Font* f = ResolvedFont();
    RectTransform* rt = rectTransform();
    if (!f || !rt) return;
    UIRect r = rt->rect();
    // Has to run before the comparison below, as it may advance layoutSerial_.
    const Layout& L = CurrentLayout();
    glm::vec4 col = color * tint_;
    // The glyph quads of the last call, while what they are made of is the same.
    Drawn& d = drawn_;
    if (d.valid && d.font == f && d.layoutSerial == layoutSerial_ && d.rect.min == r.min && d.rect.max == r.max &&
        d.alignment == alignment && d.color == col && d.caret == showCaret) {
        out.pieces.insert(out.pieces.end(), d.pieces.begin(), d.pieces.end());
        return;
    }
    // The mesh may already hold pieces from elsewhere, so only those added from this index on are
    // stored for reuse.
    const size_t first = out.pieces.size();
    PopulateFresh(out, f, r, L, col);
    d.valid = true;
    d.font = f;
    d.layoutSerial = layoutSerial_;
    d.rect = r;
    d.alignment = alignment;
    d.color = col;
    d.caret = showCaret;
    d.pieces.assign(out.pieces.begin() + static_cast<std::ptrdiff_t>(first), out.pieces.end());
}

void Text::PopulateFresh(UIMesh& out, Font* f, const UIRect& r, const Layout& L, glm::vec4 col) const {
    float k = L.size / f->bakedPixelHeight();
    // Fractions of the free space: x 0 is left and 1 right, y 0 is bottom and 1 top. A block 40
    // high in a box of 100 with y 0.5 starts 30 below the box's top.
    glm::vec2 a = AnchorFraction(alignment);
    // Top of the block; the first baseline sits one ascent below it.
    float top = r.max.y - (r.height() - L.height) * (1.f - a.y);
    // Splits the line height left over beyond the glyphs' extent equally above and below: 30 for
    // an extent of 24 leaves 3 above.
    float gapTop = (L.lineHeight - (f->ascent() - f->descent()) * k) * 0.5f;
    float penX = r.min.x, baseline = top;
    for (size_t li = 0; li < L.lines.size(); ++li) {
        const Line& ln = L.lines[li];
        baseline = top - gapTop - f->ascent() * k - L.lineHeight * static_cast<float>(li);
        penX = r.min.x + (r.width() - ln.width) * a.x;
        for (size_t i = 0; i < ln.chars.size(); ++i) {
            const Glyph& g = f->Find(ln.chars[i]);
            // Glyphs without area, such as a space, add no quad but still move the pen.
            if (g.x1 > g.x0 && g.y1 > g.y0) {
                UIRect q{{penX + g.x0 * k, baseline + g.y0 * k}, {penX + g.x1 * k, baseline + g.y1 * k}};
                out.AddRect(q, col, &f->atlas(), {g.u0, g.v0}, {g.u1, g.v1});
            }
            penX += g.advance * k;
            if (i + 1 < ln.chars.size()) penX += f->Kerning(ln.chars[i], ln.chars[i + 1]) * k;
        }
    }
    if (showCaret) {
        // Otherwise the pen and baseline still hold the end of the last line, which is where the
        // caret goes. With no lines it is placed by the alignment alone.
        if (L.lines.empty()) {
            baseline = top - gapTop - f->ascent() * k;
            penX = r.min.x + r.width() * a.x;
            if (L.size <= 0) return;
        }
        // The caret grows with the text but is never thinner than 2: size 40 gives 3.2.
        float w = std::max(2.f, L.size * 0.08f);
        out.AddRect({{penX + 1.f, baseline + f->descent() * k}, {penX + 1.f + w, baseline + f->ascent() * k}}, col);
    }
}

}  // namespace engine
