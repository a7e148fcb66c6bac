/*
 * Builds a symmetric three-key curve; Evaluate(0.25) on it gives 0.8125.
 */
#include "vehicles/AnimationCurve.h"

namespace vehicles {

AnimationCurve AnimationCurve::Bulge() {
    return AnimationCurve({{0.f, 0.f, 5.f, 5.f}, {0.5f, 1.f, 0.f, 0.f}, {1.f, 0.f, -5.f, -5.f}});
}

}  // namespace vehicles
