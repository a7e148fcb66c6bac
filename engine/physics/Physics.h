#pragma once
// Physics: the game-facing static API of the rigid-body world (layers, gravity, queries) and the
// plain types contact callbacks receive. No Bullet types appear here; only engine/physics sees them.
//
// Layers: 32 named layers (0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI";
// content names the rest with SetLayerName). Names and the layer-against-layer matrix are process
// settings like the scene registry: they outlive runtimes (tests call ResetLayers()).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// How AddForce/AddForceAtPosition/AddExplosionForce act on a body.
enum class ForceMode {
    Force,           // newtons, integrated over the next step (mass-dependent)
    Acceleration,    // m/s², integrated over the next step (mass-independent)
    Impulse,         // N·s, applied at once (mass-dependent)
    VelocityChange,  // m/s, applied at once (mass-independent)
};

// Freezes of world-space position axes and rotations about world axes (bit flags).
enum RigidbodyConstraints : int {
    kConstraintsNone = 0,
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezePositionZ = 1 << 3,
    kFreezeRotationX = 1 << 4,
    kFreezeRotationY = 1 << 5,
    kFreezeRotationZ = 1 << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct ContactPoint {
    glm::vec3 point{0.f};    // world position, on the other collider's surface
    glm::vec3 normal{0.f};   // world normal pointing from the other collider towards this one
    float separation = 0.f;  // metres; negative when penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter receives: everything about the *other* side, seen from the receiver.
// Transient: valid during the call only (the contact list is reused).
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the other side's body, null for a static collider
    Transform* transform = nullptr;
    // Velocity of the receiver relative to the other side just before the step, m/s
    // (this body's velocity minus the other's).
    glm::vec3 relativeVelocity{0.f};
    std::vector<ContactPoint> contacts;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};
    float distance = 0.f;  // metres from the ray origin
    Transform* transform = nullptr;
};

class Physics {
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDefaultRaycastLayers = ~(1 << 2);  // everything but "Ignore Raycast"
    static constexpr int kAllLayers = ~0;

    // Layer index of a name, or -1 when no layer has that name.
    static int NameToLayer(const std::string& name);
    // Name of a layer index, "" for unnamed or out-of-range indexes.
    static std::string LayerToName(int layer);
    // Names a layer (content does this once at start). Bad indexes log an error and do nothing.
    static void SetLayerName(int layer, const std::string& name);
    // The layer-against-layer collision matrix (symmetric; everything collides by default).
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Bit mask of the layers whose names are given (unknown names are skipped).
    static int GetMask(const std::vector<std::string>& layerNames);
    // Back to the built-in names and an all-colliding matrix.
    static void ResetLayers();

    // Gravity of the current runtime's world, m/s² (default (0, -9.81, 0)).
    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);
    // Whether queries hit triggers when asked with UseGlobal (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);

    // Closest hit along the ray within maxDistance metres on the layers in layerMask.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit = nullptr,
                        float maxDistance = 1e6f, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider touching the sphere / box, ordered by creation (instance id).
    static std::vector<Collider*> OverlapSphere(
        const glm::vec3& centre, float radius, int layerMask = kAllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(
        const glm::vec3& centre, const glm::vec3& halfExtents, const glm::quat& orientation,
        int layerMask = kAllLayers, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Runs the pending transform and structure sync at once (queries do this themselves).
    static void SyncTransforms();
};

}  // namespace engine
