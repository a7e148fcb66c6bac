/*
 * Gives game code a handle on one Bullet body: settings live in plain fields here, while motion is
 * read from and written to Bullet through the record rec_. Enabling registers the component with
 * the physics world; disabling or destroying it takes it out again. Setters store the value first
 * and then tell the world, so a value set without a record is still kept. Velocities set in that
 * state go to pending fields instead, whereas forces and torques are dropped.
 */
#include "engine/physics/Rigidbody.h"

#include <limits>

#include "engine/physics/PhysicsInternal.h"

namespace engine {

using physics_detail::Kind;
using physics_detail::ToBt;
using physics_detail::ToGlm;

// rec_ and world_ are left out, so a copy does not share the source's Bullet body. Velocities come
// from the pending fields, not from the source's live motion.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      useGravity_(o.useGravity_),
      isKinematic_(o.isKinematic_),
      constraints_(o.constraints_),
      pendingVelocity_(o.pendingVelocity_),
      pendingAngular_(o.pendingAngular_) {}

Rigidbody::~Rigidbody() {
    // The stored world pointer is compared before it is followed, because the current world may be
    // gone or replaced by now. Find() is used since Get() would create a world just to remove a
    // body.
    if (rec_.p && world_.p == PhysicsWorld::Find()) world_.p->impl().RemoveRigidbody(this);
}

void Rigidbody::OnEnable() {
    world_.p = PhysicsWorld::Get();
    world_.p->impl().AddRigidbody(this);
}

void Rigidbody::OnDisable() {
    if (rec_.p && world_.p == PhysicsWorld::Find()) world_.p->impl().RemoveRigidbody(this);
}

void Rigidbody::SetMass(float kg) {
    mass_ = kg;
    if (rec_.p) world_.p->impl().BodySettingsChanged(rec_.p, false);
}
void Rigidbody::SetDrag(float k) {
    drag_ = k;
    if (rec_.p) world_.p->impl().BodySettingsChanged(rec_.p, false);
}
void Rigidbody::SetAngularDrag(float k) {
    angularDrag_ = k;
    if (rec_.p) world_.p->impl().BodySettingsChanged(rec_.p, false);
}
void Rigidbody::SetUseGravity(bool on) {
    if (useGravity_ == on) return;
    useGravity_ = on;
    if (rec_.p) world_.p->impl().BodySettingsChanged(rec_.p, false);
}
void Rigidbody::SetIsKinematic(bool on) {
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (rec_.p) world_.p->impl().BodySettingsChanged(rec_.p, true);
}

void Rigidbody::SetConstraints(int flags) {
    constraints_ = flags;
    if (!rec_.p) {
        SetVelocity(pendingVelocity_);
        return;
    }
    // This has to come before the multiplications below, which rely on the body's factors
    // reflecting the new flags.
    world_.p->impl().BodySettingsChanged(rec_.p, false);
    // A newly frozen axis stops at once.
    btRigidBody* body = rec_.p->body();
    body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
    body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
}

glm::vec3 Rigidbody::velocity() const {
    return rec_.p ? ToGlm(rec_.p->body()->getLinearVelocity()) : pendingVelocity_;
}

glm::vec3 Rigidbody::angularVelocity() const {
    return rec_.p ? ToGlm(rec_.p->body()->getAngularVelocity()) : pendingAngular_;
}

namespace {
// Zeroes each component whose freeze flag is set in c: (3, 4, 5) with only fy set gives (3, 0, 5).
glm::vec3 Unfrozen(const glm::vec3& v, int c, int fx, int fy, int fz) {
    return {(c & fx) ? 0.f : v.x, (c & fy) ? 0.f : v.y, (c & fz) ? 0.f : v.z};
}
}  // namespace

void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (!rec_.p) {
        pendingVelocity_ = Unfrozen(v, constraints_, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
        return;
    }
    // On a body that is not dynamic the call is ignored, and the pending value is not updated
    // either.
    if (rec_.p->kind != Kind::Dynamic) return;
    btRigidBody* body = rec_.p->body();
    body->activate(true);
    // Bullet ignores the freeze factors when a velocity is set.
    body->setLinearVelocity(ToBt(v) * body->getLinearFactor());
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (!rec_.p) {
        pendingAngular_ = Unfrozen(w, constraints_, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
        return;
    }
    if (rec_.p->kind != Kind::Dynamic) return;
    btRigidBody* body = rec_.p->body();
    body->activate(true);
    body->setAngularVelocity(ToBt(w) * body->getAngularFactor());
}

void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
    if (!rec_.p || rec_.p->kind != Kind::Dynamic) return;
    btRigidBody* body = rec_.p->body();
    body->activate(true);  // a sleeping body drops what it is given
    // With f = 10 along one axis, mass 2 and a 0.02 s step, Force adds 0.1 m/s over the step,
    // Acceleration 0.2, Impulse 5 at once and VelocityChange 10 at once.
    const float m = rec_.p->effMass;
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(ToBt(f));
            break;
        case ForceMode::Acceleration:
            body->applyCentralForce(ToBt(f * m));
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(ToBt(f));
            break;
        case ForceMode::VelocityChange:
            body->applyCentralImpulse(ToBt(f * m));
            break;
    }
}

void Rigidbody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
    if (!rec_.p || rec_.p->kind != Kind::Dynamic) return;
    btRigidBody* body = rec_.p->body();
    body->activate(true);
    const float m = rec_.p->effMass;
    // p is a world position, but Bullet expects the offset from the centre of mass, along world
    // axes.
    const btVector3 rel = ToBt(p) - body->getWorldTransform().getOrigin();
    switch (mode) {
        case ForceMode::Force:
            body->applyForce(ToBt(f), rel);
            break;
        case ForceMode::Acceleration:
            body->applyForce(ToBt(f * m), rel);
            break;
        case ForceMode::Impulse:
            body->applyImpulse(ToBt(f), rel);
            break;
        case ForceMode::VelocityChange:
            body->applyImpulse(ToBt(f * m), rel);
            break;
    }
}

void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
    if (!rec_.p || rec_.p->kind != Kind::Dynamic) return;
    btRigidBody* body = rec_.p->body();
    body->activate(true);
    switch (mode) {
        case ForceMode::Force:
            body->applyTorque(ToBt(t));
            break;
        case ForceMode::Impulse:
            body->applyTorqueImpulse(ToBt(t));
            break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Mass-independent: scale by the inertia so the angular result matches.
            btVector3 w = body->getInvInertiaTensorWorld().inverse() * ToBt(t);
            // Bullet multiplies by the inverse inertia, which cancels the scaling: with inertia 4
            // about an axis and t = 3, w is 12 and the body gains 3.
            if (mode == ForceMode::Acceleration)
                body->applyTorque(w);
            else
                body->applyTorqueImpulse(w);
            break;
        }
    }
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& centre, float radius, float upwards,
                                  ForceMode mode) {
    if (!rec_.p || rec_.p->kind != Kind::Dynamic) return;
    // The nearest point of the body's solid volumes to the centre.
    glm::vec3 point = worldCenterOfMass();
    float best = std::numeric_limits<float>::max();
    // With no parts the point stays at the centre of mass. On equal distances the earlier part
    // wins.
    for (const physics_detail::ColliderRec* part : rec_.p->parts) {
        glm::vec3 q = part->col->ClosestPoint(centre);
        float d = glm::length(q - centre);
        if (d < best) {
            best = d;
            point = q;
        }
    }
    // Measured again because best still holds the float maximum when there are no parts.
    const float dist = glm::length(point - centre);
    if (radius > 0.f && dist > radius) return;
    // Falls linearly to zero at the edge: radius 10 and distance 4 give 0.6. A radius of zero or
    // less means no limit and full force.
    const float falloff = radius > 0.f ? 1.f - dist / radius : 1.f;
    // Lowering the centre tilts the push upwards without changing the falloff. A point 3 to the
    // side at equal height with upwards = 4 gives (3, 4, 0), normalised to (0.6, 0.8, 0).
    glm::vec3 dir = point - (centre - glm::vec3(0.f, upwards, 0.f));
    float len = glm::length(dir);
    // When the point meets the lowered centre there is no direction to normalise, so the push goes
    // straight up.
    dir = len > 1e-6f ? dir / len : glm::vec3(0.f, 1.f, 0.f);
    // Applied at the nearest point, so an off-centre blast also spins the body.
    AddForceAtPosition(dir * (force * falloff), point, mode);
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
    if (rec_.p) return ToGlm(rec_.p->obj->getWorldTransform().getOrigin());
    return transform()->position();
}

void Rigidbody::Sleep() {
    if (!rec_.p || rec_.p->kind != Kind::Dynamic) return;
    btRigidBody* body = rec_.p->body();
    // Velocities are cleared first, so the body does not resume its old motion when woken.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setActivationState(ISLAND_SLEEPING);
    if (world_.p) world_.p->impl().sleptByCode = true;
}

void Rigidbody::WakeUp() {
    // Forced activation also works on static and kinematic objects, which Bullet would otherwise
    // skip.
    if (rec_.p) rec_.p->obj->activate(true);
}

bool Rigidbody::IsSleeping() const {
    // A body that Bullet merely wants to deactivate still counts as awake.
    return rec_.p && rec_.p->obj->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
