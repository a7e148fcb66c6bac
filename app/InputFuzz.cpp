/*
 * Queues seeded random pointer events before a frame, then tests the game's state after it and
 * again when a level ends. BeforeFrame draws from a private generator, so one seed repeats the
 * same draws, and it tracks whether a press is outstanding to choose what comes next. AfterFrame
 * compares the saved level and the exception count with values kept from the frame before, so it
 * has to run after each frame in order. The checks report through Fail, which counts and logs
 * without stopping the run.
 */
#include "app/InputFuzz.h"

#include <cmath>
#include <fmt/format.h>

#include "app/RunReport.h"
#include "economy/MoneyManager.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/Data.h"
#include "game/GameController.h"
#include "game/SavedKeys.h"
#include "game/TData.h"

namespace rushstop {

namespace {
// Advances x itself, so two calls in a row give different words. The constructor relies on that:
// the generator it seeds would return zero for ever if both state words were zero.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
constexpr int kMaxFailuresLogged = 20;
}  // namespace

InputFuzz::InputFuzz(uint64_t seed) {
    uint64_t x = seed ^ 0x5EED0F022ull;
    s_[0] = SplitMix(x);
    s_[1] = SplitMix(x);
    exceptionsAtStart_ = engine::Log::Count(engine::LogLevel::Exception);
}

uint64_t InputFuzz::Next() {  // xorshift128+
    uint64_t a = s_[0];
    const uint64_t b = s_[1];
    s_[0] = b;
    a ^= a << 23;
    s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
    return s_[1] + b;
}

// Keeps the top 24 bits, which a float holds exactly. The largest result is (2^24 - 1) / 2^24,
// below 1, so static_cast<int>(Uniform() * 3.f) gives 0, 1 or 2.
float InputFuzz::Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }

void InputFuzz::BeforeFrame() {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // Mostly on screen; one in eight far outside it (up to ten screens away, either side).
    auto spot = [&] {
        if (Uniform() < 0.125f) return glm::vec2((Uniform() * 21.f - 10.f) * w, (Uniform() * 21.f - 10.f) * h);
        return glm::vec2(Uniform() * w, Uniform() * h);
    };
    // Up to three events in one frame: a press and its release can land in the same frame.
    const int count = Uniform() < 0.1f ? 1 + static_cast<int>(Uniform() * 3.f) : 1;
    // held_ can change between passes, so a second pass may release what the first pressed. With
    // nothing held, a pass queues something 30% of the time; while held, 40%.
    for (int i = 0; i < count; ++i) {
        const float r = Uniform();
        if (!held_) {
            if (r < 0.12f) {
                engine::Input::Queue({engine::PointerAction::Press, spot()});
                held_ = true;
            } else if (r < 0.14f) {
                engine::Input::Queue({engine::PointerAction::Release, spot()});  // nothing held
            } else if (r < 0.30f) {
                engine::Input::Queue({engine::PointerAction::Move, spot()});
            } else {
                continue;
            }
        } else {
            if (r < 0.06f) {
                engine::Input::Queue({engine::PointerAction::Release, spot()});
                held_ = false;
            } else if (r < 0.08f) {
                engine::Input::Queue({engine::PointerAction::Press, spot()});  // pressed again while held
            } else if (r < 0.40f) {
                // A drag: a small step, or a jump anywhere.
                glm::vec2 at = Uniform() < 0.8f ? engine::Input::mousePosition() +
                                                      glm::vec2((Uniform() - 0.5f) * 80.f, (Uniform() - 0.5f) * 80.f)
                                                : spot();
                engine::Input::Queue({engine::PointerAction::Move, at});
            } else {
                continue;
            }
        }
        // The idle branches use continue to skip this, so only queued events are counted.
        ++events_;
    }
}

void InputFuzz::Fail(long frame, const std::string& what) {
    // The increment comes first, so failures beyond the twentieth still count although they are
    // not logged.
    if (++failures_ <= kMaxFailuresLogged) engine::Log::Error("fuzz", fmt::format("frame {}: {}", frame, what));
}

void InputFuzz::AfterFrame(long frame) {
    const int level = TData::Get<int>(Data::Level);
    if (level < 1 || level > game::kMaxSavedLevel) Fail(frame, fmt::format("saved level {} out of range", level));
    if (savedLevel_ > 0 && level < savedLevel_)
        Fail(frame, fmt::format("saved level went back from {} to {}", savedLevel_, level));
    // Stored even after a drop, so a fall from 5 to 3 fails once instead of on every later frame.
    savedLevel_ = level;
    if (auto* m = economy::MoneyManager::Instance()) {
        const double bank = m->CurrentMoney();
        // isfinite is needed because NaN < 0 is false and positive infinity would pass as well.
        if (!std::isfinite(bank) || bank < 0) Fail(frame, fmt::format("bank is {}", bank));
    }
    if (GameController::PeopleCount < 0) Fail(frame, fmt::format("PeopleCount is {}", GameController::PeopleCount));
    const int state = static_cast<int>(GameController::State());
    if (state < 0 || state > static_cast<int>(GameState::Shifting)) Fail(frame, fmt::format("state {}", state));
    const int exceptions = engine::Log::Count(engine::LogLevel::Exception);
    if (exceptions > exceptionsAtStart_) {
        Fail(frame, fmt::format("{} exception(s) in component callbacks (see the log above)",
                                exceptions - exceptionsAtStart_));
        // Moves the baseline up, so three exceptions in one frame make one failure and are not
        // reported again.
        exceptionsAtStart_ = exceptions;
    }
}

void InputFuzz::LevelEnded(const LevelRecord& l) {
    // The saved level is the first level plus every level passed (won or skipped).
    if (firstLevel_ == 0) firstLevel_ = l.level;
    if (l.result == "won" || l.result == "skipped") ++passed_;
    // Needs the level's result to be saved already. If the first record is level 4 and it was won,
    // 5 is expected; losing level 5 afterwards leaves the expectation at 5.
    const int saved = TData::Get<int>(Data::Level);
    if (saved != firstLevel_ + passed_)
        Fail(l.frames, fmt::format("saved level {} after level {} ({}), expected {}", saved, l.level, l.result,
                                   firstLevel_ + passed_));
    // A "stalled" record counts as a failure here, as does any other result outside these three.
    if (l.result != "won" && l.result != "lost" && l.result != "skipped")
        Fail(l.frames, fmt::format("level {} ended as \"{}\"", l.level, l.result));
    if (l.vehicles <= 0 || l.passengers <= 0)
        Fail(l.frames, fmt::format("level {} had {} vehicles and {} passengers", l.level, l.vehicles, l.passengers));
    if (!std::isfinite(l.money) || l.money < 0) Fail(l.frames, fmt::format("bank {} after level {}", l.money, l.level));
}

}  // namespace rushstop
