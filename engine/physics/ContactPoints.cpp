/*
 * Adds and refreshes contact points in Bullet's manifolds with its own code, using SSE2 where
 * available and Bullet's vector types elsewhere. addContactPoint stores a contact both in each
 * object's local space and in world space; RefreshContactPoints later recomputes the world
 * positions from the local ones and drops contacts that have separated or slid apart. Both hand
 * over to Bullet's own version when the switch is off or a global contact callback they don't call
 * is installed.
 */
#include "engine/physics/ContactPoints.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

// Returns a reference, so callers flip the switch by assigning to it. It is one flag for the whole
// process.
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

// Takes the local function only while the installed callback is still Bullet's own; a replacement
// callback is called as usual.
btScalar Combined(CalculateCombinedCallback callback, CalculateCombinedCallback bullets, btScalar (*own)(const btCollisionObject*, const btCollisionObject*),
                  const btCollisionObject* o0, const btCollisionObject* o1) {
    return callback == bullets ? own(o0, o1) : callback(o0, o1);
}

btScalar RollingFriction(const btCollisionObject* o0, const btCollisionObject* o1) {
    // Each object's rolling friction is weighted by the other's sliding friction. With rolling 0.1
    // and 0.2 and friction 0.5 and 1, this is 0.1 * 1 + 0.2 * 0.5 = 0.2.
    return ClampedFriction(o0->getRollingFriction() * o1->getFriction() + o1->getRollingFriction() * o0->getFriction());
}

btScalar SpinningFriction(const btCollisionObject* o0, const btCollisionObject* o1) {
    return ClampedFriction(o0->getSpinningFriction() * o1->getFriction() + o1->getSpinningFriction() * o0->getFriction());
}

#if defined(__SSE2__)
// Bullet's vector arithmetic in four lanes, each component's own products and sums in Bullet's
// order (the fourth lane stored as 0, as Bullet's vectors keep it).
inline __m128 Lanes(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }
inline btVector3 Vector(__m128 x) {
    btVector3 v;
    // _mm_set_epi32 takes the highest lane first, so its leading 0 masks out lane 3 and leaves x,
    // y and z.
    _mm_storeu_ps(v.m_floats, _mm_and_ps(x, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
    return v;
}
template <int I>
inline __m128 Splat(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I));
}
// t.invXform(v): the basis' transpose times (v - origin); lane i is (m0i d.x + m1i d.y) + m2i d.z,
// which is the transpose's row i dotted with d as Bullet forms it.
inline __m128 InvXform(const btTransform& t, __m128 v) {
    const __m128 d = _mm_sub_ps(v, Lanes(t.getOrigin()));
    const btMatrix3x3& m = t.getBasis();
    // Scaling the rows by the components of d and adding them multiplies by the transpose without
    // having to form it.
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lanes(m[0]), Splat<0>(d)), _mm_mul_ps(Lanes(m[1]), Splat<1>(d))),
                      _mm_mul_ps(Lanes(m[2]), Splat<2>(d)));
}
// (x x' + y y') + z z'
inline btScalar Dot(__m128 a, __m128 b) {
    const __m128 p = _mm_mul_ps(a, b);
    // Adds lane 1 to lane 0, then lane 2, which movehl brings down; lane 3 never enters the sum.
    // For (1, 2, 3) and (4, 5, 6) that is 4 + 10 = 14, then 32.
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(p, Splat<1>(p)), _mm_movehl_ps(p, p)));
}
#endif

}  // namespace

void StepResult::addContactPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld, btScalar depth) {
    // The code below calls neither of these callbacks, so an installed one needs Bullet's path to
    // be heard.
    if (!OwnContactPointsEnabled() || gContactAddedCallback || gContactStartedCallback)
        return btManifoldResult::addContactPoint(normalOnBInWorld, pointInWorld, depth);
    btPersistentManifold* manifold = m_manifoldPtr;
    const btScalar breaking = manifold->getContactBreakingThreshold();
    // Despite its name, depth is a signed distance: negative when the objects overlap, positive
    // across a gap. Gaps wider than the threshold make no contact.
    if (depth > breaking) return;
    const btCollisionObject* o0 = m_body0Wrap->getCollisionObject();
    const btCollisionObject* o1 = m_body1Wrap->getCollisionObject();
    // The manifold keeps its own order of the two bodies, which can be the reverse of this
    // result's. Local points must follow the manifold's order, or they would be expressed in the
    // wrong object's space.
    const bool isSwapped = manifold->getBody0() != o0;
    const btTransform& onA = (isSwapped ? o1 : o0)->getWorldTransform();
    const btTransform& onB = (isSwapped ? o0 : o1)->getWorldTransform();
#if defined(__SSE2__)
    const __m128 pointB = Lanes(pointInWorld);
    // The given point lies on B, and A's point is depth away along the normal. With normal (0, 1,
    // 0), depth -0.1 and B's point at y = 2, A's point is at y = 1.9.
    const __m128 pointA = _mm_add_ps(pointB, _mm_mul_ps(Lanes(normalOnBInWorld), _mm_set1_ps(depth)));
    const __m128 localA = InvXform(onA, pointA);
    btManifoldPoint newPt(Vector(localA), Vector(InvXform(onB, pointB)), normalOnBInWorld, depth);
    newPt.m_positionWorldOnA = Vector(pointA);
#else
    const btVector3 pointA = pointInWorld + normalOnBInWorld * depth;
    btManifoldPoint newPt(onA.invXform(pointA), onB.invXform(pointInWorld), normalOnBInWorld, depth);
    newPt.m_positionWorldOnA = pointA;
#endif
    newPt.m_positionWorldOnB = pointInWorld;

    // getCacheEntry: the nearest kept point within the breaking threshold, by local point on A.
    int insertIndex = -1;
    {
        // Squared, to match the squared distances below. The comparison is strict, so a kept point
        // exactly at the threshold doesn't match; with no match insertIndex stays -1 and the
        // contact counts as new.
        btScalar shortestDist = breaking * breaking;
        const int size = manifold->getNumContacts();
        for (int i = 0; i < size; ++i) {
#if defined(__SSE2__)
            // Compared in A's local space, where a kept point stays put while the object moves
            // through the world.
            const __m128 diffA = _mm_sub_ps(Lanes(manifold->getContactPoint(i).m_localPointA), localA);
            const btScalar distToManiPoint = Dot(diffA, diffA);
#else
            const btVector3 diffA = manifold->getContactPoint(i).m_localPointA - newPt.m_localPointA;
            const btScalar distToManiPoint = diffA.dot(diffA);
#endif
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
    // Either object asking for a feature is enough to turn it on for the contact.
    const int flags = o0->getCollisionFlags() | o1->getCollisionFlags();
    if (flags & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING) {
        newPt.m_combinedContactDamping1 = gCalculateCombinedContactDampingCallback(o0, o1);
        newPt.m_combinedContactStiffness1 = gCalculateCombinedContactStiffnessCallback(o0, o1);
        newPt.m_contactPointFlags |= BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
    }
    if (flags & btCollisionObject::CF_HAS_FRICTION_ANCHOR) newPt.m_contactPointFlags |= BT_CONTACT_FLAG_FRICTION_ANCHOR;
    // Fills in two directions at right angles to the normal, along which friction acts.
    btPlaneSpace1(newPt.m_normalWorldOnB, newPt.m_lateralFrictionDir1, newPt.m_lateralFrictionDir2);
    // Part and index numbers were recorded in this result's order, so they are exchanged to match
    // the manifold's.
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
    // Replacing a matched point lets Bullet carry its lifetime and accumulated impulses over,
    // which helps resting contacts stay steady. A manifold holds at most four points; when it is
    // full, addManifoldPoint chooses which one gives way.
    if (insertIndex >= 0)
        manifold->replaceContactPoint(newPt, insertIndex);
    else
        manifold->addManifoldPoint(newPt);
}

void RefreshContactPoints(btManifoldResult& result) {
    btPersistentManifold* manifold = result.getPersistentManifold();
    // As in addContactPoint, a callback this code doesn't call sends the work to Bullet.
    if (!OwnContactPointsEnabled() || gContactProcessedCallback) return result.refreshContactPoints();
    if (!manifold->getNumContacts()) return;
    const btCollisionObject* o0 = result.getBody0Wrap()->getCollisionObject();
    const btCollisionObject* o1 = result.getBody1Wrap()->getCollisionObject();
    const bool isSwapped = manifold->getBody0() != o0;
    const btTransform& trA = (isSwapped ? o1 : o0)->getWorldTransform();
    const btTransform& trB = (isSwapped ? o0 : o1)->getWorldTransform();
    // Every point moved with its objects, its distance along its normal measured again.
#if defined(__SSE2__)
    // t(x) = (x.dot(row 0), x.dot(row 1), x.dot(row 2)) + origin: by columns, lane i is
    // ((m_i0 x + m_i1 y) + m_i2 z) + o_i.
    struct Columns {
        // Holds a transform by columns, transposed once per refresh, so that each point takes
        // three scaled columns and the origin rather than three separate dot products.
        __m128 c0, c1, c2, origin;
        explicit Columns(const btTransform& t) : origin(Lanes(t.getOrigin())) {
            __m128 r0 = Lanes(t.getBasis()[0]), r1 = Lanes(t.getBasis()[1]), r2 = Lanes(t.getBasis()[2]);
            // A zero fourth row only completes the 4 x 4 transpose; lane 3 of the results is not
            // used.
            __m128 r3 = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            c0 = r0;
            c1 = r1;
            c2 = r2;
        }
        __m128 operator()(__m128 x) const {
            return _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, Splat<0>(x)), _mm_mul_ps(c1, Splat<1>(x))), _mm_mul_ps(c2, Splat<2>(x))),
                origin);
        }
    };
    const Columns a(trA), b(trB);
    for (int i = manifold->getNumContacts() - 1; i >= 0; --i) {
        btManifoldPoint& p = manifold->getContactPoint(i);
        // Starting again from the local points each time keeps errors from building up in the
        // world positions.
        const __m128 onA = a(Lanes(p.m_localPointA)), onB = b(Lanes(p.m_localPointB));
        p.m_positionWorldOnA = Vector(onA);
        p.m_positionWorldOnB = Vector(onB);
        // The same signed measure as depth in addContactPoint: below zero means overlap. The
        // stored normal is used as it is and is not turned with the objects.
        p.m_distance1 = Dot(_mm_sub_ps(onA, onB), Lanes(p.m_normalWorldOnB));
        p.m_lifeTime++;
    }
#else
    for (int i = manifold->getNumContacts() - 1; i >= 0; --i) {
        btManifoldPoint& p = manifold->getContactPoint(i);
        p.m_positionWorldOnA = trA(p.m_localPointA);
        p.m_positionWorldOnB = trB(p.m_localPointB);
        p.m_distance1 = (p.m_positionWorldOnA - p.m_positionWorldOnB).dot(p.m_normalWorldOnB);
        p.m_lifeTime++;
    }
#endif
    // Then those too far along the normal, or drifted too far across it, dropped.
    const btScalar breaking = manifold->getContactBreakingThreshold();
    // Counts down because removing a point moves the last one into its slot, and on the way down
    // that last one has already been checked.
    for (int i = manifold->getNumContacts() - 1; i >= 0; --i) {
        const btManifoldPoint& p = manifold->getContactPoint(i);
        // Written as a negation so that a distance that is not a number is dropped too.
        if (!(p.m_distance1 <= breaking)) {
            manifold->removeContactPoint(i);
            // The slot behind p may now hold another point, so the drift test must not go on
            // reading it.
            continue;
        }
        // Taking the normal part away from A's point leaves only the sideways drift in the
        // difference to B's point. With a threshold of 0.02, a drift of 0.03 gives 0.0009 against
        // 0.0004, and the point is removed.
        const btVector3 projectedPoint = p.m_positionWorldOnA - p.m_normalWorldOnB * p.m_distance1;
        const btVector3 projectedDifference = p.m_positionWorldOnB - projectedPoint;
        const btScalar distance2d = projectedDifference.dot(projectedDifference);
        if (distance2d > breaking * breaking) manifold->removeContactPoint(i);
    }
}

}  // namespace engine::physics_detail
