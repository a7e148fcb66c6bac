// The glyph atlas font (measurement, UTF-8, missing files), 3D label layout, desktop haptics.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Haptics.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Sprites.h"

using namespace engine;

TEST(Font, DecodesUtf8AndReplacesBrokenSequences) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    std::vector<Case> cases = {
        {"Ab", U"Ab"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},  // été
        {"\xE2\x82\xAC" "5", U"\u20AC5"},         // €5
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\xC3", U"a\uFFFD"},           // cut off mid-character
        {"\x80z", U"\uFFFDz"},           // stray continuation byte
        {"\xE2\x28\xA1", U"\uFFFD(\uFFFD"},  // bad continuation
    };
    for (auto& c : cases) EXPECT_EQ(Font::DecodeUtf8(c.in), c.out) << c.in;
}

TEST(Font, MeasuresLinesAndScalesWithSize) {
    FontPtr bold = Font::Default(true);
    if (!bold) GTEST_SKIP() << "DejaVu fonts are not installed";
    // Both faces and the built-in sprites share one atlas page (one UI draw for all of them);
    // a glyph is white with its coverage as alpha.
    FontPtr plain = Font::Default(false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(&bold->atlas(), &plain->atlas());
    EXPECT_EQ(&bold->atlas(), &UISprites::Atlas());
    EXPECT_EQ(bold->atlas().channels, 4);
    {
        const UITexture& page = bold->atlas();
        const Glyph& g = bold->Find('H');
        const int x = static_cast<int>((g.u0 + g.u1) * 0.5f * page.width);
        const int y = static_cast<int>((1.f - (g.v0 + g.v1) * 0.5f) * page.height);
        // The middle of an H's crossbar is inked.
        const uint8_t* px = &page.pixels[(static_cast<size_t>(y) * page.width + x) * 4];
        EXPECT_EQ(px[0], 255);
        EXPECT_GT(px[3], 200);
    }
    float w = bold->MeasureWidth("Hello", 32.f);
    EXPECT_GT(w, 32.f);
    EXPECT_NEAR(bold->MeasureWidth("Hello", 64.f), 2.f * w, 1e-3f);
    auto lines = bold->MeasureLines("Hi\nHello", 32.f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[0], lines[1]);
    EXPECT_FLOAT_EQ(bold->MeasureWidth("Hi\nHello", 32.f), lines[1]);
    // A character outside the atlas draws (and measures) as '?'.
    EXPECT_FLOAT_EQ(bold->MeasureWidth("\xE4\xB8\xAD", 32.f), bold->MeasureWidth("?", 32.f));
    // The display face is wider than the plain one.
    EXPECT_GT(w, plain->MeasureWidth("Hello", 32.f));
    // Glyph uvs: v grows upwards like y (v = 0 is the bottom row of the atlas).
    const Glyph& h = bold->Find('H');
    EXPECT_GT(h.y1, h.y0);
    EXPECT_GT(h.v1, h.v0);
}

TEST(Font, MissingOrBadFileIsAnErrorNotACrash) {
    int errors = Log::Count(LogLevel::Error);
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(Font::Load("/etc/hostname"), nullptr);
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 2);
}

namespace {
struct LabelFixture : ::testing::Test {
    Runtime rt;
    Renderer* renderer = nullptr;
    void SetUp() override {
        Screen::SetSize(540, 960);
        renderer = rt.AddSystem<NullRenderer>();
        GameObject* c = GameObject::Create("cam");
        c->transform()->SetPosition({0, 0, -10});
        c->AddComponent<Camera>();
    }
    // World-space x range of the filled glyph quads (the last 6 * glyphs vertices).
    std::pair<float, float> XRange(size_t glyphs) {
        rt.Frame(1.f / 60.f);
        const auto& v = renderer->frame().views.at(0).text.at(0).vertices;
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = v.size() - glyphs * 6; i < v.size(); ++i) {
            lo = std::min(lo, v[i].position.x);
            hi = std::max(hi, v[i].position.x);
        }
        return {lo, hi};
    }
};
}  // namespace

TEST_F(LabelFixture, LabelsAlignAroundTheirObjectAndScaleWithIt) {
    if (!Font::Default(true)) GTEST_SKIP() << "DejaVu fonts are not installed";
    GameObject* go = GameObject::Create("name");
    go->transform()->SetPosition({2, 1, 0});
    auto* t = go->AddComponent<TextMesh>();
    t->text = "Ana";
    t->bold = true;
    t->outlineColor.a = 0;  // no outline: only the filled quads
    auto [cl, ch] = XRange(3);
    EXPECT_NEAR((cl + ch) * 0.5f, 2.f, 0.05f);  // centred on the object
    float width = ch - cl;
    EXPECT_GT(width, 0.5f);  // three letters of a 0.5-unit line
    EXPECT_LT(width, 2.f);
    t->alignment = TextAlignment::Left;
    auto [ll, lh] = XRange(3);
    EXPECT_NEAR(ll, 2.f, 0.06f);  // starts at the object (plus the first glyph's bearing)
    t->alignment = TextAlignment::Right;
    auto [rl, rh] = XRange(3);
    EXPECT_NEAR(rh, 2.f, 0.06f);
    go->transform()->SetLocalScale({2, 2, 2});
    t->alignment = TextAlignment::Center;
    auto [sl, sh] = XRange(3);
    EXPECT_NEAR(sh - sl, 2.f * width, 0.01f);
    // Vertical: two lines sit one line height apart, the block centred on the object.
    go->transform()->SetLocalScale({1, 1, 1});
    t->text = "A\nA";
    rt.Frame(1.f / 60.f);
    const auto& v = renderer->frame().views.at(0).text.at(0).vertices;
    ASSERT_EQ(v.size(), 12u);
    float top = v[0].position.y, bottom = v[6].position.y;
    EXPECT_NEAR(top - bottom, t->characterSize, 1e-3f);
    EXPECT_NEAR((top + bottom) * 0.5f, 1.f, 0.2f);
}

TEST(Haptics, DesktopCountsEachStrength) {
    auto impl = std::make_unique<DesktopHaptics>();
    DesktopHaptics* d = impl.get();
    Haptics::Install(std::move(impl));
    Haptics::Play(HapticImpact::Light);
    Haptics::Play(HapticImpact::Heavy);
    Haptics::Play(HapticImpact::Heavy);
    EXPECT_EQ(d->count(HapticImpact::Light), 1);
    EXPECT_EQ(d->count(HapticImpact::Medium), 0);
    EXPECT_EQ(d->count(HapticImpact::Heavy), 2);
    EXPECT_EQ(d->total(), 3);
    Haptics::Install(nullptr);  // back to a fresh desktop implementation
    EXPECT_NE(&Haptics::Get(), static_cast<Haptics*>(d));
}
