#pragma once
// Text: a UI label, drawn from a Font's glyph atlas. Size in canvas units (the font's pixel
// height, ascent - descent), wrapped at spaces to the rectangle's width
// (a word wider than the line is split), '\n' starts a new line; lines that do not fit the
// height are dropped unless verticalOverflow is Overflow. Best fit picks the largest whole size
// in [resizeTextMinSize, resizeTextMaxSize] at which the text fits the rectangle.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/render/Font.h"

namespace engine {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text final : public Graphic {
    RS_COMPONENT(Text)
public:
    std::string text;
    std::shared_ptr<Font> font;  // null: Font::Default(true), the bold display face
    float fontSize = 40.f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    float resizeTextMinSize = 10.f, resizeTextMaxSize = 40.f;
    float lineSpacing = 1.f;  // multiple of the font's line height
    bool showCaret = false;   // a caret after the last character (input fields)

    struct Line {
        std::u32string chars;
        float width = 0;  // canvas units at the laid-out size
    };
    struct Layout {
        std::vector<Line> lines;  // the lines that are drawn
        float size = 0;           // the font size used
        float lineHeight = 0;
        float height = 0;  // of the drawn lines
        bool fits = true;  // nothing dropped
    };
    // Lines of `text` at `size` within `width` (< 0: no wrapping).
    Layout LayoutAt(float size, float width, float height) const;
    // What Populate draws, for the current rectangle (valid until the next call on this label).
    const Layout& CurrentLayout() const;
    // Natural size at fontSize, without wrapping.
    float preferredWidth() const;
    float preferredHeight() const;
    Font* ResolvedFont() const;
    // Advance width of a run of characters at `size`, kerning included.
    float MeasureRun(std::u32string_view s, float size) const;

    void Populate(UIMesh& out) const override;

private:
    Layout FreshLayout(float width, float height) const;
    void PopulateFresh(UIMesh& out, Font* f, const UIRect& r, const Layout& L, glm::vec4 col) const;
    // CurrentLayout of the last call, reused while nothing it depends on changed (labels are
    // re-laid out every frame; wrapping measures many trial lines). Layouts are also kept for
    // the process by key (up to kSharedLayouts, then the table starts afresh): every load of a
    // scene builds the same labels, and its first frame would lay them all out again.
    static constexpr size_t kSharedLayouts = 2048;
    struct CacheKey {
        std::string text;
        const Font* font = nullptr;
        float fontSize = 0, width = 0, height = 0, minSize = 0, maxSize = 0, lineSpacing = 0;
        int modes = 0;
        bool operator==(const CacheKey&) const = default;
    };
    mutable CacheKey cacheKey_;
    mutable Layout cache_;
    mutable bool cached_ = false;
    mutable uint64_t layoutSerial_ = 0;  // moves on whenever cache_ is replaced
    // Populate's quads of the last call and what they were made of (labels are emitted every
    // frame and rarely change).
    struct Drawn {
        bool valid = false;
        const Font* font = nullptr;
        uint64_t layoutSerial = 0;
        UIRect rect;
        TextAnchor alignment = TextAnchor::UpperLeft;
        glm::vec4 color{0.f};
        bool caret = false;
        std::vector<UIMesh::Piece> pieces;
    };
    mutable Drawn drawn_;
};

// UTF-8 text of code points (the inverse of Font::DecodeUtf8).
std::string Utf8Encode(std::u32string_view s);

}  // namespace engine
