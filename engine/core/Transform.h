#pragma once
// Transform: position, rotation and scale of a GameObject and its place in the hierarchy.
//
// Conventions (those of the common component engines the content is authored for): y is up,
// +z is forward, +x is right, left-handed; Euler angles are degrees applied z, then x, then y;
// eulerAngles read back in [0, 360). The world pose is cached and recomputed when the object or
// any ancestor changes. worldVersion() increases whenever the world pose may have changed, so
// physics and rendering can tell a moved object from a still one without comparing matrices.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

enum class Space { Self, World };

class Transform final : public Component {
public:
    Transform() = default;
    std::unique_ptr<Component> Clone() const override { return nullptr; }  // copied with its GameObject
    const char* TypeName() const override { return "Transform"; }
    uint32_t Hooks() const override { return 0; }
    bool IsTransform() const override { return true; }

    // Local pose (relative to the parent).
    const glm::vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p);
    const glm::quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q);
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s);
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World pose.
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;

    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;  // rotation only
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
    glm::vec3 TransformVector(const glm::vec3& v) const;  // rotation and scale
    glm::vec3 InverseTransformVector(const glm::vec3& v) const;

    void Translate(const glm::vec3& delta, Space space = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = {0, 1, 0});

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // worldPositionStays: keep the world pose (local pose recomputed) or keep the local pose.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Child by name, or a path of names separated by '/'; direct children only at each level.
    Transform* Find(const std::string& path) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    Transform* root() const;

    uint64_t worldVersion() const { return worldVersion_; }
    // Increases whenever any transform changes parent, so physics can tell when colliders may
    // have moved to another body without walking every hierarchy each step.
    static uint64_t hierarchyVersion();

    // Euler helpers shared with game code: degrees, z-x-y order.
    static glm::quat EulerToQuat(const glm::vec3& degrees);
    static glm::vec3 QuatToEuler(const glm::quat& q);

private:
    friend class GameObject;
    friend class Runtime;
    friend struct InstantiateAccess;
    // SetParent(parent, false) for a new object that is no scene's root yet (a copy's node being
    // assembled): the same bumps and wake-up, without searching the scene's roots for it.
    void AttachNew(Transform* parent);
    void Invalidate();
    void UpdateWorld() const;
    void UpdateRotation() const;

    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable glm::mat4 world_{1.f};
    mutable glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable bool worldDirty_ = true;
    mutable bool rotationDirty_ = true;
    uint64_t worldVersion_ = 1;
};

}  // namespace engine
