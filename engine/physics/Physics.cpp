/*
 * Keeps one process-wide table of layer names and layer-against-layer bits, and answers ray and
 * overlap queries against the physics world. The rest of the engine's physics reads the table
 * through the physics_detail accessors, with an epoch that tells when the matrix has changed. A
 * public query syncs the world, settles whether triggers count, and passes its shape or ray to the
 * world's Impl, which runs Bullet's own test. The callbacks filter objects by layer mask and
 * trigger kind, and what was hit is turned back into a Collider through the record in the object's
 * user pointer.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

namespace {
struct LayerSettings {
    std::array<std::string, Physics::kLayerCount> names;
    std::array<uint32_t, Physics::kLayerCount> collides;  // bit j of [i]: layer i meets layer j
    uint32_t epoch = 1;                                   // bumped on every matrix change
    bool queriesHitTriggers = true;
    LayerSettings() { Reset(); }
    void Reset() {
        names = {};
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
        collides.fill(~0u);
        // Counts on rather than going back to 1, so an epoch noted before a reset does not match
        // the matrix after it.
        epoch++;
        queriesHitTriggers = true;
    }
};
// Built on first use, so it is ready whichever caller comes first.
LayerSettings& Layers() {
    static LayerSettings s;
    return s;
}
bool ValidLayer(int l) {
    return l >= 0 && l < Physics::kLayerCount;
}
// UseGlobal reads the switch at the moment of the query; a value other than these two leaves
// triggers out.
bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Layers().queriesHitTriggers);
}
}  // namespace

namespace physics_detail {
// An invalid layer collides with everything, and the check also keeps the index and the shift in
// range. With layers 8 and 9 ignored, row 8 has bit 9 clear, so the shift by 9 leaves 0 in the low
// bit.
bool LayersCollide(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return true;
    return (Layers().collides[static_cast<size_t>(a)] >> b) & 1u;
}
// Points into the static table itself: the pointer stays good, but the rows change in place, with
// FilterEpoch moving on.
const uint32_t* LayerMatrix() {
    return Layers().collides.data();
}
uint32_t FilterEpoch() {
    return Layers().epoch;
}
}  // namespace physics_detail

int Physics::NameToLayer(const std::string& name) {
    // Unnamed slots hold empty strings, so without this an empty name would match the first of
    // them, layer 3 after a reset.
    if (name.empty()) return -1;
    auto& n = Layers().names;
    for (int i = 0; i < kLayerCount; ++i)
        if (n[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string Physics::LayerToName(int layer) {
    return ValidLayer(layer) ? Layers().names[static_cast<size_t>(layer)] : std::string();
}

// The epoch stays as it is, since names play no part in what collides. Two layers may share a
// name; NameToLayer then finds the lower one.
void Physics::SetLayerName(int layer, const std::string& name) {
    if (!ValidLayer(layer)) {
        Log::Error("physics", "SetLayerName: layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    Layers().names[static_cast<size_t>(layer)] = name;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Log::Error("physics", "IgnoreLayerCollision: layers must be in 0..31 (got " + std::to_string(a) +
                                  ", " + std::to_string(b) + ")");
        return;
    }
    auto& c = Layers().collides;
    // Called both ways round to keep the matrix symmetric: ignoring 8 and 9 clears bit 9 of row 8
    // and bit 8 of row 9. With a equal to b the same bit is written twice.
    auto set = [&](int i, int j) {
        if (ignore)
            c[static_cast<size_t>(i)] &= ~(1u << j);
        else
            c[static_cast<size_t>(i)] |= 1u << j;
    };
    set(a, b);
    set(b, a);
    Layers().epoch++;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return !physics_detail::LayersCollide(a, b);
}

// Names not found are skipped without a word, and no match at all gives 0, a mask that accepts
// nothing. After a reset, "Default" and "Water" give 1 | 16 = 17.
int Physics::GetMask(const std::vector<std::string>& layerNames) {
    int mask = 0;
    for (const std::string& n : layerNames)
        if (int l = NameToLayer(n); l >= 0) mask |= 1 << l;
    return mask;
}

void Physics::ResetLayers() {
    Layers().Reset();
}

glm::vec3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Find();
    return w ? w->impl().gravity : glm::vec3(0.f, -9.81f, 0.f);
}

void Physics::SetGravity(const glm::vec3& g) {
    PhysicsWorld::Impl& m = PhysicsWorld::Get()->impl();
    m.gravity = g;
    m.world->setGravity(physics_detail::ToBt(g));
    // The world's own setGravity skips sleeping bodies; set each one.
    for (physics_detail::BodyRec* b : m.bodies)
        if (b->kind == physics_detail::Kind::Dynamic) {
            m.ApplyBodySettings(b);
            // Forced awake, as a sleeping body is not moved by the step and would hang where it is
            // under the new gravity.
            b->obj->activate(true);
        }
}

bool Physics::queriesHitTriggers() {
    return Layers().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool on) {
    Layers().queriesHitTriggers = on;
}

void Physics::SyncTransforms() {
    PhysicsWorld::Get()->Sync();
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {
using physics_detail::BodyRec;
using physics_detail::Kind;

// Objects without a record are refused here, and ColliderAt relies on that: it reads the record
// unchecked. Mask 17 takes layer 4 (17 >> 4 is 1) and refuses layer 2 (17 >> 2 is 4, low bit 0).
bool Accepts(const btCollisionObject* o, int mask, bool hitTriggers) {
    auto* r = static_cast<const BodyRec*>(o->getUserPointer());
    if (!r) return false;
    if (!((mask >> r->layer) & 1)) return false;
    return hitTriggers || r->kind != Kind::Trigger;
}

// A child index means a part only while the object's shape is the compound itself, with parts in
// the order of its children. Otherwise, or with an index out of range, the first part answers for
// the body.
Collider* ColliderAt(const btCollisionObject* o, int childIndex) {
    auto* r = static_cast<const BodyRec*>(o->getUserPointer());
    if (r->col) return r->col->col;
    if (r->parts.empty()) return nullptr;
    if (r->compound && o->getCollisionShape() == r->compound.get() && childIndex >= 0 &&
        childIndex < static_cast<int>(r->parts.size()))
        return r->parts[static_cast<size_t>(childIndex)]->col;
    return r->parts.front()->col;
}

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    int mask;
    bool triggers;
    int child = -1;
    RayCallback(const btVector3& from, const btVector3& to, int m, bool t)
        : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound, Bullet puts the child's index in the triangle field when the child gives
        // no shape info of its own. Each closer hit overwrites it along with the base class's
        // result, so it belongs to the final hit.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    int mask;
    bool triggers;
    const btCollisionObject* self;
    std::vector<Collider*>* out;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && Accepts(o, mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points still slightly apart; only touching or penetrating ones count
        // as overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe may come as either object of the pair, so the other side and its matching
        // index are picked. One collider can be pushed once per contact point; Overlap removes the
        // repeats.
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        if (Collider* c = ColliderAt(other, selfFirst ? index1 : index0)) out->push_back(c);
        return 0;
    }
};
}  // namespace

bool PhysicsWorld::Impl::Raycast(const glm::vec3& origin, const glm::vec3& dir, RaycastHit* hit,
                                 float maxDistance, int mask, bool hitTriggers) {
    float len = glm::length(dir);
    // Written as negated comparisons so that NaN is refused too. The hit is left untouched
    // whenever the result is false.
    if (!(len > 0.f) || !(maxDistance > 0.f)) return false;
    glm::vec3 d = dir / len;
    btVector3 from = physics_detail::ToBt(origin), to = physics_detail::ToBt(origin + d * maxDistance);
    RayCallback cb(from, to, mask, hitTriggers);
    world->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    if (hit) {
        Collider* c = ColliderAt(cb.m_collisionObject, cb.child);
        hit->collider = c;
        hit->rigidbody = c ? c->attachedRigidbody() : nullptr;
        hit->transform = c ? c->transform() : nullptr;
        hit->point = physics_detail::ToGlm(cb.m_hitPointWorld);
        hit->normal = glm::normalize(physics_detail::ToGlm(cb.m_hitNormalWorld));
        // The fraction is of the whole ray, whose direction was normalised: dir (0, 0, 2) with
        // maxDistance 10 ends 10 units away, and a fraction of 0.25 is 2.5 units.
        hit->distance = cb.m_closestHitFraction * maxDistance;
    }
    return true;
}

void PhysicsWorld::Impl::Overlap(btCollisionShape& shape, const btTransform& pose, int mask, bool hitTriggers,
                                 std::vector<Collider*>& out) {
    // Lives only for this call and is not added to the world; contactTest takes it as it is.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(pose);
    OverlapCallback cb;
    cb.mask = mask;
    cb.triggers = hitTriggers;
    cb.self = &probe;
    cb.out = &out;
    world->contactTest(&probe, cb);
    // Ordering by instance id makes the result independent of the order Bullet meets the objects
    // in, and brings repeats together, which unique needs.
    std::sort(out.begin(), out.end(),
              [](Collider* a, Collider* b) { return a->instanceId() < b->instanceId(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Get();
    // Must come before the query, which reads the poses held by the Bullet world.
    w->Sync();
    return w->impl().Raycast(origin, direction, hit, maxDistance, layerMask, HitTriggers(triggers));
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& centre, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    PhysicsWorld* w = PhysicsWorld::Get();
    w->Sync();
    // A zero or negative radius becomes a tiny sphere, so the query acts much like a point test.
    btSphereShape s(std::max(radius, 1e-4f));
    btTransform pose(btQuaternion::getIdentity(), physics_detail::ToBt(centre));
    w->impl().Overlap(s, pose, layerMask, HitTriggers(triggers), out);
    return out;
}

std::vector<Collider*> Physics::OverlapBox(const glm::vec3& centre, const glm::vec3& halfExtents,
                                           const glm::quat& orientation, int layerMask,
                                           QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    PhysicsWorld* w = PhysicsWorld::Get();
    w->Sync();
    // Signs are dropped and each axis gets a minimum: (-2, 0, 1) becomes (2, 0.0001, 1).
    btBoxShape b(physics_detail::ToBt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
    btTransform pose(physics_detail::ToBt(orientation), physics_detail::ToBt(centre));
    w->impl().Overlap(b, pose, layerMask, HitTriggers(triggers), out);
    return out;
}

}  // namespace engine
