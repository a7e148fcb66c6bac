// The colour and vector text forms: any text parses to something (never a crash), and the text
// of any finite value parses back to the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <glm/glm.hpp>

#include "util/TColor.h"
#include "util/TVector2.h"
#include "util/TVector3.h"

namespace {
template <class V>
bool Finite(const V& v) {
    for (int i = 0; i < V::length(); ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}
// Equal, with -0 and 0 the same (the text form may drop the sign of a zero).
template <class V>
bool Same(const V& a, const V& b) {
    for (int i = 0; i < V::length(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)TColor::ToColor(text);
    (void)TColor::HexToColor(text);
    (void)TVector2::ToVector2(text);
    (void)TVector3::ToVector3(text);
    if (size >= sizeof(glm::vec4)) {
        glm::vec4 c;
        std::memcpy(&c, data, sizeof c);
        if (Finite(c) && !Same(TColor::ToColor(TColor::ToString(c)), c)) std::abort();
        glm::vec3 v3(c);
        if (Finite(v3) && !Same(TVector3::ToVector3(TVector3::ToString(v3)), v3)) std::abort();
        glm::vec2 v2(c);
        if (Finite(v2) && !Same(TVector2::ToVector2(TVector2::ToString(v2)), v2)) std::abort();
    }
    return 0;
}
