#pragma once
// RoadCar: a crossing car on the over road of a Crossroad level. Init turns a car instance into
// a physical body sliding along -x at `speed`; a "RoadEnd" volume removes it. Striking a
// passenger who is still aboard an alighting vehicle (walking from it to the stop) knocks the
// passenger away and loses the level; the car then halts, and drives on after a revive.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class GameController;
namespace engine {
class Rigidbody;
}

class RoadCar : public engine::Component {
    RS_COMPONENT(RoadCar)
public:
    static constexpr float kColliderGrowY = 5.f;  // units: the box reaches far above the car
    bool isInit = false;
    float speed = 1.f;  // units per second along -x
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<GameController> m_GameController;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void Init(float speed);
    void OnRevive();

private:
    int reviveSub_ = 0;
};
