#pragma once
// Internal to engine/physics: the Bullet side of colliders and bodies. Never include from game code.
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriggerOverlap.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

struct BodyRec;

// One registered (enabled, active) collider.
struct ColliderRec {
    Collider* col = nullptr;
    uint64_t id = 0;          // col->instanceId()
    BodyRec* body = nullptr;  // the Rigidbody it is a solid part of, else null
    BodyRec* own = nullptr;   // its own Bullet object (static solid or any trigger)
    std::unique_ptr<btCollisionShape> shape;
    glm::vec3 builtScale{1.f};  // lossy scale the shape was built with
    glm::vec3 relPos{0.f};      // pose relative to the body's transform (solid parts)
    glm::quat relRot{1.f, 0.f, 0.f, 0.f};
    uint64_t version = 0;  // transform worldVersion when last synced
    float volume = 0.f;    // m³, weights the centre of mass
    bool stale = true;     // shape parameters changed since the shape was built
    // Whether a component on its side has OnCollisionEnter, as of structure epoch `hearsEpoch`.
    uint64_t hearsEpoch = 0;
    bool hearsCollisions = false;
};

// Whether worlds made from now on pass over pairs too far apart for any contact (on by default;
// tests compare with Bullet's own near callback), and how many pair-steps were passed over since
// the process started.
bool& PassApartPairsEnabled();
long long& PassedApartPairs();
// True (and counted) when the pair is passed over as too far apart (PhysicsWorld.cpp).
bool PassOverApart(btBroadphasePair& pair);
// The same test for a worker thread (nothing cached or counted; the caller counts).
bool ApartAndEmpty(const btBroadphasePair& pair);

// Whether a scene load takes the going scene's colliders out without rebuilding their bodies
// around what is left and purges their pairs in one pass, and a destroyed object's colliders
// leave with its body without a home of their own in between, at a load or any other time (on
// by default; tests compare with each collider leaving as it would alone).
bool& QuickUnloadEnabled();

// Whether worlds made from now on note each moving body's place in Bullet's list of them, so
// that a removal does not search the list (on by default; tests compare with Bullet's search).
bool& ListedPlacesEnabled();

enum class Kind : uint8_t { Dynamic, Kinematic, Static, Trigger };

// One Bullet collision object: a Rigidbody's body, a static solid collider, or a trigger.
struct BodyRec {
    Kind kind = Kind::Static;
    uint64_t id = 0;                  // rb or collider instance id (sort key)
    Rigidbody* rb = nullptr;          // Dynamic/Kinematic
    ColliderRec* col = nullptr;       // Static/Trigger
    BodyRec* attached = nullptr;      // Trigger: the body it rides on, else null
    std::vector<ColliderRec*> parts;  // Dynamic/Kinematic: solid parts by child index
    std::vector<BodyRec*> triggers;   // Dynamic/Kinematic: attached trigger objects
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionObject> obj;  // btRigidBody except for triggers
    glm::vec3 com{0.f};                      // body origin in the rb transform's unscaled frame
    uint64_t version = 0;
    int layer = 0;
    bool inWorld = false;
    // Where the body is in Bullet's list of moving bodies while in the world (kNotListed: a static
    // body, never there; kUnknown: look it up), so that taking it out needs no search of the list.
    static constexpr int kUnknown = -1, kNotListed = -2;
    int listedAt = kUnknown;
    bool rebuild = true;        // set through Impl::MarkRebuild (new records are marked when inserted)
    bool queued = false;        // in Impl::rebuildQueue
    bool movedByCode = false;   // Static/Trigger: flagged kinematic after a first move
    // The contact breaking threshold Bullet gives manifolds of `thresholdShape` (m; the near
    // callback's skip test), computed when the object's shape changes.
    const btCollisionShape* thresholdShape = nullptr;
    btScalar breakingThreshold = 0;
    float effMass = 1.f;        // kg actually used (kMinMass for 0)
    btVector3 preVel{0, 0, 0};  // velocity before the current step
    // Cached for the per-step contact scan and the material callbacks.
    Collider* first = nullptr;  // the collider every contact names unless compound
    uint64_t firstId = 0;
    bool isCompound = false;  // contacts name parts by child index
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
    btRigidBody* body() const { return btRigidBody::upcast(obj.get()); }
    Transform* transform() const;
    GameObject* gameObject() const;
};

struct TrigPair {
    uint64_t a, b;  // a < b
    Collider* ca;
    Collider* cb;
    bool entered;  // its Enter was delivered (an Exit is owed when it ends)
    bool operator<(const TrigPair& o) const { return a < o.a || (a == o.a && b < o.b); }
};

enum class EventType : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

struct Event {
    EventType type;
    Handle a, b;   // collider handles (a's id < b's id)
    Collider* ra;  // raw pointers, nulled if freed before delivery (pending exits)
    Collider* rb;
    uint32_t firstPoint = 0, pointCount = 0;  // into Impl::points
    glm::vec3 relVel{0.f};                    // velocity of a minus velocity of b, before the step
};

struct PointRec {
    glm::vec3 onA, onB, normalOnB;
    float distance;
};

}  // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
    using BodyRec = physics_detail::BodyRec;
    using ColliderRec = physics_detail::ColliderRec;

    Impl();
    ~Impl();

    // Bullet.
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<physics_detail::TriggerFastPath> triggerFastPath;
    std::unique_ptr<btOverlappingPairCache> pairCache;  // outlives the broadphase that uses it
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;
    glm::vec3 gravity{0.f, -9.81f, 0.f};
    void CreateBulletWorld();
    void DestroyBulletWorld();

    // Records, sorted by id.
    std::vector<BodyRec*> bodies;
    std::vector<ColliderRec*> colliders;
    // Bodies marked for a rebuild since the last flush (any order; the flush sorts by id), so a
    // flush does not walk every body: a level start adds and removes hundreds of colliders.
    std::vector<BodyRec*> rebuildQueue;
    void MarkRebuild(BodyRec* b) {
        b->rebuild = true;
        if (!b->queued) {
            b->queued = true;
            rebuildQueue.push_back(b);
        }
    }
    std::unordered_map<const GameObject*, BodyRec*> rbByObject;  // lookup only, never iterated
    uint64_t hierarchySeen = 0;
    uint32_t filterEpochSeen = 0;

    // Contacts.
    std::vector<physics_detail::TrigPair> trigBefore, trigNow, solidBefore, solidNow;
    struct SolidCand {
        uint64_t a, b;
        Collider* ca;
        Collider* cb;
        BodyRec* ba;
        BodyRec* bb;
        const btPersistentManifold* m;
        int point;      // -1: every point of the manifold
        bool swapped;   // the manifold's body0 is b's side
        bool touching;  // some point at distance <= 0
    };
    std::vector<SolidCand> cands;
    std::vector<physics_detail::Event> enters, exits, delivering, pendingExits, exitRound;
    std::vector<physics_detail::PointRec> points;
    std::vector<Handle> scratchComponents;
    Collision collision;
    bool delivering_ = false;

    long long steps = 0;
    double lastMs = 0;
    // Whether any body of this Bullet world can be asleep: not before its first step (a level's
    // bodies go in and out by the hundred then, and the wake-up search around each is wasted)
    // unless one was put to sleep by code or came in asleep from the last world.
    long long stepsAtWorldStart = 0;
    bool sleptByCode = false;
    bool MayHaveSleepers() const { return steps != stepsAtWorldStart || sleptByCode; }
    bool profiling = false;
    // Between SceneUnloading and SceneUnloaded: the Bullet world is about to be rebuilt. The old
    // scene's colliders leave without their bodies being rebuilt around what is left (the
    // rebuilds wait for SceneUnloaded, which makes them for kept bodies only), and their contact
    // pairs are purged in one pass there (`discardedIds`, in the order they left).
    bool discarding = false;
    std::vector<uint64_t> discardedIds;
    void PurgeDiscardedPairs();
    PhysicsWorld::PhaseTimes phases;

    // Structure.
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void ForgetCollider(Collider* c);  // destructor: drop raw pointers in pending events
    void AddRigidbody(Rigidbody* rb);
    void RemoveRigidbody(Rigidbody* rb);
    bool LeavesWithItsBody(const ColliderRec* r) const;
    void ColliderShapeChanged(Collider* c);
    void BodySettingsChanged(BodyRec* b, bool readd);
    BodyRec* FindOwner(const Collider* c) const;
    void Reassign(ColliderRec* r);
    void ReassignAll();
    void AttachPart(ColliderRec* r, BodyRec* body);
    void DetachPart(ColliderRec* r);
    void MakeOwn(ColliderRec* r);
    void DestroyOwn(ColliderRec* r);
    void Rebuild(BodyRec* b);
    void RemoveFromWorld(BodyRec* b, bool wakeNeighbours = true);
    void AddToWorld(BodyRec* b);
    void InsertBody(BodyRec* b);
    void EraseBody(BodyRec* b);
    void BuildShape(ColliderRec* r, const glm::vec3& scale);
    void ApplyMaterial(BodyRec* b);
    void ApplyBodySettings(BodyRec* b);
    void PurgePairs(ColliderRec* r);

    // Sync and step.
    void Sync();
    void Teleport(BodyRec* b);
    btTransform TargetPose(const BodyRec* b) const;
    void Step(float dt);
    void ProfiledStep(float dt);
    using PhaseTimes = PhysicsWorld::PhaseTimes;
    void WriteBack();
    void ScanContacts();
    bool HearsCollisions(Collider* c);
    void Deliver(std::vector<physics_detail::Event>& list);
    void DeliverPendingExits();
    static bool Live(const Collider* c) {
        return c && !c->IsDestroyed() && c->rec_.p && c->gameObject()->activeInHierarchy();
    }

    // Queries (Physics.cpp).
    bool Raycast(const glm::vec3& origin, const glm::vec3& dir, RaycastHit* hit, float maxDistance, int mask,
                 bool hitTriggers);
    void Overlap(btCollisionShape& shape, const btTransform& pose, int mask, bool hitTriggers,
                 std::vector<Collider*>& out);

    void SendTo(GameObject* go, physics_detail::EventType type, Collider* self, Collider* other,
                const physics_detail::Event* e, bool selfIsA);
};

}  // namespace engine
