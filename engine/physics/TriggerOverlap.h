#pragma once
// Internal to engine/physics: an exact overlap test for a box against an upright capsule, used in
// place of GJK/EPA for trigger pairs (door, seat, stop and waypoint volumes against passengers).
// Triggers only need "inside or not" every step, and Bullet's general path recomputes a full
// penetration from scratch for each such pair. Every other pair, and any pose the exact test does
// not cover, goes through Bullet's own algorithm.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>

namespace engine::physics_detail {

struct BoxCapsuleContact {
    float distance;      // m, < 0 when they overlap (Bullet's sign convention)
    btVector3 onBox;     // world point on the box's surface
    btVector3 normal;    // world, from the box towards the capsule
};

// The signed distance between Bullet's box (its core box rounded by its collision margin) and a
// capsule whose axis is parallel to one of the box's axes; nullopt when the axis is tilted.
std::optional<BoxCapsuleContact> BoxCapsuleDistance(const btBoxShape& box, const btTransform& boxPose,
                                                    const btCapsuleShape& capsule,
                                                    const btTransform& capsulePose);

// The trigger algorithm for box/capsule pairs, registered in a dispatcher; solid box/capsule
// pairs keep Bullet's algorithm. Must outlive the dispatcher and be outlived by `config`.
class TriggerFastPath {
public:
    TriggerFastPath(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
    ~TriggerFastPath();
    TriggerFastPath(const TriggerFastPath&) = delete;
    TriggerFastPath& operator=(const TriggerFastPath&) = delete;

private:
    std::unique_ptr<btCollisionAlgorithmCreateFunc> boxCapsule_, capsuleBox_;
};

// Whether trigger pairs made from now on take the fast path (on by default; benchmarks compare).
bool& TriggerFastPathEnabled();

// While set, the fast path adds its time here (ms); the physics profile reads it.
double*& TriggerFastPathTimer();

// Pair-steps the fast path answered and handed to Bullet since the process started.
struct TriggerFastPathStats {
    long long exact = 0;
    long long fallback = 0;
};
TriggerFastPathStats& TriggerFastPathCounters();

}  // namespace engine::physics_detail
