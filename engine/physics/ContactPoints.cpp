#include "engine/physics/ContactPoints.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

namespace engine::physics_detail {

bool& OwnContactPointsEnabled() {
    static bool on = true;
    return on;
}

namespace {

// Bullet's material combiners, for when its own are the ones set.
btScalar ClampedFriction(btScalar friction) {
    const btScalar kMaxFriction = btScalar(10.);
    if (friction < -kMaxFriction) friction = -kMaxFriction;
    if (friction > kMaxFriction) friction = kMaxFriction;
    return friction;
}

btScalar Combined(CalculateCombinedCallback callback, CalculateCombinedCallback bullets, btScalar (*own)(const btCollisionObject*, const btCollisionObject*),
                  const btCollisionObject* o0, const btCollisionObject* o1) {
    return callback == bullets ? own(o0, o1) : callback(o0, o1);
}

btScalar RollingFriction(const btCollisionObject* o0, const btCollisionObject* o1) {
    return ClampedFriction(o0->getRollingFriction() * o1->getFriction() + o1->getRollingFriction() * o0->getFriction());
}

btScalar SpinningFriction(const btCollisionObject* o0, const btCollisionObject* o1) {
    return ClampedFriction(o0->getSpinningFriction() * o1->getFriction() + o1->getSpinningFriction() * o0->getFriction());
}

}  // namespace

void StepResult::addContactPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld, btScalar depth) {
    if (!OwnContactPointsEnabled() || gContactAddedCallback || gContactStartedCallback)
        return btManifoldResult::addContactPoint(normalOnBInWorld, pointInWorld, depth);
    btPersistentManifold* manifold = m_manifoldPtr;
    const btScalar breaking = manifold->getContactBreakingThreshold();
    if (depth > breaking) return;
    const btCollisionObject* o0 = m_body0Wrap->getCollisionObject();
    const btCollisionObject* o1 = m_body1Wrap->getCollisionObject();
    const bool isSwapped = manifold->getBody0() != o0;
    const btVector3 pointA = pointInWorld + normalOnBInWorld * depth;
    btVector3 localA, localB;
    if (isSwapped) {
        localA = o1->getWorldTransform().invXform(pointA);
        localB = o0->getWorldTransform().invXform(pointInWorld);
    } else {
        localA = o0->getWorldTransform().invXform(pointA);
        localB = o1->getWorldTransform().invXform(pointInWorld);
    }
    btManifoldPoint newPt(localA, localB, normalOnBInWorld, depth);
    newPt.m_positionWorldOnA = pointA;
    newPt.m_positionWorldOnB = pointInWorld;

    // getCacheEntry: the nearest kept point within the breaking threshold, by local point on A.
    int insertIndex = -1;
    {
        btScalar shortestDist = breaking * breaking;
        const int size = manifold->getNumContacts();
        for (int i = 0; i < size; ++i) {
            const btVector3 diffA = manifold->getContactPoint(i).m_localPointA - newPt.m_localPointA;
            const btScalar distToManiPoint = diffA.dot(diffA);
            if (distToManiPoint < shortestDist) {
                shortestDist = distToManiPoint;
                insertIndex = i;
            }
        }
    }
    newPt.m_combinedFriction = gCalculateCombinedFrictionCallback(o0, o1);
    newPt.m_combinedRestitution = gCalculateCombinedRestitutionCallback(o0, o1);
    newPt.m_combinedRollingFriction =
        Combined(gCalculateCombinedRollingFrictionCallback, &btManifoldResult::calculateCombinedRollingFriction, RollingFriction, o0, o1);
    newPt.m_combinedSpinningFriction =
        Combined(gCalculateCombinedSpinningFrictionCallback, &btManifoldResult::calculateCombinedSpinningFriction, SpinningFriction, o0, o1);
    const int flags = o0->getCollisionFlags() | o1->getCollisionFlags();
    if (flags & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING) {
        newPt.m_combinedContactDamping1 = gCalculateCombinedContactDampingCallback(o0, o1);
        newPt.m_combinedContactStiffness1 = gCalculateCombinedContactStiffnessCallback(o0, o1);
        newPt.m_contactPointFlags |= BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
    }
    if (flags & btCollisionObject::CF_HAS_FRICTION_ANCHOR) newPt.m_contactPointFlags |= BT_CONTACT_FLAG_FRICTION_ANCHOR;
    btPlaneSpace1(newPt.m_normalWorldOnB, newPt.m_lateralFrictionDir1, newPt.m_lateralFrictionDir2);
    if (isSwapped) {
        newPt.m_partId0 = m_partId1;
        newPt.m_partId1 = m_partId0;
        newPt.m_index0 = m_index1;
        newPt.m_index1 = m_index0;
    } else {
        newPt.m_partId0 = m_partId0;
        newPt.m_partId1 = m_partId1;
        newPt.m_index0 = m_index0;
        newPt.m_index1 = m_index1;
    }
    if (insertIndex >= 0)
        manifold->replaceContactPoint(newPt, insertIndex);
    else
        manifold->addManifoldPoint(newPt);
}

void RefreshContactPoints(btManifoldResult& result) {
    btPersistentManifold* manifold = result.getPersistentManifold();
    if (!OwnContactPointsEnabled() || gContactProcessedCallback) return result.refreshContactPoints();
    if (!manifold->getNumContacts()) return;
    const btCollisionObject* o0 = result.getBody0Wrap()->getCollisionObject();
    const btCollisionObject* o1 = result.getBody1Wrap()->getCollisionObject();
    const bool isSwapped = manifold->getBody0() != o0;
    const btTransform& trA = (isSwapped ? o1 : o0)->getWorldTransform();
    const btTransform& trB = (isSwapped ? o0 : o1)->getWorldTransform();
    // Every point moved with its objects, its distance along its normal measured again.
    for (int i = manifold->getNumContacts() - 1; i >= 0; --i) {
        btManifoldPoint& p = manifold->getContactPoint(i);
        p.m_positionWorldOnA = trA(p.m_localPointA);
        p.m_positionWorldOnB = trB(p.m_localPointB);
        p.m_distance1 = (p.m_positionWorldOnA - p.m_positionWorldOnB).dot(p.m_normalWorldOnB);
        p.m_lifeTime++;
    }
    // Then those too far along the normal, or drifted too far across it, dropped.
    const btScalar breaking = manifold->getContactBreakingThreshold();
    for (int i = manifold->getNumContacts() - 1; i >= 0; --i) {
        const btManifoldPoint& p = manifold->getContactPoint(i);
        if (!(p.m_distance1 <= breaking)) {
            manifold->removeContactPoint(i);
            continue;
        }
        const btVector3 projectedPoint = p.m_positionWorldOnA - p.m_normalWorldOnB * p.m_distance1;
        const btVector3 projectedDifference = p.m_positionWorldOnB - projectedPoint;
        const btScalar distance2d = projectedDifference.dot(projectedDifference);
        if (distance2d > breaking * breaking) manifold->removeContactPoint(i);
    }
}

}  // namespace engine::physics_detail
