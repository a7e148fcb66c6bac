#pragma once
// Haptics: short vibration impacts. Phones implement Impact with the device vibrator; the
// desktop implementation shakes the camera instead (ScreenShake: light, medium or heavy, a flash
// with heavy), logs at debug level and counts, so tests can see what was asked.
#include <memory>

namespace engine {

enum class HapticImpact { Light, Medium, Heavy };

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void Impact(HapticImpact strength) = 0;

    // The installed implementation (a DesktopHaptics until Install is called).
    static Haptics& Get();
    static void Install(std::unique_ptr<Haptics> impl);
    static void Play(HapticImpact strength) { Get().Impact(strength); }
};

class DesktopHaptics : public Haptics {
public:
    void Impact(HapticImpact strength) override;
    int count(HapticImpact strength) const { return counts_[static_cast<int>(strength)]; }
    int total() const { return counts_[0] + counts_[1] + counts_[2]; }

private:
    int counts_[3] = {0, 0, 0};
};

}  // namespace engine
