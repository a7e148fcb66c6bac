// The glyph atlas font (measurement, UTF-8, missing files) and the desktop haptics.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Haptics.h"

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
    EXPECT_EQ(bold->atlas().channels, 1);
    EXPECT_GT(bold->atlas().width, 0);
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
    FontPtr plain = Font::Default(false);
    ASSERT_TRUE(plain);
    EXPECT_GT(w, plain->MeasureWidth("Hello", 32.f));
    // Glyph uvs: v grows upwards like y (v = 0 is the bottom row of the atlas).
    const Glyph& g = bold->Find('H');
    EXPECT_GT(g.y1, g.y0);
    EXPECT_GT(g.v1, g.v0);
}

TEST(Font, MissingOrBadFileIsAnErrorNotACrash) {
    int errors = Log::Count(LogLevel::Error);
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(Font::Load("/etc/hostname"), nullptr);
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 2);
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
