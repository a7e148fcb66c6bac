// Fill geometry of images, built-in sprites and text measurement and wrapping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "UITestUtil.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIAtlas.h"

using namespace engine;
using uitest::ExpectRect;

namespace {
class GraphicsTest : public uitest::UITest {};

float QuadArea(const UIQuad& q) {
    if (!q.useCorners) return (q.max.x - q.min.x) * (q.max.y - q.min.y);
    float a = 0;  // shoelace over the four corners
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 &p = q.corners[i], &n = q.corners[(i + 1) % 4];
        a += p.x * n.y - n.x * p.y;
    }
    return std::abs(a) * 0.5f;
}
}  // namespace

TEST_F(GraphicsTest, LinearFills) {
    // 200 x 100 px image centred at (270, 480): x 170..370, y 430..530.
    Image* img = AddImage("bar", nullptr, {0.5f, 0.5f}, {0, 0}, {400, 200});
    img->type = ImageType::Filled;
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        glm::vec2 min, max;
    } cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, {170, 430}, {220, 530}},
        {FillMethod::Horizontal, 1, 0.25f, {320, 430}, {370, 530}},
        {FillMethod::Vertical, 0, 0.5f, {170, 430}, {370, 480}},
        {FillMethod::Vertical, 1, 0.1f, {170, 520}, {370, 530}},
        {FillMethod::Horizontal, 0, 1.5f, {170, 430}, {370, 530}},  // clamped
    };
    for (const auto& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        Frame();
        ASSERT_EQ(FrameUIDrawList().quads.size(), 1u);
        const UIQuad& q = FrameUIDrawList().quads[0];
        ExpectRect({q.min, q.max}, c.min, c.max);
    }
    // The sprite's uv is cut with the geometry.
    img->sprite = UISprites::Get("White");
    img->fillMethod = FillMethod::Horizontal;
    img->fillOrigin = 0;
    img->fillAmount = 0.5f;
    Frame();
    const UIQuad& q = FrameUIDrawList().quads[0];
    const Sprite& s = img->sprite;
    EXPECT_NEAR(q.uvMax.x, s.uvMin.x + (s.uvMax.x - s.uvMin.x) * 0.5f, 1e-6f);
    EXPECT_EQ(q.uvMax.y, s.uvMax.y);
    img->fillAmount = 0;
    Frame();
    EXPECT_TRUE(FrameUIDrawList().quads.empty());
}

TEST_F(GraphicsTest, RadialFillCoversItsShareOfTheRectangle) {
    Image* img = AddImage("timer", nullptr, {0.5f, 0.5f}, {0, 0}, {400, 200});
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Radial360;
    const float full = 200.f * 100.f;
    for (int origin = 0; origin < 4; ++origin)
        for (bool cw : {true, false})
            for (float amount : {0.1f, 0.25f, 0.5f, 0.8f, 0.999f}) {
                SCOPED_TRACE(testing::Message() << "origin " << origin << " cw " << cw << " amount " << amount);
                img->fillOrigin = origin;
                img->fillClockwise = cw;
                img->fillAmount = amount;
                Frame();
                float area = 0;
                for (const UIQuad& q : FrameUIDrawList().quads) {
                    area += QuadArea(q);
                    EXPECT_GE(q.min.x, 170 - 1e-3f);
                    EXPECT_LE(q.max.x, 370 + 1e-3f);
                }
                // The swept angle is a share of the turn, not of the area; in a 2:1 rectangle they
                // agree at every quarter and half (the sweep then ends on a symmetry line).
                if (amount == 0.25f || amount == 0.5f) {
                    EXPECT_NEAR(area, full * amount, 1.f);
                }
                if (amount == 0.999f) {
                    EXPECT_NEAR(area, full, full * 0.01f);
                }
                EXPECT_GT(area, 0.f);
            }
    // From the top, clockwise, a quarter covers exactly the upper-right quadrant.
    img->fillOrigin = 2;
    img->fillClockwise = true;
    img->fillAmount = 0.25f;
    Frame();
    for (const UIQuad& q : FrameUIDrawList().quads) {
        EXPECT_GE(q.min.x, 270 - 1e-3f);
        EXPECT_GE(q.min.y, 480 - 1e-3f);
    }
}

TEST_F(GraphicsTest, BuiltInSpritesAreDrawn) {
    const UITexture& atlas = UISprites::Atlas();
    ASSERT_GT(atlas.width, 0);
    for (const std::string& name : UISprites::Names()) {
        SCOPED_TRACE(name);
        const Sprite& s = UISprites::Get(name);
        ASSERT_EQ(s.texture, &atlas);
        // The centre texel of shapes that cover their centre is opaque; every sprite has
        // transparent corners except White.
        auto alphaAt = [&](glm::vec2 uv) {
            int x = static_cast<int>(uv.x * atlas.width), y = static_cast<int>((1.f - uv.y) * atlas.height);
            return atlas.pixels[(static_cast<size_t>(y) * atlas.width + x) * 4 + 3];
        };
        glm::vec2 mid = (s.uvMin + s.uvMax) * 0.5f;
        if (name != "Ring" && name != "Gear" && name != "Check" && name != "Lock") {
            EXPECT_GT(alphaAt(mid), 200) << name;
        }
        if (name != "White") {
            EXPECT_EQ(alphaAt(s.uvMin + glm::vec2(0.002f)), 0) << name;
        }
    }
    EXPECT_EQ(UISprites::Get("Nope").name, "White");
}

TEST_F(GraphicsTest, PicturesAndTextOfBothFacesDrawInOneCall) {
    // What a shop card row shows: a panel, a painted picture (a block of its own, like a skin
    // icon), built-in sprites and labels in both faces, repeated and interleaved.
    auto* renderer = rt.AddSystem<NullRenderer>();
    UIAtlas::Region block = UIAtlas::Allocate(32, 32);
    ASSERT_TRUE(block);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = block.Pixel(x, y);
            p[0] = 200, p[1] = 40, p[2] = 40, p[3] = 255;
        }
    UIAtlas::Touch(block);
    Sprite painted;
    painted.texture = block.page;
    block.UvRect(0.5f, painted.uvMin, painted.uvMax);
    painted.size = {32, 32};
    for (int i = 0; i < 4; ++i) {
        const float y = 400.f - i * 220.f;
        AddImage("panel", nullptr, {0.5f, 0.5f}, {0, y}, {900, 200});
        AddImage("icon", nullptr, {0.5f, 0.5f}, {-300, y}, {150, 150})->sprite = painted;
        AddImage("coin", nullptr, {0.5f, 0.5f}, {-100, y}, {60, 60})->sprite = UISprites::Get("Coin");
        GameObject* price = CreateUIObject("price", canvas->transform());
        GetRect(price)->SetPlacement({0.5f, 0.5f}, {100, y}, {200, 60});
        price->AddComponent<Text>()->text = "275";
        GameObject* note = CreateUIObject("note", canvas->transform());
        GetRect(note)->SetPlacement({0.5f, 0.5f}, {300, y}, {200, 60});
        auto* t = note->AddComponent<Text>();
        t->font = Font::Default(false);
        t->text = "/ rider";
        AddImage("star", nullptr, {0.5f, 0.5f}, {400, y}, {60, 60})->sprite = UISprites::Get("Star");
    }
    Frame();
    const auto& s = renderer->stats();
    EXPECT_GT(s.uiQuads, 4 * 12);
    EXPECT_EQ(s.uiDrawCalls, 1);
    std::set<const UITexture*> textures;
    for (const UIQuad& q : FrameUIDrawList().quads)
        if (q.texture) textures.insert(q.texture);
    EXPECT_EQ(textures.size(), 1u);
    EXPECT_EQ(*textures.begin(), &UISprites::Atlas());
    // The painted block reads back as painted, its neighbours' pixels untouched.
    UITexture copy = UIAtlas::Copy(block);
    EXPECT_EQ(copy.width, 32);
    EXPECT_EQ(copy.pixels[0], 200);
    EXPECT_EQ(block.Pixel(32, 0)[3], 0) << "the gutter stays transparent";
}

TEST_F(GraphicsTest, TextMeasuresWrapsAndAligns) {
    GameObject* go = CreateUIObject("label", canvas->transform());
    GetRect(go)->SetPlacement({0.5f, 0.5f}, {0, 0}, {400, 300});
    auto* t = go->AddComponent<Text>();
    ASSERT_NE(t->ResolvedFont(), nullptr) << "DejaVu Sans Bold is needed (fonts-dejavu-core)";
    t->fontSize = 40;
    t->text = "WW";
    float ww = t->preferredWidth();
    t->text = "W";
    EXPECT_NEAR(t->preferredWidth() * 2, ww, 0.5f);
    float w = t->preferredWidth();
    t->fontSize = 80;
    EXPECT_NEAR(t->preferredWidth(), 2 * w, 1e-3f);  // scales with the size
    t->fontSize = 40;

    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", -1, {"one two three"}},
        {"one two three", 1e4f, {"one two three"}},
        {"one\ntwo", 1e4f, {"one", "two"}},
        {"", 100, {""}},
    };
    for (const auto& c : cases) {
        t->text = c.text;
        auto L = t->LayoutAt(40, c.width, -1);
        std::vector<std::string> got;
        for (auto& ln : L.lines) got.push_back(Utf8Encode(ln.chars));
        EXPECT_EQ(got, c.lines) << c.text;
    }
    // Wrapping at a width between one and two words keeps one word a line; a word longer than
    // the line is split; no line is wider than the width.
    t->text = "aaa bbb ccc";
    float word = t->MeasureRun(U"aaa", 40), space = t->MeasureRun(U" ", 40);
    auto L = t->LayoutAt(40, word * 2 + space - 1, -1);
    ASSERT_EQ(L.lines.size(), 2u);
    EXPECT_EQ(Utf8Encode(L.lines[0].chars), "aaa");
    EXPECT_EQ(Utf8Encode(L.lines[1].chars), "bbb ccc") << "second line fits two words";
    t->text = "abcdefghijklmnop";
    L = t->LayoutAt(40, word, -1);
    EXPECT_GT(L.lines.size(), 3u);
    std::string joined;
    for (auto& ln : L.lines) {
        EXPECT_LE(ln.width, word + 1e-3f);
        joined += Utf8Encode(ln.chars);
    }
    EXPECT_EQ(joined, "abcdefghijklmnop");
    // Truncation drops lines that do not fit the height; best fit shrinks the size instead.
    t->text = "one two three four five six seven eight nine ten eleven twelve";
    L = t->LayoutAt(40, 400, 100);
    EXPECT_FALSE(L.fits);
    EXPECT_LE(L.height, 100.f);
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 8;
    t->resizeTextMaxSize = 60;
    GetRect(go)->SetSizeDelta({400, 100});
    auto fit = t->CurrentLayout();
    EXPECT_TRUE(fit.fits);
    EXPECT_LT(fit.size, 40.f);
    EXPECT_GE(fit.size, 8.f);
    EXPECT_FALSE(t->LayoutAt(fit.size + 1, 400, 100).fits);

    // Alignment: a centred single line sits in the middle of the rectangle on the screen.
    t->resizeTextForBestFit = false;
    t->text = "HI";
    t->alignment = TextAnchor::MiddleCenter;
    Frame();
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const UIQuad& q : FrameUIDrawList().quads) {
        EXPECT_EQ(q.texture, &t->ResolvedFont()->atlas());
        lo = glm::min(lo, q.min);
        hi = glm::max(hi, q.max);
    }
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, 270.f, 2.f);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, 480.f, 6.f);
    EXPECT_NEAR(hi.y - lo.y, 40 * 0.5f * 0.75f, 5.f);  // cap height of 40 units at scale 0.5
}

TEST_F(GraphicsTest, ALabelLaysOutItsOwnTextAndFontWhateverEarlierLabelsLaidOut) {
    // Labels of a reloaded scene meet the layouts kept from the last one: each must still get
    // the lines of its own text, rectangle and font.
    auto label = [&](const std::string& text, std::shared_ptr<Font> font) {
        GameObject* go = CreateUIObject("label", canvas->transform());
        GetRect(go)->SetPlacement({0.5f, 0.5f}, {0, 0}, {300, 400});
        auto* t = go->AddComponent<Text>();
        t->fontSize = 40;
        t->text = text;
        t->font = std::move(font);
        return t;
    };
    using Lines = std::vector<std::pair<std::u32string, float>>;
    auto pairs = [](const std::vector<Text::Line>& in) {
        Lines out;
        for (const Text::Line& l : in) out.push_back({l.chars, l.width});
        return out;
    };
    auto lines = [&](const Text* t) { return pairs(t->CurrentLayout().lines); };
    const std::string words = "tap to board the bus";
    Text* first = label(words, nullptr);
    ASSERT_NE(first->ResolvedFont(), nullptr) << "DejaVu Sans Bold is needed (fonts-dejavu-core)";
    const Lines bold = lines(first);
    ASSERT_GT(bold.size(), 1u);  // wrapped at 300
    EXPECT_EQ(bold, pairs(first->LayoutAt(40, 300, 400).lines));
    Destroy(first->gameObject());
    Frame();

    // The same label again (a reload): the same lines.
    EXPECT_EQ(lines(label(words, nullptr)), bold);
    // Other text, or the same in a narrower box: their own lines.
    Text* other = label(words, nullptr);
    other->text = "full";
    EXPECT_EQ(lines(other), (Lines{{U"full", other->MeasureRun(U"full", 40)}}));
    Text* narrow = label(words, nullptr);
    GetRect(narrow->gameObject())->SetPlacement({0.5f, 0.5f}, {0, 0}, {150, 400});
    EXPECT_EQ(lines(narrow), pairs(narrow->LayoutAt(40, 150, 400).lines));
    EXPECT_GT(lines(narrow).size(), bold.size());
    // The same text in another face: measured with that face.
    std::shared_ptr<Font> plain = Font::Load(Font::kPlainPath);
    ASSERT_NE(plain, nullptr);
    Text* thin = label(words, plain);
    EXPECT_EQ(lines(thin), pairs(thin->LayoutAt(40, 300, 400).lines));
    EXPECT_NE(lines(thin), bold);
}

TEST_F(GraphicsTest, ALabelDrawnFrameAfterFrameShowsEachChangeAsAFreshLabelWould) {
    // A label keeps its quads while nothing changes; after each change it must draw what a label
    // made afresh with the same settings draws in the same frame.
    auto make = [&](const char* name) {
        GameObject* go = CreateUIObject(name, canvas->transform());
        GetRect(go)->SetPlacement({0.5f, 0.5f}, {0, 0}, {300, 200});
        auto* t = go->AddComponent<Text>();
        t->text = "Coins 10";
        t->fontSize = 40;
        return t;
    };
    Text* label = make("label");
    ASSERT_NE(label->ResolvedFont(), nullptr) << "DejaVu Sans Bold is needed (fonts-dejavu-core)";
    std::shared_ptr<Font> plain = Font::Load(Font::kPlainPath);
    ASSERT_NE(plain, nullptr);
    struct Change {
        const char* what;
        std::function<void(Text*)> apply;
    } changes[] = {
        {"nothing", [](Text*) {}},
        {"text", [](Text* t) { t->text = "Coins 11"; }},
        {"colour", [](Text* t) { t->color = {1, 0.8f, 0, 1}; }},
        {"tint", [](Text* t) { t->SetTint({0.5f, 0.5f, 0.5f, 1}); }},
        {"size", [](Text* t) { t->fontSize = 56; }},
        {"alignment", [](Text* t) { t->alignment = TextAnchor::LowerRight; }},
        {"pivot", [](Text* t) { GetRect(t->gameObject())->SetPivot({0.2f, 0.7f}); }},  // same size, other box
        {"rectangle", [](Text* t) { GetRect(t->gameObject())->SetSizeDelta({120, 200}); }},  // wraps now
        {"font", [&](Text* t) { t->font = plain; }},
        {"caret", [](Text* t) { t->showCaret = true; }},
        {"text again", [](Text* t) { t->text = "Coins 12"; }},
    };
    std::vector<std::function<void(Text*)>> applied;
    Frame();
    for (const Change& c : changes) {
        c.apply(label);
        applied.push_back(c.apply);
        Text* fresh = make("fresh");
        for (auto& f : applied) f(fresh);
        Frame();
        const auto& quads = FrameUIDrawList().quads;
        ASSERT_EQ(quads.size() % 2, 0u) << c.what;
        const size_t n = quads.size() / 2;
        ASSERT_GT(n, 0u) << c.what;
        for (size_t i = 0; i < n; ++i) {
            const UIQuad &a = quads[i], &b = quads[n + i];
            EXPECT_TRUE(a.min == b.min && a.max == b.max && a.uvMin == b.uvMin && a.uvMax == b.uvMax &&
                        a.color == b.color && a.texture == b.texture)
                << c.what << ", quad " << i;
        }
        Destroy(fresh->gameObject());
        Frame();
    }
}

TEST_F(GraphicsTest, PreserveAspectAndRoundedCornersInPixels) {
    Image* img = AddImage("icon", nullptr, {0.5f, 0.5f}, {0, 0}, {400, 200});
    img->sprite = UISprites::Get("Coin");  // square
    img->preserveAspect = true;
    Frame();
    ASSERT_EQ(FrameUIDrawList().quads.size(), 1u);
    const UIQuad& q = FrameUIDrawList().quads[0];
    ExpectRect({q.min, q.max}, {220, 430}, {320, 530});  // 200 x 200 units, centred
    img->sprite = Sprite{};
    img->preserveAspect = false;
    img->cornerRadius = 40;  // canvas units: 20 px at scale 0.5
    Frame();
    EXPECT_NEAR(FrameUIDrawList().quads[0].cornerRadius, 20.f, 1e-4f);
    EXPECT_EQ(FrameUIDrawList().quads[0].texture, nullptr);
}
