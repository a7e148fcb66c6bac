// The colour and vector text forms share one splitter and one number parser.
#include <charconv>
#include <fmt/format.h>
#include <algorithm>
#include <vector>

#include "util/TColor.h"
#include "util/TVector2.h"
#include "util/TVector3.h"

namespace {

// Strips `open` and ")" when both are there, splits at every comma and parses each part as a
// float (surrounding spaces allowed). False when the count differs or a part is not a number.
bool ParseParts(const std::string& str, const std::string& open, size_t count, float* out) {
    std::string s = str;
    if (s.size() >= open.size() + 1 && s.compare(0, open.size(), open) == 0 && s.back() == ')')
        s = s.substr(open.size(), s.size() - open.size() - 1);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        parts.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        const std::string& p = parts[i];
        size_t b = p.find_first_not_of(" \t");
        size_t e = p.find_last_not_of(" \t");
        if (b == std::string::npos) return false;
        const char* first = p.data() + b;
        const char* last = p.data() + e + 1;
        if (*first == '+') ++first;
        auto [ptr, ec] = std::from_chars(first, last, out[i]);
        if (ec != std::errc() || ptr != last) return false;
    }
    return true;
}

}  // namespace

std::string TColor::ToString(const glm::vec4& c) { return fmt::format("RGBA({}, {}, {}, {})", c.r, c.g, c.b, c.a); }

glm::vec4 TColor::ToColor(const std::string& str) {
    float v[4];
    if (!ParseParts(str, "RGBA(", 4, v)) return {0, 0, 0, 1};
    return {v[0], v[1], v[2], v[3]};
}

glm::vec4 TColor::HexToColor(const std::string& str) {
    std::string up = str;
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The check is whether the text holds "#?" and 6 or 8 hex digits anywhere, that is a run of
    // at least 6 hex digits; the conversion then reads the whole text, so "#" + 7 digits passes
    // the check but converts to black (7 characters).
    auto isHex = [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); };
    int run = 0, longest = 0;
    for (char ch : up) {
        run = isHex(ch) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    if (longest < 6) return {0, 0, 0, 1};
    if (!up.empty() && up[0] == '#') up.erase(0, 1);
    auto pair = [&](size_t i) -> float {
        unsigned v = 0;
        std::from_chars(up.data() + i, up.data() + i + 2, v, 16);
        return static_cast<float>(v) / 255.f;
    };
    auto allHex = [&] { return up.find_first_not_of("0123456789ABCDEF") == std::string::npos; };
    if (up.size() == 6 && allHex()) return {pair(0), pair(2), pair(4), 1.f};
    if (up.size() == 8 && allHex()) return {pair(0), pair(2), pair(4), pair(6)};
    return {0, 0, 0, 1};
}

std::string TVector2::ToString(const glm::vec2& v) { return fmt::format("({}, {})", v.x, v.y); }

glm::vec2 TVector2::ToVector2(const std::string& str) {
    float v[2];
    if (!ParseParts(str, "(", 2, v)) return {0, 0};
    return {v[0], v[1]};
}

std::string TVector3::ToString(const glm::vec3& v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }

glm::vec3 TVector3::ToVector3(const std::string& str) {
    float v[3];
    if (!ParseParts(str, "(", 3, v)) return {0, 0, 0};
    return {v[0], v[1], v[2]};
}
