#pragma once
// Internal to engine/physics: a pair's contact points kept as Bullet's manifold result keeps
// them, with the work of each call done inline. Every pair of a step offers its points through
// addContactPoint (a crowd at a stop: over a thousand calls a step), which in Bullet's library
// goes through four material callbacks by pointer, a constructed point copied into the manifold,
// and three calls for the breaking threshold; here the same point, the same fields in the same
// slot, the same floats (the transforms and products from Bullet's own headers, in its order).
// With a contact-added or contact-started callback set, Bullet's own runs.
#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

class StepResult final : public btManifoldResult {
public:
    StepResult(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1) : btManifoldResult(w0, w1) {}
    void addContactPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld, btScalar depth) override;
};

// btManifoldResult::refreshContactPoints (the manifold's points moved with the two objects, those
// drifted apart or off their normal dropped), inline.
void RefreshContactPoints(btManifoldResult& result);

// Whether pairs use them (on by default; tests compare with Bullet's).
bool& OwnContactPointsEnabled();

}  // namespace engine::physics_detail
