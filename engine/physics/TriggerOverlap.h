#pragma once
// Internal to engine/physics: an exact distance test for a box against a capsule, used in place of
// GJK/EPA for trigger pairs (door, seat, stop and waypoint volumes against passengers) and for
// solid pairs (passengers against floors, walls, ramps and vehicle parts). Triggers only need
// "inside or not" every step, and Bullet's general path recomputes a full penetration from
// scratch for each such pair; a solid pair gets the one closest point GJK would give, added to
// the pair's persistent manifold as Bullet's convex algorithm does. A solid pair whose nearest
// feature is an edge or a corner, or whose capsule segment reaches the core box (deeper than both
// margins), goes through Bullet's own algorithm. Capsule pairs (passengers against each other) get
// Bullet's own capsule/capsule answer without its convex algorithm's general set-up.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>

namespace engine::physics_detail {

struct BoxCapsuleContact {
    float distance;      // m, < 0 when they overlap (Bullet's sign convention)
    btVector3 onBox;     // world point on the box's surface
    btVector3 normal;    // world, from the box towards the capsule
    bool coreOverlap;    // the capsule's segment crosses the core box (deeper than the margins)
    bool onFace;         // the nearest core feature is a face (not an edge or a corner)
};

// The signed distance between Bullet's box (its core box rounded by its collision margin) and a
// capsule at any angle (the crowd's upright capsules take a shortcut along the box's axes).
BoxCapsuleContact BoxCapsuleDistance(const btBoxShape& box, const btTransform& boxPose, const btCapsuleShape& capsule,
                                     const btTransform& capsulePose);

// The algorithm for box/capsule pairs, registered in a dispatcher. Must outlive the dispatcher and
// be outlived by `config`.
class TriggerFastPath {
public:
    TriggerFastPath(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
    ~TriggerFastPath();
    TriggerFastPath(const TriggerFastPath&) = delete;
    TriggerFastPath& operator=(const TriggerFastPath&) = delete;

private:
    std::unique_ptr<btCollisionAlgorithmCreateFunc> boxCapsule_, capsuleBox_, capsuleCapsule_;
};

// Whether trigger pairs, and solid pairs, made from now on take the fast path (both on by default;
// tests and benchmarks compare with Bullet's algorithm).
bool& TriggerFastPathEnabled();
bool& SolidFastPathEnabled();
// Whether capsule pairs made from now on take Bullet's capsule/capsule answer in our own algorithm
// (on by default; tests compare with Bullet's convex algorithm).
bool& CapsulePairsEnabled();

// While set, the fast path adds its time here (ms); the physics profile reads it.
double*& TriggerFastPathTimer();

// Pair-steps the fast path answered and handed to Bullet since the process started, on every
// thread (read between steps).
struct TriggerFastPathStats {
    long long exact = 0;
    long long fallback = 0;
    long long solidExact = 0;
    long long solidFallback = 0;
};
TriggerFastPathStats TriggerFastPathCounters();

}  // namespace engine::physics_detail
