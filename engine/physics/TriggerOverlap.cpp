#include "engine/physics/TriggerOverlap.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <typeinfo>

#include "engine/core/Workers.h"
#include "engine/physics/ContactPoints.h"
#include "engine/physics/Narrowphase.h"

namespace engine::physics_detail {

bool& TriggerFastPathEnabled() {
    static bool on = true;
    return on;
}

bool& SolidFastPathEnabled() {
    static bool on = true;
    return on;
}

double*& TriggerFastPathTimer() {
    static double* t = nullptr;
    return t;
}

namespace {

// Each thread counts in its own slot (the narrowphase runs on workers too); a read sums them. The
// slots outlive their threads, so nothing counted is lost when the pool is resized.
std::mutex& SlotsMutex() {
    static std::mutex m;
    return m;
}
std::deque<TriggerFastPathStats>& Slots() {
    static std::deque<TriggerFastPathStats> slots;
    return slots;
}
TriggerFastPathStats& ThreadCounters() {
    thread_local TriggerFastPathStats* slot = [] {
        std::lock_guard<std::mutex> lock(SlotsMutex());
        return &Slots().emplace_back();
    }();
    return *slot;
}

}  // namespace

TriggerFastPathStats TriggerFastPathCounters() {
    std::lock_guard<std::mutex> lock(SlotsMutex());
    TriggerFastPathStats sum;
    for (const TriggerFastPathStats& s : Slots()) {
        sum.exact += s.exact;
        sum.fallback += s.fallback;
        sum.solidExact += s.solidExact;
        sum.solidFallback += s.solidFallback;
    }
    return sum;
}

namespace {

// The tilted case: the segment a + t d (t in [0, 1], box frame) against the core box of half
// extents e. The squared distance from a point to the box is a sum of per-axis terms, each zero
// inside the slab and a square outside it, so along the segment it is convex and quadratic
// between the (at most six) parameters where the segment crosses a slab plane: the minimum of
// each piece is exact, and the least of them is the segment's nearest point. Where the distance
// is flat (a piece along a face) the parameter nearest the segment's middle is taken, as the
// upright case does.
btScalar NearestOnSegment(const btVector3& a, const btVector3& d, const btVector3& e) {
    btScalar cuts[8];
    int n = 0;
    cuts[n++] = 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == btScalar(0)) continue;
        for (btScalar side : {-e[i], e[i]}) {
            const btScalar t = (side - a[i]) / d[i];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    cuts[n++] = 1;
    for (int i = 1; i < n; ++i)  // at most eight: insertion sort
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    auto dist2 = [&](btScalar t) {
        btScalar sum = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar p = a[i] + t * d[i];
            const btScalar out = std::max({btScalar(0), p - e[i], -e[i] - p});
            sum += out * out;
        }
        return sum;
    };
    btScalar bestT = 0, bestD = BT_LARGE_FLOAT;
    for (int j = 0; j + 1 < n; ++j) {
        const btScalar t0 = cuts[j], t1 = cuts[j + 1];
        if (t1 < t0) continue;
        const btScalar mid = (t0 + t1) * btScalar(0.5);
        // On this piece each axis is below, inside or above its slab throughout.
        btScalar qa = 0, qb = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar p = a[i] + mid * d[i];
            if (p > e[i]) {
                qa += d[i] * d[i];
                qb += d[i] * (a[i] - e[i]);
            } else if (p < -e[i]) {
                qa += d[i] * d[i];
                qb += d[i] * (a[i] + e[i]);
            }
        }
        const btScalar t = qa > btScalar(1e-12) ? std::clamp(-qb / qa, t0, t1) : std::clamp(btScalar(0.5), t0, t1);
        const btScalar dd = dist2(t);
        if (dd < bestD || (dd == bestD && std::fabs(t - btScalar(0.5)) < std::fabs(bestT - btScalar(0.5)))) {
            bestD = dd;
            bestT = t;
        }
    }
    return bestT;
}

// A capsule at any angle to the box: the nearest point of its segment (above), then as upright.
// A segment touching or crossing the core is flagged as overlapping by at least the margins; its
// normal is the box axis along which the nearest segment point is least deep.
BoxCapsuleContact TiltedDistance(const btBoxShape& box, const btTransform& boxPose, const btVector3& c,
                                 const btVector3& u, btScalar h, const btVector3& e, btScalar grow) {
    const btVector3 a = c - u * h;
    const btVector3 d = u * (2 * h);
    const btVector3 s = a + d * NearestOnSegment(a, d, e);
    btVector3 q, gap;
    for (int i = 0; i < 3; ++i) {
        q[i] = std::clamp(s[i], -e[i], e[i]);
        gap[i] = std::fabs(s[i] - q[i]);
    }
    BoxCapsuleContact out;
    out.onFace = (gap[0] > 0) + (gap[1] > 0) + (gap[2] > 0) == 1;
    btVector3 n = s - q;
    const btScalar g2 = n.length2();
    if (g2 > btScalar(1e-12)) {
        const btScalar g = std::sqrt(g2);
        out.coreOverlap = false;
        out.distance = g - grow;
        n /= g;
    } else {
        out.coreOverlap = true;
        out.onFace = false;
        int best = 0;
        btScalar bestPen = BT_LARGE_FLOAT;
        for (int i = 0; i < 3; ++i) {
            const btScalar pen = e[i] - std::fabs(s[i]);
            if (pen < bestPen) {
                bestPen = pen;
                best = i;
            }
        }
        out.distance = -(std::max(bestPen, btScalar(0)) + grow);
        n = btVector3(0, 0, 0);
        n[best] = s[best] < 0 ? btScalar(-1) : btScalar(1);
        q = s;
        q[best] = n[best] * e[best];
    }
    out.onBox = boxPose(q + n * box.getMargin());
    out.normal = boxPose.getBasis() * n;
    return out;
}

}  // namespace

BoxCapsuleContact BoxCapsuleDistance(const btBoxShape& box, const btTransform& boxPose, const btCapsuleShape& capsule,
                                     const btTransform& capsulePose) {
    // Everything in the box's frame. The capsule counts as upright when its axis is within
    // ~0.08° of a box axis (the error is then below 1e-6 of the half height, well under a mm);
    // other capsules take the general nearest-point search.
    const btMatrix3x3& R = boxPose.getBasis();
    const btVector3 c = (capsulePose.getOrigin() - boxPose.getOrigin()) * R;  // R^T (p - o)
    const btVector3 u = capsulePose.getBasis().getColumn(capsule.getUpAxis()) * R;
    int k = -1;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(u[i]) >= btScalar(1) - btScalar(1e-6)) k = i;

    // Bullet's box is its core box grown by the margin (rounded edges); the capsule is its
    // segment grown by the radius. Distance = distance(segment, core) - margin - radius.
    const btVector3& e = box.getImplicitShapeDimensions();
    const btScalar grow = box.getMargin() + capsule.getRadius();
    const btScalar h = capsule.getHalfHeight();
    if (k < 0) return TiltedDistance(box, boxPose, c, u, h, e, grow);
    btVector3 lo = c, hi = c;
    lo[k] -= h;
    hi[k] += h;
    btVector3 gap(0, 0, 0);
    for (int i = 0; i < 3; ++i) gap[i] = std::max({btScalar(0), lo[i] - e[i], -e[i] - hi[i]});

    // The segment point nearest the core and the core point nearest it.
    btVector3 s = c;
    s[k] = std::clamp(btScalar(0), lo[k], hi[k]);
    btVector3 q;
    for (int i = 0; i < 3; ++i) q[i] = std::clamp(s[i], -e[i], e[i]);

    BoxCapsuleContact out;
    out.coreOverlap = false;
    out.onFace = (gap[0] > 0) + (gap[1] > 0) + (gap[2] > 0) == 1;
    btVector3 n;
    const btScalar g2 = gap.length2();
    if (g2 > 0) {
        const btScalar g = std::sqrt(g2);
        out.distance = g - grow;
        n = s - q;
        if (n.length2() > btScalar(1e-12))
            n.normalize();
        else
            n = gap / g;
    } else {
        // The segment crosses the core: push out along the axis with the least overlap.
        out.coreOverlap = true;
        int best = 0;
        btScalar bestPen = BT_LARGE_FLOAT;
        for (int i = 0; i < 3; ++i) {
            const btScalar half = i == k ? h : btScalar(0);
            const btScalar pen = e[i] + half - std::fabs(c[i]);
            if (pen < bestPen) {
                bestPen = pen;
                best = i;
            }
        }
        out.distance = -(std::max(bestPen, btScalar(0)) + grow);
        n = btVector3(0, 0, 0);
        n[best] = c[best] < 0 ? btScalar(-1) : btScalar(1);
        q[best] = n[best] * e[best];
    }
    const btVector3 onBoxLocal = q + n * box.getMargin();
    out.onBox = boxPose(onBoxLocal);
    out.normal = R * n;
    return out;
}

namespace {

bool IsTrigger(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// One box/capsule pair, a trigger on either side or both solid. Upright capsules get the exact
// test; any other pose (a tumbling body) is handed to Bullet's algorithm, created on first need
// and sharing this pair's manifold.
class BoxCapsuleAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    BoxCapsuleAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                        const btCollisionObjectWrapper* b, btCollisionAlgorithmCreateFunc* fallback, bool trigger)
        : btActivatingCollisionAlgorithm(ci, a, b), manifold_(ci.m_manifold), fallbackFunc_(fallback),
          trigger_(trigger) {}

    ~BoxCapsuleAlgorithm() override {
        if (fallback_) {
            fallback_->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(fallback_);
        }
        if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        Timed(w0, w1, info, result, false);
    }

    // On a worker: only with the pair's manifold made. A pair that finds it needs its fallback
    // made (a first edge or corner) stops before changing anything and runs again on the
    // stepping thread.
    bool RunsAlone() const { return manifold_ != nullptr; }
    bool ProcessAlone(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                      const btDispatcherInfo& info, btManifoldResult* result) {
        return Timed(w0, w1, info, result, true);
    }

private:
    bool Timed(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
               const btDispatcherInfo& info, btManifoldResult* result, bool alone) {
        // The profile's clock is the stepping thread's own (pairs run on workers are not in it).
        if (double* timer = TriggerFastPathTimer(); timer && trigger_ && !Workers::OnWorker()) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool done = Process(w0, w1, info, result, alone);
            const auto t1 = std::chrono::steady_clock::now();
            *timer += std::chrono::duration<double, std::milli>(t1 - t0).count();
            return done;
        }
        return Process(w0, w1, info, result, alone);
    }

    // alone: on a worker; returns false, having changed nothing, where the fallback would be made.
    bool Process(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                 const btDispatcherInfo& info, btManifoldResult* result, bool alone) {
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
            ownManifold_ = true;
        }
        const bool boxFirst = w0->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
        const btCollisionObjectWrapper* bw = boxFirst ? w0 : w1;
        const btCollisionObjectWrapper* cw = boxFirst ? w1 : w0;
        // A collider switched between trigger and solid is re-added (a fresh pair), so the kind
        // seen at creation holds.
        std::optional<BoxCapsuleContact> hit =
            BoxCapsuleDistance(*static_cast<const btBoxShape*>(bw->getCollisionShape()), bw->getWorldTransform(),
                               *static_cast<const btCapsuleShape*>(cw->getCollisionShape()), cw->getWorldTransform());
        // A solid pair deeper than the margins (a wall moved onto a passenger, a thin wall walked
        // into) keeps Bullet's answer: which way it pushes out decides where the body ends up.
        // So do edges and corners: GJK agrees with the exact answer there within its tolerance,
        // but the small differences it makes decide races at the crossing (a walker struck by a
        // car or not: 6 of 200 perfect plays of one crossroad level lost with exact edges).
        if (hit && !trigger_ && (hit->coreOverlap || !hit->onFace)) hit.reset();
        if (!hit && !fallback_ && alone) return false;
        result->setPersistentManifold(manifold_);
        TriggerFastPathStats& counters = ThreadCounters();
        if (!hit) {
            (trigger_ ? counters.fallback : counters.solidFallback)++;
            if (!fallback_) {
                btCollisionAlgorithmConstructionInfo ci;
                ci.m_dispatcher1 = m_dispatcher;
                ci.m_manifold = manifold_;
                fallback_ = fallbackFunc_->CreateCollisionAlgorithm(ci, w0, w1);
            }
            fallback_->processCollision(w0, w1, info, result);
        } else {
            (trigger_ ? counters.exact : counters.solidExact)++;
            // Triggers only read "inside": a point is kept while they overlap (the pre-step clears
            // trigger manifolds, so no stale point outlives the overlap). A solid pair offers its
            // closest point every step, as GJK does; the manifold keeps it while it is within the
            // contact breaking threshold (a speculative contact just before touching too).
            if (hit->distance < 0 || !trigger_) {
                // Bullet's convention: the normal on body 1 points towards body 0, and the point
                // is on body 1's surface.
                if (boxFirst)
                    result->addContactPoint(-hit->normal, hit->onBox + hit->normal * hit->distance,
                                            hit->distance);
                else
                    result->addContactPoint(hit->normal, hit->onBox, hit->distance);
            }
        }
        if (ownManifold_) RefreshContactPoints(*result);
        return true;
    }

public:
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return btScalar(1);
    }

    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold_ && ownManifold_) out.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_ = nullptr;
    bool ownManifold_ = false;
    btCollisionAlgorithmCreateFunc* fallbackFunc_;
    btCollisionAlgorithm* fallback_ = nullptr;
    bool trigger_;
};

struct BoxCapsuleCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
        const bool trigger = IsTrigger(a->getCollisionObject()) || IsTrigger(b->getCollisionObject());
        if (!(trigger ? TriggerFastPathEnabled() : SolidFastPathEnabled()))
            return fallback->CreateCollisionAlgorithm(ci, a, b);
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxCapsuleAlgorithm));
        return new (mem) BoxCapsuleAlgorithm(ci, a, b, fallback, trigger);
    }
};

// Two capsules: Bullet's convex algorithm's capsule pair (its closest points of the two segments,
// then the point and normal on the second capsule), term for term, without the algorithm's
// general set-up around it: the same point, the same manifold made at the same moment.
void SegmentsClosestPoints(btVector3& ptsVector, btVector3& offsetA, btVector3& offsetB, const btVector3& translation,
                           const btVector3& dirA, btScalar hlenA, const btVector3& dirB, btScalar hlenB) {
    const btScalar dirA_dot_dirB = btDot(dirA, dirB);
    const btScalar dirA_dot_trans = btDot(dirA, translation);
    const btScalar dirB_dot_trans = btDot(dirB, translation);
    const btScalar denom = 1.0f - dirA_dot_dirB * dirA_dot_dirB;
    btScalar tA, tB;
    if (denom == 0.0f) {
        tA = 0.0f;
    } else {
        tA = (dirA_dot_trans - dirB_dot_trans * dirA_dot_dirB) / denom;
        if (tA < -hlenA)
            tA = -hlenA;
        else if (tA > hlenA)
            tA = hlenA;
    }
    tB = tA * dirA_dot_dirB - dirB_dot_trans;
    if (tB < -hlenB || tB > hlenB) {
        tB = tB < -hlenB ? -hlenB : hlenB;
        tA = tB * dirA_dot_dirB + dirA_dot_trans;
        if (tA < -hlenA)
            tA = -hlenA;
        else if (tA > hlenA)
            tA = hlenA;
    }
    offsetA = dirA * tA;
    offsetB = dirB * tB;
    ptsVector = translation - offsetA + offsetB;
}

btScalar CapsuleCapsuleDistance(btVector3& normalOnB, btVector3& pointOnB, const btCapsuleShape& a,
                                const btCapsuleShape& b, const btTransform& transformA, const btTransform& transformB,
                                btScalar distanceThreshold) {
    const btVector3 directionA = transformA.getBasis().getColumn(a.getUpAxis());
    const btVector3 directionB = transformB.getBasis().getColumn(b.getUpAxis());
    const btVector3 translation = transformB.getOrigin() - transformA.getOrigin();
    btVector3 ptsVector, offsetA, offsetB;
    SegmentsClosestPoints(ptsVector, offsetA, offsetB, translation, directionA, a.getHalfHeight(), directionB,
                          b.getHalfHeight());
    const btScalar distance = ptsVector.length() - a.getRadius() - b.getRadius();
    if (distance > distanceThreshold) return distance;
    const btScalar lenSqr = ptsVector.length2();
    if (lenSqr <= (SIMD_EPSILON * SIMD_EPSILON)) {
        // Two capsules at one place: any direction across the first.
        btVector3 q;
        btPlaneSpace1(directionA, normalOnB, q);
    } else {
        normalOnB = ptsVector * -btRecipSqrt(lenSqr);
    }
    pointOnB = transformB.getOrigin() + offsetB + normalOnB * b.getRadius();
    return distance;
}

class CapsuleCapsuleAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CapsuleCapsuleAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                            const btCollisionObjectWrapper* b)
        : btActivatingCollisionAlgorithm(ci, a, b), manifold_(ci.m_manifold) {}
    ~CapsuleCapsuleAlgorithm() override {
        if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
            ownManifold_ = true;
        }
        result->setPersistentManifold(manifold_);
        const btScalar threshold = manifold_->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
        btVector3 normalOnB, pointOnB;
        const btScalar dist = CapsuleCapsuleDistance(
            normalOnB, pointOnB, *static_cast<const btCapsuleShape*>(w0->getCollisionShape()),
            *static_cast<const btCapsuleShape*>(w1->getCollisionShape()), w0->getWorldTransform(), w1->getWorldTransform(),
            threshold);
        if (dist < threshold) result->addContactPoint(normalOnB, pointOnB, dist);
        RefreshContactPoints(*result);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return btScalar(1);
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold_ && ownManifold_) out.push_back(manifold_);
    }
    bool RunsAlone() const { return manifold_ != nullptr; }

private:
    btPersistentManifold* manifold_ = nullptr;
    bool ownManifold_ = false;
};

struct CapsuleCapsuleCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
        if (!CapsulePairsEnabled()) return fallback->CreateCollisionAlgorithm(ci, a, b);
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleCapsuleAlgorithm));
        return new (mem) CapsuleCapsuleAlgorithm(ci, a, b);
    }
};

}  // namespace

bool& CapsulePairsEnabled() {
    static bool on = true;
    return on;
}

bool RunsAlone(btCollisionAlgorithm* algorithm) {
    if (typeid(*algorithm) == typeid(BoxCapsuleAlgorithm))
        return static_cast<BoxCapsuleAlgorithm*>(algorithm)->RunsAlone();
    if (typeid(*algorithm) == typeid(CapsuleCapsuleAlgorithm))
        return static_cast<CapsuleCapsuleAlgorithm*>(algorithm)->RunsAlone();
    if (typeid(*algorithm) == typeid(btConvexConvexAlgorithm))
        return static_cast<btConvexConvexAlgorithm*>(algorithm)->getManifold() != nullptr;
    // Box/box makes its manifold with the algorithm (or never) and only refreshes it.
    return typeid(*algorithm) == typeid(btBoxBoxCollisionAlgorithm);
}

bool ProcessAlone(btCollisionAlgorithm* algorithm, const btCollisionObjectWrapper* w0,
                  const btCollisionObjectWrapper* w1, const btDispatcherInfo& info,
                  btManifoldResult* result) {
    if (typeid(*algorithm) == typeid(BoxCapsuleAlgorithm))
        return static_cast<BoxCapsuleAlgorithm*>(algorithm)->ProcessAlone(w0, w1, info, result);
    algorithm->processCollision(w0, w1, info, result);
    return true;
}

TriggerFastPath::TriggerFastPath(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config) {
    auto bc = std::make_unique<BoxCapsuleCreateFunc>();
    auto cb = std::make_unique<BoxCapsuleCreateFunc>();
    bc->fallback = config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE);
    cb->fallback = config.getCollisionAlgorithmCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, bc.get());
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, cb.get());
    boxCapsule_ = std::move(bc);
    capsuleBox_ = std::move(cb);
    auto cc = std::make_unique<CapsuleCapsuleCreateFunc>();
    cc->fallback = config.getCollisionAlgorithmCreateFunc(CAPSULE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE);
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, cc.get());
    capsuleCapsule_ = std::move(cc);
}

TriggerFastPath::~TriggerFastPath() = default;

}  // namespace engine::physics_detail
