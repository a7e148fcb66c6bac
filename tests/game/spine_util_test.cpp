/*
 * Checks the small helpers for indices, colours, vectors, curves and random picks, mostly by
 * tables of input and expected result and by writing a value and reading it back. The tests are
 * independent of one another and need no engine runtime. The random generator is shared state, so
 * the test that draws from it seeds it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/Random.h"
#include "util/TColor.h"
#include "util/TRandom.h"
#include "util/TVector2.h"
#include "util/TVector3.h"
#include "util/Tools.h"

namespace {

TEST(SpineUtil, LoopIdxWrapsIntoTheRangeOfCount) {
    struct Case {
        int idx, count, want;
    };
    // The result takes the sign of count: -9 over 4 leaves -1 in C++, which becomes 3, and 1 over
    // -5 becomes -4. The large values catch an overflow on the way.
    const Case cases[] = {
        {7, 5, 2}, {-1, 5, 4}, {5, 5, 0}, {0, 0, 0}, {12, 4, 0}, {-9, 4, 3}, {1, -5, -4}, {0, 6, 0},
        {-6, 6, 0}, {2000000001, 6, 2000000001 % 6}, {-2147483647 - 1, 7, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(Tools::LoopIdx(c.idx, c.count), c.want) << c.idx << " over " << c.count;
}

TEST(SpineUtil, HexToColorReadsSixOrEightDigits) {
    struct Case {
        const char* text;
        glm::vec4 want;
    };
    const Case cases[] = {
        {"#E6261F", {230 / 255.f, 38 / 255.f, 31 / 255.f, 1}},
        {"00FF00", {0, 1, 0, 1}},
        {"#ff000080", {1, 0, 0, 128 / 255.f}},
        {"#1234567", {0, 0, 0, 1}},  // matches the 6-digit form, 7 characters left: black
        {"#12345", {0, 0, 0, 1}},
        {"", {0, 0, 0, 1}},
        {"red", {0, 0, 0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(TColor::HexToColor(c.text), c.want) << c.text;
}

TEST(SpineUtil, TextFormsReadBackWhatTheyWrite) {
    EXPECT_EQ(TColor::ToColor("RGBA(1, 0.5, 0, 1)"), glm::vec4(1, 0.5f, 0, 1));
    // Text without the RGBA( ) wrapper, or with a part that is no number, gives opaque black;
    // vectors fall back to zero, also on a wrong number of parts.
    EXPECT_EQ(TColor::ToColor("1, 0.5, 0"), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(TColor::ToColor("RGBA(1, x, 0, 1)"), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(TVector3::ToVector3("(1, 2, 3)"), glm::vec3(1, 2, 3));
    EXPECT_EQ(TVector3::ToVector3("(1, 2)"), glm::vec3(0));
    EXPECT_EQ(TVector2::ToVector2("( -1.5 , 2 )"), glm::vec2(-1.5f, 2));
    EXPECT_EQ(TVector2::ToVector2("(1, 2, 3)"), glm::vec2(0));

    // These fractions have no exact binary form, so reading back the same float needs enough
    // digits written, while 0.5 must still print short.
    const glm::vec4 c(0.1f, 1.f / 3.f, 0.999f, 0.25f);
    EXPECT_EQ(TColor::ToString(glm::vec4(1, 0.5f, 0, 1)), "RGBA(1, 0.5, 0, 1)");
    EXPECT_EQ(TColor::ToColor(TColor::ToString(c)), c);
    const glm::vec3 v(-0.1f, 12345.678f, 1e-7f);
    EXPECT_EQ(TVector3::ToString(glm::vec3(1, 2, 3)), "(1, 2, 3)");
    EXPECT_EQ(TVector3::ToVector3(TVector3::ToString(v)), v);
    EXPECT_EQ(TVector2::ToVector2(TVector2::ToString(glm::vec2(0.3f, -7))), glm::vec2(0.3f, -7));

    EXPECT_EQ(TVector3::Y(glm::vec3(1, 2, 3), 9), glm::vec3(1, 9, 3));
    // The point is projected onto the segment: (1, 5, 0) on (2, 0, 0) gives 2 / 4 = 0.5, and its
    // height has no effect.
    EXPECT_FLOAT_EQ(TVector3::InverseLerp({0, 0, 0}, {2, 0, 0}, {1, 5, 0}), 0.5f);
}

TEST(SpineUtil, MakeSmoothCurveSamplesTheBezier) {
    const std::vector<glm::vec3> pts = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    auto a = Tools::MakeSmoothCurve(pts, 0.4f);  // smoothness below 1 counts as 1
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], pts[0]);
    EXPECT_EQ(a[1], glm::vec3(1, 1, 0));  // t = 0.5 of the quadratic: not the control point
    EXPECT_EQ(a[2], pts[2]);
    // The size is the number of points times the rounded smoothness: 3 x 2 = 6 here, and 3 x 4 =
    // 12 for 3.5.
    EXPECT_EQ(Tools::MakeSmoothCurve(pts, 2.5f).size(), 6u);  // 2.5 rounds to 2 (halves to even)
    EXPECT_EQ(Tools::MakeSmoothCurve(pts, 3.5f).size(), 12u);
    auto one = Tools::MakeSmoothCurve({{4, 5, 6}}, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], glm::vec3(4, 5, 6));
}

TEST(SpineUtil, RandomListPicksWithoutRepeatsWhenItCan) {
    engine::Random::InitState(7);
    const std::vector<int> l = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(TRandom::List(l, 0).empty());
    auto perm = TRandom::List(l, 8);
    std::vector<int> sorted = perm;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, l);
    auto three = TRandom::List(l, 3);
    EXPECT_EQ(std::set<int>(three.begin(), three.end()).size(), 3u);
    auto more = TRandom::List(std::vector<int>{1, 2}, 5);  // fewer than asked: repeats
    EXPECT_EQ(more.size(), 5u);
    for (int x : more) EXPECT_TRUE(x == 1 || x == 2);
    // The first seeding was followed by a request for 0 items, this one is not, so an empty
    // request must use up no random numbers.
    engine::Random::InitState(7);
    EXPECT_EQ(TRandom::List(l, 8), perm);  // same seed, same picks
}

}  // namespace
