#pragma once
// Rigidbody: makes its object (and the colliders below it that have no nearer body) move under
// forces, gravity and contacts.
//
// Units: metres, seconds, kilograms. A mass of 0 or less set by game code means negligible mass
// (kMinMass), never an immovable body; only isKinematic makes a body ignore forces. Drag follows
// the common engine rule v *= 1 / (1 + drag * dt) each 0.02 s step (angularDrag likewise).
// Velocities are world space. A kinematic body moved by code (its Transform written) takes the
// velocity of that move for the next step, so it pushes and carries dynamic bodies it touches.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace physics_detail {
struct BodyRec;
}

class Rigidbody final : public Component {
    RS_COMPONENT(Rigidbody)
public:
    static constexpr float kMinMass = 1e-4f;  // kg, what a mass of 0 becomes

    Rigidbody() = default;
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    float mass() const { return mass_; }  // as set (0 stays 0 here)
    void SetMass(float kg);
    float drag() const { return drag_; }  // 1/s
    void SetDrag(float perSecond);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float perSecond);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    int constraints() const { return constraints_; }  // RigidbodyConstraints bits
    void SetConstraints(int flags);

    glm::vec3 velocity() const;            // m/s
    void SetVelocity(const glm::vec3& v);  // frozen axes stay 0; ignored while kinematic
    glm::vec3 angularVelocity() const;     // rad/s
    void SetAngularVelocity(const glm::vec3& w);

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // A push away from `centre` of strength force × (1 − d / radius), d the distance from the
    // centre to the nearest point of this body's colliders; nothing when radius > 0 and d > radius;
    // full strength when radius is 0. The direction points from the centre lowered by
    // upwardsModifier (world up) to that point, so a positive modifier throws bodies up.
    void AddExplosionForce(float force, const glm::vec3& centre, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    // World position of the centre of mass (the volume-weighted centre of the solid colliders).
    glm::vec3 worldCenterOfMass() const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    int constraints_ = kConstraintsNone;
    // Velocity set while the body is not in the world, applied when it enters.
    glm::vec3 pendingVelocity_{0.f}, pendingAngular_{0.f};
    physics_detail::Unshared<physics_detail::BodyRec> rec_;
    physics_detail::Unshared<PhysicsWorld> world_;
};

}  // namespace engine
