#include "engine/render/Haptics.h"

#include "engine/core/Log.h"
#include "engine/render/ScreenShake.h"

namespace engine {

namespace {
std::unique_ptr<Haptics>& Installed() {
    static std::unique_ptr<Haptics> impl = std::make_unique<DesktopHaptics>();
    return impl;
}
const char* Name(HapticImpact s) {
    switch (s) {
        case HapticImpact::Light: return "Light";
        case HapticImpact::Medium: return "Medium";
        case HapticImpact::Heavy: return "Heavy";
    }
    return "?";
}
}  // namespace

Haptics& Haptics::Get() { return *Installed(); }

void Haptics::Install(std::unique_ptr<Haptics> impl) {
    Installed() = impl ? std::move(impl) : std::make_unique<DesktopHaptics>();
}

void DesktopHaptics::Impact(HapticImpact strength) {
    int i = static_cast<int>(strength);
    if (i < 0 || i > 2) return;
    ++counts_[i];
    Log::Debug("haptics", std::string("impact ") + Name(strength));
    // The desktop's stand-in for the vibrator: a camera shake as strong as the impact, and a
    // flash with the heavy one (a burst).
    static constexpr float kTrauma[3] = {0.3f, 0.55f, 1.f};
    if (ScreenShake* shake = ScreenShake::Get()) {
        shake->Kick(kTrauma[i]);
        if (strength == HapticImpact::Heavy) shake->Flash(0.55f, 0.18f);
    }
}

}  // namespace engine
