#include "vehicles/BusBlow.h"

#include <algorithm>

namespace vehicles {

float InverseLerp(float a, float b, float x) {
    if (a == b) return 0.f;
    return std::clamp((x - a) / (b - a), 0.f, 1.f);
}

}  // namespace vehicles
