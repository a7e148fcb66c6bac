#pragma once
// WheelingEffect: the wheelie a vehicle pulls after a big multiplier. A restartable sequence:
// after 0.8 s the smoke shows, the vehicle rises to local y 1.5 (0.35 s) while it tips to
// Euler (0, 0, -17) (0.65 s); the whole sequence runs on the out-quad ease.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace vehicles {

class WheelingEffect : public engine::Component {
    RS_COMPONENT(WheelingEffect)
public:
    static constexpr float kDelay = 0.8f;
    static constexpr float kRiseTime = 0.35f;
    static constexpr float kTipTime = 0.65f;
    static constexpr float kRiseY = 1.5f;
    static constexpr float kTipZ = -17.f;

    engine::Ref<engine::GameObject> m_SmokeParticles;

    void Start() override;
    void OnDestroy() override;
    // Restarts the wheelie from the beginning, delay included.
    void LaunchWheelingEffect();
    bool isPlaying() const { return routine_ != 0; }

private:
    engine::Routine Sequence();
    engine::RoutineId routine_ = 0;
    bool built_ = false;
    float startY_ = 0.f;
    glm::quat startRot_{1.f, 0.f, 0.f, 0.f};
};

}  // namespace vehicles
