/*
 * Turns money amounts into short text by working on the decimal digits as a string: round, write
 * out all digits, keep the first three, place the comma, add the group suffix. The two other
 * helpers stand alone.
 */
#include "economy/Extensions.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/Random.h"

namespace economy {

const std::array<std::string_view, 29> Extensions::StringUnits = {
    "",   "k",  "m",  "b",  "t",  "q",  "Q",  "s",  "S",  "o",  "n",  "aa", "ab", "ac", "ad",
    "ae", "af", "ag", "ah", "ai", "aj", "ak", "al", "am", "an", "ao", "ap", "aq", "ar"};

std::string Extensions::ToShortString(double value) {
    if (value == 0.0) return "0";
    if (std::isnan(value)) return "NaN";
    if (value < 0.0) {
        std::string magnitude = ToShortString(-value);
        // An empty magnitude stays empty, so -0.3 does not show a lone minus.
        return magnitude.empty() ? magnitude : "-" + magnitude;
    }
    if (std::isinf(value)) return "Inf";

    // Whole number, halves away from zero, as plain decimal digits. A double carries 15
    // significant decimal digits: past 10^15 the text is those digits followed by zeros, so
    // 10^33 reads as a 1 and 33 zeros (not the binary value's 999...9455 tail).
    double whole = std::round(value);
    if (whole == 0.0) return "";
    std::string t;
    if (whole < 1e15) {
        t = fmt::format("{:.0f}", whole);
    } else {
        std::string sci = fmt::format("{:.14e}", whole);  // d.dddddddddddddde+XX
        size_t e = sci.find('e');
        int exponent = std::stoi(sci.substr(e + 1));
        // Dropping the point leaves 15 digits, then zeros pad the rest: 1e33 has exponent 33, so
        // 19 zeros make 34 digits.
        t = sci.substr(0, 1) + sci.substr(2, e - 2);
        t.append(static_cast<size_t>(exponent - 14), '0');
    }

    size_t n = t.size();
    if (n < 4) return t;

    std::string head = t.substr(0, 3);
    // The remainder is the digit count before the comma: 1050 has four digits, so 105 splits into
    // 1 and 05, while 1200 ends as 1,2 once the trailing zero goes.
    size_t r = n % 3;
    std::string mantissa;
    if (r == 0) {
        mantissa = head;
    } else {
        std::string integer = head.substr(0, r);
        std::string decimals = head.substr(r);
        if (decimals.size() == 1) {
            if (decimals == "0") decimals.clear();
        } else if (decimals[1] == '0') {
            decimals.pop_back();
            if (decimals[0] == '0') decimals.clear();
        }
        mantissa = decimals.empty() ? integer : integer + "," + decimals;
    }

    // Four to six digits give group 1, so 123456 becomes 123k.
    size_t g = (n - 1) / 3;
    std::string suffix;
    if (g < StringUnits.size()) {
        suffix = std::string(StringUnits[g]);
    } else {
        size_t k = g - StringUnits.size();
        suffix += static_cast<char>('a' + k / 26);
        suffix += static_cast<char>('a' + k % 26);
    }
    return mantissa + suffix;
}

// The index must lie in 0 to 675 to give two letters; 675 is "zz".
std::string Extensions::GetNewIndex(int index) {
    std::string s;
    s += static_cast<char>('a' + index / 26);
    s += static_cast<char>('a' + index % 26);
    return s;
}

glm::vec2 Extensions::GetRandomPosition(const Bounds& bounds, float thickness) {
    // The box must be at least `thickness` long on x and y, or the range's ends swap over.
    float half = thickness / 2.f;
    float x = engine::Random::Range(bounds.min.x + half, bounds.max.x - half);
    float y = engine::Random::Range(bounds.min.y + half, bounds.max.y - half);
    return {x, y};
}

}  // namespace economy
