/*
 * Keeps each object's local pose and its links to parent and children, and derives the world pose
 * from them on demand. Setters, local or world, store local values and call Invalidate, which
 * marks the subtree dirty; getters then rebuild the cached matrix or rotation, pulling clean
 * values from the ancestors first. Code that writes a local field or parent_ directly must call
 * Invalidate afterwards, or readers keep the old pose. Reparenting also moves objects between
 * scenes and root lists and refreshes their activity.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {
// Starts at 1, so a reader whose remembered value starts at 0 sees a change on its first look.
// SetParent and AttachNew bump it; reordering siblings does not.
uint64_t gHierarchyVersion = 1;

// Brings an angle into [0, 360): -90 gives 270. The last test is for tiny negatives: -0.000001 +
// 360 rounds to exactly 360 in a float and must become 0.
float WrapDegrees(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    if (a >= 360.f) a -= 360.f;
    return a;
}
}  // namespace

glm::quat Transform::EulerToQuat(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;  // z first, then x, then y
}

glm::vec3 Transform::QuatToEuler(const glm::quat& q) {
    // R = Ry(b) Rx(a) Rz(c); glm matrices are column-major: m[col][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float m12 = m[2][1];  // row 1, col 2 = -sin(a)
    float a, b, c;
    if (std::fabs(m12) < 0.99999f) {
        a = std::asin(-m12);
        b = std::atan2(m[2][0], m[2][2]);
        c = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x within about 0.26 degrees of 90 or -90, the y and z turns share one axis and only
        // their combination can be read, so z is set to 0 and y takes all of it: (90, 50, 20)
        // reads back as (90, 30, 0).
        a = m12 < 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        b = std::atan2(-m[0][2], m[0][0]);
        c = 0;
    }
    return {WrapDegrees(glm::degrees(a)), WrapDegrees(glm::degrees(b)), WrapDegrees(glm::degrees(c))};
}

// Marks this transform and its whole subtree dirty. The walk does not stop at nodes that are dirty
// already, because each call has to raise worldVersion_ for every descendant, whether or not
// anybody read the pose in between.
void Transform::Invalidate() {
    // A leaf (every physics body writing its pose back each step) needs no stack.
    if (children_.empty()) {
        worldDirty_ = true;
        rotationDirty_ = true;
        worldVersion_++;
        return;
    }
    // Iterative so deep hierarchies do not recurse; the stack keeps its capacity between calls.
    static thread_local std::vector<Transform*> stack;
    stack.clear();
    stack.push_back(this);
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->worldDirty_ = true;
        t->rotationDirty_ = true;
        t->worldVersion_++;
        for (Transform* c : t->children_) stack.push_back(c);
    }
}

// Scale applies first, then rotation, then translation. Asking the parent for its matrix refreshes
// dirty ancestors up the chain. Returning early on a clean node is right only because Invalidate
// reaches every descendant.
void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    const glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1.f), localScale_);
    if (parent_) world_ = parent_->localToWorldMatrix() * local;
    else world_ = local;
    worldDirty_ = false;
}

// Apart from the matrix: the renderer wants the matrices of the moved passengers' parts and
// seldom their rotations (the same product either way, only made when asked for).
void Transform::UpdateRotation() const {
    if (!rotationDirty_) return;
    worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
    rotationDirty_ = false;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    Invalidate();
}
void Transform::SetLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    Invalidate();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    Invalidate();
}
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(EulerToQuat(d)); }

const glm::mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }
// Stores the point as seen from the parent: under an unrotated parent at (10, 0, 0) with scale 2,
// world (14, 0, 0) becomes local (2, 0, 0).
void Transform::SetPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.f)) : p;
    Invalidate();
}
glm::quat Transform::rotation() const {
    UpdateRotation();
    return worldRotation_;
}
// World rotation is parent * local, so local is the parent's inverse times q, in that order, since
// quaternion products do not commute.
void Transform::SetRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    Invalidate();
}
// The same local values as SetPosition then SetRotation (the parent's pose does not depend on
// this transform), with one walk of the subtree instead of two: physics writes every awake body
// this way each step.
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    if (parent_) {
        localPosition_ = glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.f));
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    }
    Invalidate();
}
glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(EulerToQuat(d)); }
// Multiplies scales axis by axis and ignores rotations, so it is only approximate when a rotated
// object sits under a non-uniformly scaled parent.
glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
// With w = 0 the matrix's translation drops out, unlike in TransformPoint.
glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.f));
}
glm::vec3 Transform::InverseTransformVector(const glm::vec3& v) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(v, 0.f));
}

// Self turns d by the world rotation but does not scale it, so d is a distance in world units even
// under a scaled parent.
void Transform::Translate(const glm::vec3& d, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}
// Multiplying on the right turns about the object's own axes; multiplying on the left of the world
// rotation turns about the world's.
void Transform::Rotate(const glm::vec3& e, Space space) {
    glm::quat q = EulerToQuat(e);
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}
void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 f = target - position();
    // A target within a millionth of a unit gives no usable direction, so the rotation is left as
    // it was.
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    glm::vec3 r = glm::cross(worldUp, f);
    // Looking along worldUp leaves no cross product to normalize, so +x stands in as right. With
    // the default up and a target straight above, u comes out as (0, 0, -1).
    if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward (left-handed basis)
    SetRotation(glm::quat_cast(m));
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
    return children_[i];
}

int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    if (parent_) {
        list = &parent_->children_;
        auto it = std::find(list->begin(), list->end(), this);
        return static_cast<int>(it - list->begin());
    }
    Scene* s = gameObject()->scene();
    if (!s) return 0;
    auto& roots = s->roots();
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    detail::StructureChanged();
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::find(list.begin(), list.end(), this));
        // Clamped after the removal, so the size is the last legal slot: with 3 children, index 5
        // becomes 2, the end.
        index = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + index, this);
        return;
    }
    Scene* s = gameObject()->scene();
    if (!s) return;
    auto& roots = s->roots_;
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    if (it == roots.end()) return;
    roots.erase(it);
    index = std::clamp(index, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + index, gameObject());
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Takes the first matching child that is not destroyed at each level and never goes back: if two
// children are named "a" and only the second has a "b", "a/b" gives null.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (!c->gameObject()->IsDestroyed() && c->gameObject()->name == part) {
                next = c;
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

uint64_t Transform::hierarchyVersion() { return gHierarchyVersion; }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    gHierarchyVersion++;
    detail::StructureChanged();
    // The world pose to keep (only asked for when it is kept: a copy being assembled re-parents
    // every node, and this was a matrix product up the chain for each).
    glm::vec3 wp{0.f}, ws{1.f};
    glm::quat wr{1.f, 0.f, 0.f, 0.f};
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    // Read before the relink, because activity depends on the ancestors; the comparison at the end
    // then refreshes only objects whose activity the move really changed.
    bool wasActive = gameObject()->activeInHierarchy();

    Runtime& rt = Runtime::Get();
    if (parent_) {
        auto& l = parent_->children_;
        l.erase(std::find(l.begin(), l.end(), this));
    } else {
        rt.RemoveRoot(gameObject());
    }
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        // Adopt the parent's scene (templates stay templates, live objects stay live).
        Scene* s = parent_->gameObject()->scene();
        // Each object holds its own scene pointer, so the descendants have to be switched along
        // with this one.
        if (s != gameObject()->scene()) {
            gameObject()->Visit(true, [s](const GameObject* go) {
                const_cast<GameObject*>(go)->scene_ = s;
                return true;
            });
        }
    } else {
        Scene* s = gameObject()->scene();
        // An object that already has a scene stays in it, live or not; only one without a scene
        // goes to the active scene.
        if (!s || !s->IsLive()) s = s ? s : rt.activeScene();
        rt.AddRoot(s, gameObject());
    }
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->InverseTransformPoint(wp);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * wr);
            glm::vec3 ps = parent_->lossyScale();
            // Divides out the new parent's scale: world scale 3 under a parent of 2 is stored as
            // 1.5. A parent axis of 0 cannot be divided out, so it stores 0.
            localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Again now that the hierarchy has changed: anything asked since the first bump (the activity
    // read above) was answered for the old parent.
    detail::StructureChanged();
    Invalidate();
    if (wasActive != gameObject()->activeInHierarchy()) rt.RefreshHierarchy(gameObject());
}

// The parent must not be null, and this transform must not have one yet, since no old child list
// is cleaned up. Nothing checks for cycles here either. The local pose is kept, so the world pose
// follows the new parent.
void Transform::AttachNew(Transform* parent) {
    gHierarchyVersion++;
    detail::StructureChanged();
    const bool wasActive = gameObject()->activeInHierarchy();
    parent_ = parent;
    parent_->children_.push_back(this);
    if (Scene* s = parent_->gameObject()->scene(); s != gameObject()->scene()) {
        gameObject()->Visit(true, [s](const GameObject* go) {
            const_cast<GameObject*>(go)->scene_ = s;
            return true;
        });
    }
    detail::StructureChanged();
    Invalidate();
    if (wasActive != gameObject()->activeInHierarchy()) Runtime::Get().RefreshHierarchy(gameObject());
}

}  // namespace engine
