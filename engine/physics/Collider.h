#pragma once
// Colliders: box, sphere and capsule volumes, solid or trigger.
//
// A collider belongs to the nearest Rigidbody on its object or an ancestor (the colliders of one
// body form a single compound shape); without one it is a static collider, which may still be
// moved by code (it then teleports, carrying nothing by friction). Shapes take the lossy scale of
// their transform (a sphere the largest axis, a capsule's radius the larger cross axis).
// Enabling/disabling the component or its object adds/removes the volume at once (OnEnable /
// OnDisable); see PhysicsWorld.h for when contacts are reported.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"  // Bounds (plain struct; engine_physics uses only its fields)

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderRec;
// A pointer that a copy (Instantiate) does not take over: each copy registers itself.
template <class T>
struct Unshared {
    T* p = nullptr;
    Unshared() = default;
    Unshared(const Unshared&) {}
    Unshared& operator=(const Unshared&) { return *this; }
};
}  // namespace physics_detail

enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

// Surface response of a collider. Shared between colliders; changed values take effect when the
// material is (re)assigned with Collider::SetMaterial.
struct PhysicMaterial {
    float dynamicFriction = 0.6f;  // Coulomb coefficient, 0..∞
    float staticFriction = 0.6f;   // kept for content; the solver uses dynamicFriction
    float bounciness = 0.f;        // restitution, 0..1
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
};

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o);
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on);
    // Local offset of the volume's centre from the object's origin (object units, scaled).
    const glm::vec3& center() const { return center_; }
    void SetCenter(const glm::vec3& c);
    const std::shared_ptr<PhysicMaterial>& material() const { return material_; }
    void SetMaterial(std::shared_ptr<PhysicMaterial> m);

    // The body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space axis-aligned box around the volume (from the transform; valid while disabled too).
    Bounds bounds() const;
    // The point of the volume nearest to `p` (p itself when inside), world space.
    glm::vec3 ClosestPoint(const glm::vec3& p) const;

    virtual ColliderShape shapeType() const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Shape parameters changed: rebuild the volume.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    bool isTrigger_ = false;
    glm::vec3 center_{0.f};
    std::shared_ptr<PhysicMaterial> material_;
    physics_detail::Unshared<physics_detail::ColliderRec> rec_;
    physics_detail::Unshared<PhysicsWorld> world_;
};

class BoxCollider final : public Collider {
    RS_COMPONENT(BoxCollider)
public:
    BoxCollider() = default;
    explicit BoxCollider(const glm::vec3& size, const glm::vec3& center = glm::vec3(0.f)) : size_(size) {
        SetCenter(center);
    }
    // Full edge lengths along the object's axes, object units (scaled by the transform).
    const glm::vec3& size() const { return size_; }
    void SetSize(const glm::vec3& s);
    ColliderShape shapeType() const override { return ColliderShape::Box; }

private:
    glm::vec3 size_{1.f};
};

class SphereCollider final : public Collider {
    RS_COMPONENT(SphereCollider)
public:
    SphereCollider() = default;
    explicit SphereCollider(float radius, const glm::vec3& center = glm::vec3(0.f)) : radius_(radius) {
        SetCenter(center);
    }
    float radius() const { return radius_; }
    void SetRadius(float r);
    ColliderShape shapeType() const override { return ColliderShape::Sphere; }

private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
    RS_COMPONENT(CapsuleCollider)
public:
    CapsuleCollider() = default;
    // height: total length including both caps; direction: axis 0 = x, 1 = y, 2 = z.
    CapsuleCollider(float radius, float height, int direction = 1, const glm::vec3& center = glm::vec3(0.f))
        : radius_(radius), height_(height), direction_(direction) {
        SetCenter(center);
    }
    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    void SetHeight(float h);
    int direction() const { return direction_; }
    void SetDirection(int axis);
    ColliderShape shapeType() const override { return ColliderShape::Capsule; }

private:
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

}  // namespace engine
