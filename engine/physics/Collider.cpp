/*
 * Links collider components to the physics world and answers geometric queries straight from their
 * transforms. OnEnable registers a collider and OnDisable removes it, while setters store a value
 * and call ShapeChanged, which passes the change on only for a registered collider. The bounds and
 * nearest-point queries go through VolumeOf instead, so they need no registration.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

namespace {
// A collider's volume in world space, from its transform.
struct WorldVolume {
    ColliderShape type;
    glm::vec3 centre;
    glm::quat rotation;
    glm::vec3 halfExtents{0.f};  // box
    float radius = 0.f;          // sphere, capsule
    glm::vec3 axis{0.f};         // capsule: unit axis, world
    float halfSegment = 0.f;     // capsule: half the length between the cap centres
};

// Works the volume out afresh on each call, so it follows the transform's present state. For a
// capsule of radius 0.5 and height 2 along y, under scale (1, 3, 2), the cross scale is 2, the
// radius 1, and half the segment 2 * 3 * 0.5 - 1 = 2.
WorldVolume VolumeOf(const Collider& c) {
    Transform* t = c.transform();
    // Mirrored objects have negative scale; the absolute value keeps extents and radii from going
    // negative.
    const glm::vec3 s = glm::abs(t->lossyScale());
    WorldVolume v;
    v.type = c.shapeType();
    v.centre = t->TransformPoint(c.center());
    v.rotation = t->rotation();
    switch (v.type) {
        case ColliderShape::Box:
            v.halfExtents = glm::abs(static_cast<const BoxCollider&>(c).size()) * s * 0.5f;
            break;
        case ColliderShape::Sphere:
            v.radius = std::fabs(static_cast<const SphereCollider&>(c).radius()) * std::max({s.x, s.y, s.z});
            break;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            // The constructor stores the direction unchecked, and it indexes vectors below.
            int a = std::clamp(cap.direction(), 0, 2);
            float cross = a == 0 ? std::max(s.y, s.z) : a == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            v.radius = std::fabs(cap.radius()) * cross;
            // A capsule shorter than its two caps gets a segment of zero and acts as a sphere.
            v.halfSegment = std::max(std::fabs(cap.height()) * s[a] * 0.5f - v.radius, 0.f);
            glm::vec3 local(0.f);
            local[a] = 1.f;
            v.axis = v.rotation * local;
            break;
        }
    }
    return v;
}

glm::vec3 ClosestOnSegment(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p) {
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // A segment without length, as in such a short capsule, would divide by zero below.
    if (len2 <= 0.f) return a;
    float t = std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f);
    return a + ab * t;
}
}  // namespace

// The record and world pointers are left null, so a copy never acts on the original's
// registration. The material is shared, not duplicated.
Collider::Collider(const Collider& o)
    : Component(o), isTrigger_(o.isTrigger_), center_(o.center_), material_(o.material_) {}

Collider::~Collider() {
    // Only the world this collider registered with, and only while it still exists.
    if (PhysicsWorld* w = world_.p; w && w == PhysicsWorld::Find()) {
        if (rec_.p) w->impl().RemoveCollider(this);
        w->impl().ForgetCollider(this);
    }
}

void Collider::OnEnable() {
    world_.p = PhysicsWorld::Get();
    world_.p->impl().AddCollider(this);
}

void Collider::OnDisable() {
    // The stored world may be gone by now; it is compared with the existing one before being used.
    if (world_.p && world_.p == PhysicsWorld::Find()) world_.p->impl().RemoveCollider(this);
}

void Collider::ShapeChanged() {
    // Constructors get here through SetCenter before any registration, when both pointers are null
    // and there is nothing to rebuild.
    if (world_.p && rec_.p) world_.p->impl().ColliderShapeChanged(this);
}

void Collider::SetIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& c) {
    center_ = c;
    ShapeChanged();
}

void Collider::SetMaterial(std::shared_ptr<PhysicMaterial> m) {
    material_ = std::move(m);
    ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    // A registered collider answers from its physics record; otherwise the object hierarchy is
    // searched.
    if (const physics_detail::ColliderRec* r = rec_.p) {
        if (r->body) return r->body->rb;
        if (r->own && r->own->attached) return r->own->attached->rb;
        return nullptr;
    }
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

Bounds Collider::bounds() const {
    WorldVolume v = VolumeOf(*this);
    glm::vec3 ext(0.f);
    switch (v.type) {
        case ColliderShape::Box: {
            glm::mat3 r = glm::mat3_cast(v.rotation);  // columns: world axes of the box
            // Each box axis adds its absolute reach along every world axis. Half extents (2, 1, 1)
            // turned 45 degrees about z give about 2.12 in x and y, and 1 in z.
            for (int i = 0; i < 3; ++i) ext += glm::abs(r[i]) * v.halfExtents[i];
            break;
        }
        case ColliderShape::Sphere:
            ext = glm::vec3(v.radius);
            break;
        case ColliderShape::Capsule:
            // The segment's reach along each world axis, plus the radius that the caps add in
            // every direction.
            ext = glm::abs(v.axis) * v.halfSegment + glm::vec3(v.radius);
            break;
    }
    return Bounds{v.centre, ext};
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& p) const {
    WorldVolume v = VolumeOf(*this);
    switch (v.type) {
        case ColliderShape::Box: {
            // In the box's own frame the nearest point is a plain per-axis clamp, which leaves a
            // point inside where it is.
            glm::vec3 local = glm::inverse(v.rotation) * (p - v.centre);
            return v.centre + v.rotation * glm::clamp(local, -v.halfExtents, v.halfExtents);
        }
        case ColliderShape::Sphere:
        case ColliderShape::Capsule: {
            glm::vec3 core = v.type == ColliderShape::Sphere
                                 ? v.centre
                                 : ClosestOnSegment(v.centre - v.axis * v.halfSegment,
                                                    v.centre + v.axis * v.halfSegment, p);
            glm::vec3 d = p - core;
            float len = glm::length(d);
            // Also catches a point lying exactly on the core, where the division below would be by
            // zero. With radius 1 and a point 4 away, d is scaled by 0.25 and ends on the surface.
            if (len <= v.radius) return p;
            return core + d * (v.radius / len);
        }
    }
    return p;
}

void BoxCollider::SetSize(const glm::vec3& s) {
    size_ = s;
    ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

}  // namespace engine
