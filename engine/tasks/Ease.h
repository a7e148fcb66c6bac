#pragma once
// Eases: the standard Penner set, mapping normalised time t in [0, 1] to progress.
//
// Every ease returns exactly 0 at t = 0 and exactly 1 at t = 1 (the endpoints are pinned, so a
// tween always lands on its end value bit for bit). Between them Back and Elastic overshoot:
// OutBack peaks near 1.10 at t ~ 0.58, InBack dips near -0.10 at t ~ 0.42.
namespace engine {

enum class Ease {
    Unset,  // the library default (OutQuad)
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Count
};

// The ease used when none is set.
constexpr Ease kDefaultEase = Ease::OutQuad;

// Progress at normalised time t; t is clamped to [0, 1].
float EaseValue(Ease ease, float t);
// "OutBack", "Linear" ... (for logs and data tables); "Unset" for Unset.
const char* EaseName(Ease ease);
// Parses an ease name; returns false (and leaves `out` alone) for an unknown name.
bool ParseEase(const char* name, Ease& out);

}  // namespace engine
