// The short number format and the price and reward curves.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "economy/Extensions.h"

using economy::Extensions;

// Pins the short number text: a comma as decimal mark, at most three significant digits from 1000
// up, and a suffix for each power of 1000.
TEST(ToShortString, Table) {
    struct Case {
        double value;
        const char* text;
    };
    // From 1000 up, extra digits are cut, not rounded: 1999 gives 1,99k. Below that the value is
    // rounded first, so 999.6 becomes 1000 and reads 1k.
    const Case cases[] = {
        {0, "0"},
        {0.3, ""},
        {0.5, "1"},  // halves away from zero
        {7, "7"},
        {999, "999"},
        {999.4, "999"},
        {999.6, "1k"},
        {1000, "1k"},
        {1001, "1k"},
        {1050, "1,05k"},
        {1200, "1,2k"},
        {1999, "1,99k"},
        {10000, "10k"},
        {10500, "10,5k"},
        {12345, "12,3k"},
        {123456, "123k"},
        {1234567, "1,23m"},
        {2.5e12, "2,5t"},
        {1e30, "1n"},
        {1e33, "1aa"},
        {1e36, "1ab"},
        {1e87, "1aa"},  // past the table the two-letter suffix starts again at "aa"
        {1e90, "1ab"},
        {std::numeric_limits<double>::infinity(), "Inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(Extensions::ToShortString(c.value), c.text) << "value " << c.value;
}

TEST(ToShortString, SuffixTableAndLetterIndex) {
    ASSERT_EQ(Extensions::StringUnits.size(), 29u);
    EXPECT_EQ(Extensions::StringUnits[0], "");
    EXPECT_EQ(Extensions::StringUnits[10], "n");
    EXPECT_EQ(Extensions::StringUnits[11], "aa");
    // Index 28 is the 18th two-letter suffix, the last before the restart.
    EXPECT_EQ(Extensions::StringUnits[28], "ar");
    EXPECT_EQ(Extensions::GetNewIndex(0), "aa");
    // 27 is 1 x 26 + 1, so both letters are the second of the alphabet.
    EXPECT_EQ(Extensions::GetNewIndex(27), "bb");
}

