#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/physics/Narrowphase.h"
#include "engine/physics/PairOrder.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Solver.h"

namespace engine {
namespace physics_detail {
bool& PassApartPairsEnabled() {
    static bool on = true;
    return on;
}
bool& ListedPlacesEnabled() {
    static bool on = true;
    return on;
}
bool& QuickUnloadEnabled() {
    static bool on = true;
    return on;
}
long long& PassedApartPairs() {
    static long long n = 0;
    return n;
}
const uint32_t* LayerMatrix();  // bit j of [i]: layer i meets layer j (for the life of the process)
uint32_t FilterEpoch();

Transform* BodyRec::transform() const {
    return rb ? rb->transform() : col->col->transform();
}
GameObject* BodyRec::gameObject() const {
    return rb ? rb->gameObject() : col->col->gameObject();
}
}  // namespace physics_detail

using namespace physics_detail;

namespace {

constexpr btScalar kMaxKinematicMove = 1.f;  // m per step (50 m/s)

bool IsBody(const BodyRec* r) {
    return r->kind == Kind::Dynamic || r->kind == Kind::Kinematic;
}
BodyRec* RbSide(BodyRec* r) {
    return IsBody(r) ? r : r->attached;
}

// Which pairs Bullet may even consider. Mirrors the common engine rules: two static volumes never
// meet; a solid pair needs a dynamic body; a trigger pair needs a body (kinematic will do) on one
// side; the parts of one body never meet each other. (Asked for every pair the broadphase finds,
// thousands when a level starts: the layer matrix is read in place.)
inline bool PairAllowed(BodyRec* a, BodyRec* b, const uint32_t* layers) {
    BodyRec* ra = RbSide(a);
    BodyRec* rb = RbSide(b);
    if (ra && ra == rb) return false;
    const auto la = static_cast<unsigned>(a->layer), lb = static_cast<unsigned>(b->layer);
    if (la < 32u && lb < 32u && !((layers[la] >> lb) & 1u)) return false;  // other layers meet all
    if (a->kind == Kind::Trigger || b->kind == Kind::Trigger) return ra || rb;
    return a->kind == Kind::Dynamic || b->kind == Kind::Dynamic;
}

struct Filter final : btOverlapFilterCallback {
    const uint32_t* layers = LayerMatrix();
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a =
            static_cast<BodyRec*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* b =
            static_cast<BodyRec*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        return a && b && PairAllowed(a, b, layers);
    }
};

// Before the narrowphase: a trigger's manifold keeps refreshing a stale deep point, so the overlap
// is measured afresh every step. With both objects asleep the narrowphase is skipped, so their
// manifold is left alone (clearing it would fake an exit).
void PreTick(btDynamicsWorld* w, btScalar) {
    btDispatcher* d = w->getDispatcher();
    const int n = d->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (((o0->getCollisionFlags() | o1->getCollisionFlags()) &
             btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
            (o0->isActive() || o1->isActive()))
            m->clearManifold();
    }
}

btScalar BreakingThreshold(const btCollisionObject* o) {
    auto* r = static_cast<BodyRec*>(o->getUserPointer());
    const btCollisionShape* shape = o->getCollisionShape();
    if (!r) return shape->getContactBreakingThreshold(gContactBreakingThreshold);
    if (r->thresholdShape != shape) {
        r->thresholdShape = shape;
        r->breakingThreshold = shape->getContactBreakingThreshold(gContactBreakingThreshold);
    }
    return r->breakingThreshold;
}

}  // namespace

// The broadphase keeps a pair while its fattened tree volumes overlap and drops it only a slice
// of the pairs a step, so about a third of the pairs at a packed stop are farther apart than any
// contact. Each object's own box is grown by gContactBreakingThreshold, so when those boxes are
// apart the shapes are more than twice that apart: no point within a manifold's breaking
// threshold (the smaller of the two shapes', a passenger's 0.013 m) can be found, and a pair
// whose manifolds hold no point has nothing to refresh. Such a pair is passed over once Bullet
// has made its algorithm (which makes the manifold: the manifolds' order, which breaks ties in
// the solver's order, stays Bullet's); compound pairs, whose child algorithms come and go with
// the children's boxes, and every other pair go through Bullet's own callback.
namespace {

// The test itself, with a pair's breaking thresholds as `threshold` gives them.
template <class Threshold>
bool ApartWithNoPoints(const btBroadphasePair& pair, Threshold threshold) {
    const btBroadphaseProxy* p0 = pair.m_pProxy0;
    const btBroadphaseProxy* p1 = pair.m_pProxy1;
    if (!pair.m_algorithm || TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax))
        return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (o0->getCollisionShape()->isCompound() || o1->getCollisionShape()->isCompound() ||
        std::min(threshold(o0), threshold(o1)) > 2 * gContactBreakingThreshold)
        return false;
    thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() != 0) return false;
    return true;
}

}  // namespace

bool physics_detail::PassOverApart(btBroadphasePair& pair) {
    if (!ApartWithNoPoints(pair, BreakingThreshold)) return false;
    ++PassedApartPairs();
    return true;
}

// The same test on a worker: the thresholds as cached (or worked out without caching), nothing
// counted.
bool physics_detail::ApartAndEmpty(const btBroadphasePair& pair) {
    return ApartWithNoPoints(pair, [](const btCollisionObject* o) {
        auto* r = static_cast<const BodyRec*>(o->getUserPointer());
        const btCollisionShape* shape = o->getCollisionShape();
        if (r && r->thresholdShape == shape) return r->breakingThreshold;
        return shape->getContactBreakingThreshold(gContactBreakingThreshold);
    });
}

namespace {

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    if (PassOverApart(pair)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

PhysicMaterialCombine CombineOf(const btCollisionObject* o, bool friction) {
    auto* r = static_cast<const BodyRec*>(o->getUserPointer());
    if (!r) return PhysicMaterialCombine::Average;
    return friction ? r->frictionCombine : r->bounceCombine;
}
btScalar Combine(btScalar a, btScalar b, PhysicMaterialCombine m) {
    switch (m) {
        case PhysicMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicMaterialCombine::Multiply:
            return a * b;
        case PhysicMaterialCombine::Maximum:
            return std::max(a, b);
        default:
            return (a + b) * btScalar(0.5);
    }
}
// The more dominant rule of the two sides wins (Average < Minimum < Multiply < Maximum).
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    auto m = std::max(CombineOf(a, true), CombineOf(b, true));
    return Combine(a->getFriction(), b->getFriction(), m);
}
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    auto m = std::max(CombineOf(a, false), CombineOf(b, false));
    return Combine(a->getRestitution(), b->getRestitution(), m);
}

// Drag k per second as v *= 1 / (1 + k dt) per step, expressed in Bullet's v *= (1 - d)^dt.
btScalar DragToBullet(float k) {
    if (!(k > 0.f)) return 0;
    const double dt = PhysicsWorld::kFixedStep;
    double keep = std::pow(1.0 / (1.0 + k * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// The process's CPU time so far, all threads (ms).
double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

bool NearlyEqual(const glm::vec3& a, const glm::vec3& b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}
bool NearlyEqual(const glm::quat& a, const glm::quat& b, float eps) {
    return std::fabs(std::fabs(glm::dot(a, b)) - 1.f) <= eps;
}

Collider* ColliderOf(const BodyRec* b, int index) {
    if (!IsBody(b)) return b->col ? b->col->col : nullptr;
    if (b->parts.empty()) return nullptr;
    if (b->compound && b->obj->getCollisionShape() == b->compound.get()) {
        if (index < 0 || index >= static_cast<int>(b->parts.size())) return nullptr;
        return b->parts[static_cast<size_t>(index)]->col;
    }
    return b->parts.front()->col;
}

}  // namespace

// Bullet's world, its list of moving bodies kept as Bullet keeps it (appended on add; on removal
// the last one takes the slot) but with each body's place noted, so that taking a body out does
// not search the list (a level start takes hundreds out and puts them back). Bodies without a
// noted place are searched for as Bullet does.
class IndexedWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    const bool listed = ListedPlacesEnabled();

    void addRigidBody(btRigidBody* body, int group, int mask) override {
        if (!listed) return btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        const int before = m_nonStaticRigidBodies.size();
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        if (auto* b = static_cast<BodyRec*>(body->getUserPointer()))
            b->listedAt = m_nonStaticRigidBodies.size() != before ? before : BodyRec::kNotListed;
    }
    void removeRigidBody(btRigidBody* body) override {
        if (!listed) return btDiscreteDynamicsWorld::removeRigidBody(body);
        auto* b = static_cast<BodyRec*>(body->getUserPointer());
        const int at = b ? b->listedAt : BodyRec::kUnknown;
        const int n = m_nonStaticRigidBodies.size();
        if (at >= 0 && at < n && m_nonStaticRigidBodies[at] == body) {
            m_nonStaticRigidBodies.swap(at, n - 1);
            m_nonStaticRigidBodies.pop_back();
            if (at < n - 1)
                if (auto* moved = static_cast<BodyRec*>(m_nonStaticRigidBodies[at]->getUserPointer()))
                    moved->listedAt = at;
        } else if (at != BodyRec::kNotListed) {
            m_nonStaticRigidBodies.remove(body);
        }
        if (b) b->listedAt = BodyRec::kUnknown;
        btCollisionWorld::removeCollisionObject(body);
    }

    // Bullet's island solve with the manifolds' sort on keys worked out once (Solver.cpp); joints
    // or unsplit islands go to Bullet's own.
    const bool ownIslands = OwnIslandsEnabled();
    void solveConstraints(btContactSolverInfo& info) override {
        if (!ownIslands || !SolveIslands(*this, info)) btDiscreteDynamicsWorld::solveConstraints(info);
    }

    // Predictive contacts come only from bodies with a motion threshold for continuous collision
    // (none in this game): Bullet's pass integrates every awake body's pose ahead only to compare
    // its motion with that threshold. With no threshold anywhere, what it leaves is each body's hit
    // fraction reset (the integration step resets it again).
    void createPredictiveContacts(btScalar timeStep) override {
        const int n = m_nonStaticRigidBodies.size();
        for (int i = 0; i < n; ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != btScalar(0))
                return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        releasePredictiveContacts();
        for (int i = 0; i < n; ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    }
};

// Bullet's own world with clocks around its phases (only while profiling; the work is Bullet's).
class ProfiledWorld final : public IndexedWorld {
public:
    using IndexedWorld::IndexedWorld;
    PhysicsWorld::PhaseTimes* times = nullptr;  // set while a profiled step runs

    void updateAabbs() override { Timed(&PhysicsWorld::PhaseTimes::broadphase, [this] { btDiscreteDynamicsWorld::updateAabbs(); }); }
    void computeOverlappingPairs() override {
        Timed(&PhysicsWorld::PhaseTimes::broadphase, [this] { btDiscreteDynamicsWorld::computeOverlappingPairs(); });
    }
    void performDiscreteCollisionDetection() override {
        if (!times) return btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        const double broadBefore = times->broadphase;
        Timed(&PhysicsWorld::PhaseTimes::narrowphase, [this] { btDiscreteDynamicsWorld::performDiscreteCollisionDetection(); });
        times->narrowphase -= times->broadphase - broadBefore;  // the pair search ran inside
    }
    void solveConstraints(btContactSolverInfo& info) override {
        Timed(&PhysicsWorld::PhaseTimes::solver, [&] { IndexedWorld::solveConstraints(info); });
    }

private:
    template <class Fn>
    void Timed(double PhysicsWorld::PhaseTimes::*field, Fn&& fn) {
        if (!times) return fn();
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        times->*field += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

// ---------------------------------------------------------------------------------------------
// World

PhysicsWorld::Impl::Impl() {
    filter = std::make_unique<Filter>();
    // Process-wide Bullet hooks; they read our records through the objects' user pointers and
    // fall back to the average for objects without one.
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;
    CreateBulletWorld();
}

PhysicsWorld::Impl::~Impl() {
    for (BodyRec* b : bodies) RemoveFromWorld(b, false);
    for (ColliderRec* r : colliders) {
        if (r->col) {
            r->col->rec_.p = nullptr;
            r->col->world_.p = nullptr;
        }
    }
    for (BodyRec* b : bodies) {
        if (b->rb) {
            b->rb->rec_.p = nullptr;
            b->rb->world_.p = nullptr;
        }
        delete b;
    }
    for (ColliderRec* r : colliders) delete r;
    DestroyBulletWorld();
    config.reset();
}

void PhysicsWorld::Impl::CreateBulletWorld() {
    // The configuration (its pools of manifolds and pair algorithms, a few MB set up element by
    // element) serves every world of this layer: a scene load then makes no new pools. Every
    // manifold and algorithm is back in them once the old world and dispatcher are gone.
    if (!config) config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<StepDispatcher>(config.get(), PassApartPairsEnabled());
    triggerFastPath = std::make_unique<TriggerFastPath>(*dispatcher, *config);
    if (PassApartPairsEnabled()) dispatcher->setNearCallback(&NearCallback);
    if (OrderedPairCacheEnabled())
        pairCache = std::make_unique<OrderedPairCache>();
    else
        pairCache = std::make_unique<btHashedOverlappingPairCache>();
    if (TreeWalkEnabled())
        broadphase = std::make_unique<TreeWalkBroadphase>(pairCache.get());
    else
        broadphase = std::make_unique<btDbvtBroadphase>(pairCache.get());
    if (InlineSolverEnabled())
        solver = std::make_unique<InlineSolver>();
    else
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<ProfiledWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(ToBt(gravity));
    world->getDispatchInfo().m_deterministicOverlappingPairs = true;
    // Sleeping and static objects keep their boxes; teleports update theirs explicitly.
    world->setForceUpdateAllAabbs(false);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setInternalTickCallback(&PreTick, this, true);
    stepsAtWorldStart = steps;
    sleptByCode = false;
}

void PhysicsWorld::Impl::DestroyBulletWorld() {
    world.reset();
    solver.reset();
    broadphase.reset();
    pairCache.reset();
    dispatcher.reset();
    triggerFastPath.reset();
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Find() {
    if (!Runtime::Exists()) return nullptr;
    return Runtime::Get().GetSystem<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Get() {
    Runtime& rt = Runtime::Get();
    if (auto* w = rt.GetSystem<PhysicsWorld>()) return w;
    return rt.AddSystem<PhysicsWorld>();
}

int PhysicsWorld::bodyCount() const {
    return impl_->world->getNumCollisionObjects();
}
long long PhysicsWorld::stepCount() const {
    return impl_->steps;
}
double PhysicsWorld::lastStepMs() const {
    return impl_->lastMs;
}
void PhysicsWorld::SetProfiling(bool on) {
    impl_->profiling = on;
    if (on) impl_->phases = PhaseTimes{};
}
const PhysicsWorld::PhaseTimes& PhysicsWorld::phaseTimes() const {
    return impl_->phases;
}
void PhysicsWorld::Sync() {
    impl_->Sync();
}

void PhysicsWorld::FixedStep(float dt) {
    auto t0 = std::chrono::steady_clock::now();
    impl_->Step(dt);
    impl_->lastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Objects destroyed this frame are freed right after this; their overlaps end here, while the
// partners can still compare the pointer they are given.
void PhysicsWorld::EndOfFrame() {
    Impl& m = *impl_;
    size_t w = 0;
    for (size_t i = 0; i < m.trigBefore.size(); ++i) {
        TrigPair& p = m.trigBefore[i];
        if (p.ca->IsDestroyed() || p.cb->IsDestroyed()) {
            if (p.entered)
                m.pendingExits.push_back(Event{EventType::TriggerExit, p.ca->handle(), p.cb->handle(), p.ca,
                                               p.cb, 0, 0, glm::vec3(0.f)});
            continue;
        }
        m.trigBefore[w++] = p;
    }
    m.trigBefore.resize(w);
    if (!m.pendingExits.empty()) m.DeliverPendingExits();
}

static void FlushRebuilds(PhysicsWorld::Impl& m, bool evenWhileDiscarding = false);

// A single scene load: a fresh Bullet world, the kept objects re-added in creation order.
// The scene's bodies are about to leave one by one, and the Bullet world is rebuilt after them.
// Each removal would pass over every overlapping pair, twice (hundreds of bodies in a pile: a
// frame of tens of ms): the pairs go first in one pass, and nothing left is woken.
void PhysicsWorld::SceneUnloading() {
    Impl& m = *impl_;
    struct RemoveEvery final : btOverlapCallback {
        bool processOverlap(btBroadphasePair&) override { return true; }
    } every;
    m.world->getPairCache()->processAllOverlappingPairs(&every, m.dispatcher.get());
    m.discarding = true;
}

void PhysicsWorld::SceneUnloaded() {
    Impl& m = *impl_;
    m.PurgeDiscardedPairs();
    FlushRebuilds(m, true);  // kept bodies that lost or gained parts while the scene went
    m.discarding = false;
    for (BodyRec* b : m.bodies) m.RemoveFromWorld(b, false);
    m.DestroyBulletWorld();
    m.CreateBulletWorld();
    for (BodyRec* b : m.bodies) {
        b->obj->setInterpolationWorldTransform(b->obj->getWorldTransform());
        m.AddToWorld(b);
        if (b->kind == Kind::Dynamic && b->obj->getActivationState() == ISLAND_SLEEPING) m.sleptByCode = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Structure

void PhysicsWorld::Impl::InsertBody(BodyRec* b) {
    auto at = std::lower_bound(bodies.begin(), bodies.end(), b->id,
                               [](const BodyRec* x, uint64_t id) { return x->id < id; });
    bodies.insert(at, b);
    if (b->rebuild) {
        b->queued = false;
        MarkRebuild(b);
    }
}

void PhysicsWorld::Impl::EraseBody(BodyRec* b) {
    if (b->queued) {
        std::erase(rebuildQueue, b);
        b->queued = false;
    }
    auto at = std::lower_bound(bodies.begin(), bodies.end(), b->id,
                               [](const BodyRec* x, uint64_t id) { return x->id < id; });
    if (at != bodies.end() && *at == b) bodies.erase(at);
}

void PhysicsWorld::Impl::AddToWorld(BodyRec* b) {
    if (b->inWorld) return;
    b->obj->setUserPointer(b);
    if (btRigidBody* body = b->body())
        world->addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    else
        world->addCollisionObject(b->obj.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
    b->inWorld = true;
}

namespace {
// Wakes the sleeping bodies near an object that is about to go or change: Bullet would leave a
// pile asleep in the air when its support is removed.
struct WakeCallback final : btBroadphaseAabbCallback {
    const btCollisionObject* self = nullptr;
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o != self && !o->isStaticOrKinematicObject() && o->getActivationState() == ISLAND_SLEEPING)
            o->activate();
        return true;
    }
};
}  // namespace

void PhysicsWorld::Impl::RemoveFromWorld(BodyRec* b, bool wakeNeighbours) {
    if (!b->inWorld) return;
    if (wakeNeighbours && !discarding && MayHaveSleepers() && b->kind != Kind::Trigger &&
        b->obj->getCollisionShape()) {
        btVector3 lo, hi;
        b->obj->getCollisionShape()->getAabb(b->obj->getWorldTransform(), lo, hi);
        const btVector3 pad(0.05f, 0.05f, 0.05f);
        WakeCallback cb;
        cb.self = b->obj.get();
        broadphase->aabbTest(lo - pad, hi + pad, cb);
    }
    if (btRigidBody* body = b->body())
        world->removeRigidBody(body);
    else
        world->removeCollisionObject(b->obj.get());
    b->inWorld = false;
}

PhysicsWorld::Impl::BodyRec* PhysicsWorld::Impl::FindOwner(const Collider* c) const {
    for (Transform* t = c->transform(); t; t = t->parent()) {
        auto it = rbByObject.find(t->gameObject());
        if (it != rbByObject.end()) return it->second;
    }
    return nullptr;
}

void PhysicsWorld::Impl::BuildShape(ColliderRec* r, const glm::vec3& scale) {
    const glm::vec3 s = glm::abs(scale);
    constexpr float kMinExtent = 1e-3f;  // m; a zero-sized volume still gets a valid shape
    constexpr float kPi = 3.14159265f;
    Collider* c = r->col;
    switch (c->shapeType()) {
        case ColliderShape::Box: {
            glm::vec3 he =
                glm::max(glm::abs(static_cast<BoxCollider*>(c)->size()) * s * 0.5f, glm::vec3(kMinExtent));
            r->shape = std::make_unique<btBoxShape>(ToBt(he));
            r->volume = 8.f * he.x * he.y * he.z;
            break;
        }
        case ColliderShape::Sphere: {
            float rad = std::max(
                std::fabs(static_cast<SphereCollider*>(c)->radius()) * std::max({s.x, s.y, s.z}), kMinExtent);
            r->shape = std::make_unique<btSphereShape>(rad);
            r->volume = 4.f / 3.f * kPi * rad * rad * rad;
            break;
        }
        case ColliderShape::Capsule: {
            auto* cap = static_cast<CapsuleCollider*>(c);
            int axis = std::clamp(cap->direction(), 0, 2);
            float cross = axis == 0   ? std::max(s.y, s.z)
                          : axis == 1 ? std::max(s.x, s.z)
                                      : std::max(s.x, s.y);
            float rad = std::max(std::fabs(cap->radius()) * cross, kMinExtent);
            float cyl = std::max(std::fabs(cap->height()) * s[axis] - 2.f * rad, 0.f);
            if (axis == 0)
                r->shape = std::make_unique<btCapsuleShapeX>(rad, cyl);
            else if (axis == 1)
                r->shape = std::make_unique<btCapsuleShape>(rad, cyl);
            else
                r->shape = std::make_unique<btCapsuleShapeZ>(rad, cyl);
            r->volume = kPi * rad * rad * cyl + 4.f / 3.f * kPi * rad * rad * rad;
            break;
        }
    }
    r->shape->setUserPointer(r);
    r->builtScale = scale;
    r->stale = false;
}

void PhysicsWorld::Impl::ApplyMaterial(BodyRec* b) {
    const ColliderRec* c = b->col ? b->col : (b->parts.empty() ? nullptr : b->parts.front());
    PhysicMaterial def;
    const PhysicMaterial& m = (c && c->col && c->col->material()) ? *c->col->material() : def;
    b->obj->setFriction(m.dynamicFriction);
    b->obj->setRestitution(m.bounciness);
    b->frictionCombine = m.frictionCombine;
    b->bounceCombine = m.bounceCombine;
}

void PhysicsWorld::Impl::ApplyBodySettings(BodyRec* b) {
    btRigidBody* body = b->body();
    Rigidbody* rb = b->rb;
    b->kind = rb->isKinematic_ ? Kind::Kinematic : Kind::Dynamic;
    b->effMass = rb->mass_ > Rigidbody::kMinMass ? rb->mass_ : Rigidbody::kMinMass;
    int flags = body->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b->kind == Kind::Kinematic) {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(0, btVector3(0, 0, 0));
    } else {
        body->setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = body->getCollisionShape();
        if (shape && !(shape == b->compound.get() && b->compound->getNumChildShapes() == 0))
            shape->calculateLocalInertia(b->effMass, inertia);
        if (inertia.isZero()) inertia.setValue(b->effMass * 0.1f, b->effMass * 0.1f, b->effMass * 0.1f);
        body->setMassProps(b->effMass, inertia);
    }
    body->updateInertiaTensor();
    body->setDamping(DragToBullet(rb->drag_), DragToBullet(rb->angularDrag_));
    const int c = rb->constraints_;
    body->setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                                    (c & kFreezePositionZ) ? 0 : 1));
    body->setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                                     (c & kFreezeRotationZ) ? 0 : 1));
    // A body that cannot turn never spins (its angular velocity stays zero), so its gyroscopic
    // term is exactly zero: the solver's per-body Newton step for it (on by default) is skipped.
    if ((c & kFreezeRotation) == kFreezeRotation)
        body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    else
        body->setFlags(body->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    if (rb->useGravity_ && b->kind == Kind::Dynamic) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(ToBt(gravity));
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
}

// Re-creates the Bullet side of a body from its components (shape, mass, pose). Velocities and
// accumulated forces are kept.
void PhysicsWorld::Impl::Rebuild(BodyRec* b) {
    b->rebuild = false;
    RemoveFromWorld(b);
    if (IsBody(b)) {
        Transform* t = b->rb->transform();
        const glm::vec3 pb = t->position();
        const glm::quat qb = t->rotation();
        const glm::quat iq = glm::inverse(qb);
        std::sort(b->parts.begin(), b->parts.end(),
                  [](const ColliderRec* x, const ColliderRec* y) { return x->id < y->id; });
        glm::vec3 acc(0.f);
        float vol = 0.f;
        for (ColliderRec* p : b->parts) {
            Transform* ct = p->col->transform();
            glm::vec3 s = ct->lossyScale();
            if (p->stale || !p->shape || s != p->builtScale) BuildShape(p, s);
            p->relPos = iq * (ct->TransformPoint(p->col->center()) - pb);
            p->relRot = glm::normalize(iq * ct->rotation());
            p->version = ct->worldVersion();
            acc += p->relPos * p->volume;
            vol += p->volume;
        }
        b->com = vol > 0.f ? acc / vol : glm::vec3(0.f);
        btRigidBody* body = b->body();
        if (b->parts.size() == 1 && NearlyEqual(b->parts[0]->relRot, glm::quat(1, 0, 0, 0), 1e-7f)) {
            b->com = b->parts[0]->relPos;
            body->setCollisionShape(b->parts[0]->shape.get());
            b->compound.reset();
        } else {
            auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b->parts.size()));
            for (ColliderRec* p : b->parts)
                compound->addChildShape(btTransform(ToBt(p->relRot), ToBt(p->relPos - b->com)),
                                        p->shape.get());
            body->setCollisionShape(compound.get());
            b->compound = std::move(compound);
        }
        b->isCompound = b->compound != nullptr;
        b->first = b->parts.empty() ? nullptr : b->parts[0]->col;
        b->firstId = b->parts.empty() ? 0 : b->parts[0]->id;
        ApplyBodySettings(b);
        btTransform pose(ToBt(qb), ToBt(pb + qb * b->com));
        body->setWorldTransform(pose);
        body->setInterpolationWorldTransform(pose);
        b->version = t->worldVersion();
    } else {
        ColliderRec* r = b->col;
        Transform* ct = r->col->transform();
        glm::vec3 s = ct->lossyScale();
        if (r->stale || !r->shape || s != r->builtScale) BuildShape(r, s);
        b->obj->setCollisionShape(r->shape.get());
        int flags = b->obj->getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (b->kind == Kind::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        flags |= (b->movedByCode || b->attached) ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                 : btCollisionObject::CF_STATIC_OBJECT;
        b->obj->setCollisionFlags(flags);
        btTransform pose = TargetPose(b);
        b->obj->setWorldTransform(pose);
        b->obj->setInterpolationWorldTransform(pose);
        r->version = ct->worldVersion();
        b->version = r->version;
    }
    ApplyMaterial(b);
    b->layer = b->gameObject()->layer;
    AddToWorld(b);
    if (b->kind != Kind::Static || b->movedByCode) b->obj->activate(true);
    world->updateSingleAabb(b->obj.get());
}

void PhysicsWorld::Impl::MakeOwn(ColliderRec* r) {
    auto* b = new BodyRec();
    b->id = r->id;
    b->col = r;
    b->kind = r->col->isTrigger() ? Kind::Trigger : Kind::Static;
    if (!r->shape || r->stale) BuildShape(r, r->col->transform()->lossyScale());
    if (b->kind == Kind::Trigger) {
        b->obj = std::make_unique<btCollisionObject>();
        b->obj->setCollisionShape(r->shape.get());
    } else {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, r->shape.get());
        b->obj = std::make_unique<btRigidBody>(ci);
    }
    b->obj->setUserPointer(b);
    b->first = r->col;
    b->firstId = r->id;
    r->own = b;
    InsertBody(b);
}

void PhysicsWorld::Impl::DestroyOwn(ColliderRec* r) {
    BodyRec* b = r->own;
    if (!b) return;
    RemoveFromWorld(b);
    if (b->attached) std::erase(b->attached->triggers, b);
    EraseBody(b);
    delete b;
    r->own = nullptr;
}

void PhysicsWorld::Impl::AttachPart(ColliderRec* r, BodyRec* body) {
    body->parts.push_back(r);
    r->body = body;
    MarkRebuild(body);
}

void PhysicsWorld::Impl::DetachPart(ColliderRec* r) {
    if (!r->body) return;
    std::erase(r->body->parts, r);
    MarkRebuild(r->body);
    r->body = nullptr;
}

// Puts a collider where the hierarchy says it belongs now: a part of the nearest body, its own
// static object, or a trigger riding on the nearest body.
void PhysicsWorld::Impl::Reassign(ColliderRec* r) {
    BodyRec* owner = FindOwner(r->col);
    if (r->col->isTrigger()) {
        if (r->body) DetachPart(r);
        if (r->own && r->own->kind != Kind::Trigger) DestroyOwn(r);
        if (!r->own) {
            MakeOwn(r);
            MarkRebuild(r->own);
        }
        BodyRec* t = r->own;
        if (t->attached != owner) {
            if (t->attached) std::erase(t->attached->triggers, t);
            t->attached = owner;
            if (owner) owner->triggers.push_back(t);
            MarkRebuild(t);
        }
        return;
    }
    if (owner) {
        if (r->body == owner) return;
        DestroyOwn(r);
        DetachPart(r);
        AttachPart(r, owner);
    } else {
        DetachPart(r);
        if (r->own && r->own->kind != Kind::Static) DestroyOwn(r);
        if (!r->own) {
            MakeOwn(r);
            MarkRebuild(r->own);
        }
    }
}

void PhysicsWorld::Impl::ReassignAll() {
    for (ColliderRec* r : colliders) Reassign(r);
}

// Rebuilds every body whose structure changed, in id order. (A rebuild marks no other body.)
// While a scene goes, the rebuilds wait for SceneUnloaded: the going scene's bodies are taken
// apart collider by collider, and rebuilding each around what is left is wasted.
static void FlushRebuilds(PhysicsWorld::Impl& m, bool evenWhileDiscarding) {
    if (m.rebuildQueue.empty() || (m.discarding && QuickUnloadEnabled() && !evenWhileDiscarding)) return;
    std::vector<BodyRec*> queue;
    queue.swap(m.rebuildQueue);
    std::sort(queue.begin(), queue.end(), [](const BodyRec* x, const BodyRec* y) { return x->id < y->id; });
    for (BodyRec* b : queue) {
        b->queued = false;
        if (b->rebuild) m.Rebuild(b);
    }
    queue.clear();
    if (m.rebuildQueue.empty()) m.rebuildQueue.swap(queue);  // keep the capacity
}

void PhysicsWorld::Impl::AddCollider(Collider* c) {
    if (c->rec_.p) return;
    auto* r = new ColliderRec();
    r->col = c;
    r->id = c->instanceId();
    c->rec_.p = r;
    auto at = std::lower_bound(colliders.begin(), colliders.end(), r->id,
                               [](const ColliderRec* x, uint64_t id) { return x->id < id; });
    colliders.insert(at, r);
    Reassign(r);
    FlushRebuilds(*this);
}

// Ends the collider's overlaps: each trigger partner whose Enter was delivered is owed an Exit.
void PhysicsWorld::Impl::PurgePairs(ColliderRec* r) {
    const uint64_t id = r->id;
    size_t w = 0;
    for (size_t i = 0; i < trigBefore.size(); ++i) {
        TrigPair& p = trigBefore[i];
        if (p.a == id || p.b == id) {
            if (p.entered)
                pendingExits.push_back(Event{EventType::TriggerExit, p.ca->handle(), p.cb->handle(), p.ca,
                                             p.cb, 0, 0, glm::vec3(0.f)});
            continue;
        }
        trigBefore[w++] = p;
    }
    trigBefore.resize(w);
    std::erase_if(solidBefore, [id](const TrigPair& p) { return p.a == id || p.b == id; });
}

void PhysicsWorld::Impl::RemoveCollider(Collider* c) {
    ColliderRec* r = c->rec_.p;
    if (!r) return;
    const bool quick = discarding && QuickUnloadEnabled();
    if (quick)
        discardedIds.push_back(r->id);
    else
        PurgePairs(r);
    if (BodyRec* body = r->body) {
        DetachPart(r);
        if (quick)
            RemoveFromWorld(body);  // nothing may use the part's shape; rebuilt at SceneUnloaded if kept
        else
            Rebuild(body);  // before the part's shape is freed
    }
    DestroyOwn(r);
    auto at = std::lower_bound(colliders.begin(), colliders.end(), r->id,
                               [](const ColliderRec* x, uint64_t id) { return x->id < id; });
    if (at != colliders.end() && *at == r) colliders.erase(at);
    c->rec_.p = nullptr;
    delete r;
}

// PurgePairs for every collider that left while the scene went, in one pass: the same exits in
// the same order (by the order the colliders left, then by pair), the same pairs dropped.
void PhysicsWorld::Impl::PurgeDiscardedPairs() {
    if (discardedIds.empty()) return;
    struct Left {
        uint64_t id;
        size_t order;
    };
    std::vector<Left> left;
    left.reserve(discardedIds.size());
    for (size_t i = 0; i < discardedIds.size(); ++i) left.push_back({discardedIds[i], i});
    std::sort(left.begin(), left.end(), [](const Left& x, const Left& y) {
        return x.id < y.id || (x.id == y.id && x.order < y.order);
    });
    // The first time each id left (an id can leave, come back and leave again).
    left.erase(
        std::unique(left.begin(), left.end(), [](const Left& x, const Left& y) { return x.id == y.id; }),
        left.end());
    constexpr size_t kStays = static_cast<size_t>(-1);
    auto orderOf = [&](uint64_t id) {
        auto it = std::lower_bound(left.begin(), left.end(), id,
                                   [](const Left& x, uint64_t v) { return x.id < v; });
        return it != left.end() && it->id == id ? it->order : kStays;
    };
    struct Owed {
        size_t order;
        TrigPair pair;
    };
    std::vector<Owed> owed;
    size_t w = 0;
    for (size_t i = 0; i < trigBefore.size(); ++i) {
        const TrigPair& p = trigBefore[i];
        const size_t o = std::min(orderOf(p.a), orderOf(p.b));
        if (o == kStays) {
            trigBefore[w++] = p;
            continue;
        }
        if (p.entered) owed.push_back({o, p});
    }
    std::stable_sort(owed.begin(), owed.end(),
                     [](const Owed& x, const Owed& y) { return x.order < y.order; });
    for (const Owed& e : owed) {
        const TrigPair& p = e.pair;
        pendingExits.push_back(
            Event{EventType::TriggerExit, p.ca->handle(), p.cb->handle(), p.ca, p.cb, 0, 0, glm::vec3(0.f)});
    }
    trigBefore.resize(w);
    std::erase_if(solidBefore,
                  [&](const TrigPair& p) { return orderOf(p.a) != kStays || orderOf(p.b) != kStays; });
    discardedIds.clear();
}

void PhysicsWorld::Impl::ForgetCollider(Collider* c) {
    auto drop = [c](std::vector<Event>& list) {
        for (Event& e : list) {
            if (e.ra == c) e.ra = nullptr;
            if (e.rb == c) e.rb = nullptr;
        }
    };
    drop(pendingExits);
    drop(delivering);
    drop(exitRound);
}

void PhysicsWorld::Impl::ColliderShapeChanged(Collider* c) {
    ColliderRec* r = c->rec_.p;
    if (!r) return;
    // Nothing in the world may still use the old shape once it is rebuilt.
    if (r->body) RemoveFromWorld(r->body);
    if (r->own) RemoveFromWorld(r->own);
    r->stale = true;
    Reassign(r);  // a trigger switch moves it between a body part and its own object
    if (r->body) MarkRebuild(r->body);
    if (r->own) MarkRebuild(r->own);
    FlushRebuilds(*this);
}

void PhysicsWorld::Impl::AddRigidbody(Rigidbody* rb) {
    if (rb->rec_.p) return;
    if (rbByObject.count(rb->gameObject())) {
        Log::Error("physics",
                   "'" + rb->gameObject()->name + "' already has a Rigidbody; the second one is ignored");
        return;
    }
    auto* b = new BodyRec();
    b->id = rb->instanceId();
    b->rb = rb;
    b->kind = rb->isKinematic_ ? Kind::Kinematic : Kind::Dynamic;
    b->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, b->compound.get());
    b->obj = std::make_unique<btRigidBody>(ci);
    b->obj->setUserPointer(b);
    rb->rec_.p = b;
    rbByObject[rb->gameObject()] = b;
    InsertBody(b);
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>(false))
        if (c->rec_.p) Reassign(c->rec_.p);
    MarkRebuild(b);
    FlushRebuilds(*this);
    btRigidBody* body = b->body();
    if (b->kind == Kind::Dynamic) {
        body->setLinearVelocity(ToBt(rb->pendingVelocity_) * body->getLinearFactor());
        body->setAngularVelocity(ToBt(rb->pendingAngular_) * body->getAngularFactor());
    }
}

// A collider whose object is being destroyed leaves right after its body (its own OnDisable comes
// in the same pass, before any step): a home of its own would go into the world only to come out
// again, with its pairs found and dropped (a revived level's crowd of 400 paid ~8 M instructions
// for it in one frame). Nothing else changes: the home's pairs were the last added and go
// first, and the body's going has already woken whatever lay around it.
bool PhysicsWorld::Impl::LeavesWithItsBody(const ColliderRec* r) const {
    return QuickUnloadEnabled() && r->col->gameObject()->IsDestroyed();
}

void PhysicsWorld::Impl::RemoveRigidbody(Rigidbody* rb) {
    BodyRec* b = rb->rec_.p;
    if (!b) return;
    if (btRigidBody* body = b->body()) {
        rb->pendingVelocity_ = ToGlm(body->getLinearVelocity());
        rb->pendingAngular_ = ToGlm(body->getAngularVelocity());
    }
    rbByObject.erase(rb->gameObject());
    RemoveFromWorld(b);
    std::vector<ColliderRec*> moving = b->parts;
    for (BodyRec* t : b->triggers) moving.push_back(t->col);
    for (ColliderRec* r : moving) {
        if (r->body == b) {
            std::erase(b->parts, r);
            r->body = nullptr;
        }
        if (r->own && r->own->attached == b) r->own->attached = nullptr;
    }
    b->triggers.clear();
    EraseBody(b);
    delete b;
    rb->rec_.p = nullptr;
    std::sort(moving.begin(), moving.end(),
              [](const ColliderRec* x, const ColliderRec* y) { return x->id < y->id; });
    for (ColliderRec* r : moving) {
        if (LeavesWithItsBody(r)) continue;
        Reassign(r);
        if (r->own) MarkRebuild(r->own);
    }
    FlushRebuilds(*this);
}

void PhysicsWorld::Impl::BodySettingsChanged(BodyRec* b, bool readd) {
    btRigidBody* body = b->body();
    if (readd) {
        // Kinematic switches change Bullet's lists and gravity, decided when a body is added.
        RemoveFromWorld(b);
        ApplyBodySettings(b);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setInterpolationWorldTransform(body->getWorldTransform());
        AddToWorld(b);  // a fresh proxy: the pair rules depend on the kind
    } else {
        ApplyBodySettings(b);
    }
    body->activate(true);
}

// ---------------------------------------------------------------------------------------------
// Sync

btTransform PhysicsWorld::Impl::TargetPose(const BodyRec* b) const {
    if (IsBody(b)) {
        Transform* t = b->rb->transform();
        glm::quat q = t->rotation();
        return btTransform(ToBt(q), ToBt(t->position() + q * b->com));
    }
    const Collider* c = b->col->col;
    Transform* t = c->transform();
    return btTransform(ToBt(t->rotation()), ToBt(t->TransformPoint(c->center())));
}

void PhysicsWorld::Impl::Teleport(BodyRec* b) {
    btTransform pose = TargetPose(b);
    btCollisionObject* o = b->obj.get();
    if (pose == o->getWorldTransform()) return;
    switch (b->kind) {
        case Kind::Dynamic:
            o->setWorldTransform(pose);
            o->setInterpolationWorldTransform(pose);
            o->activate(true);
            break;
        case Kind::Kinematic:
            // The previous pose stays as the interpolation pose: Bullet derives the velocity of
            // this move, so the body pushes and carries what it touches. A jump farther than
            // kMaxKinematicMove in one step is a placement, not a motion: no velocity.
            if ((pose.getOrigin() - o->getInterpolationWorldTransform().getOrigin()).length2() >
                kMaxKinematicMove * kMaxKinematicMove)
                o->setInterpolationWorldTransform(pose);
            o->setWorldTransform(pose);
            o->activate(true);
            break;
        case Kind::Static:
            if (!b->movedByCode) {
                // Becomes kinematic (re-added so Bullet lists it) so that it wakes what it touches.
                b->movedByCode = true;
                RemoveFromWorld(b);
                o->setCollisionFlags((o->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
                AddToWorld(b);
            }
            o->setWorldTransform(pose);
            o->setInterpolationWorldTransform(pose);
            o->activate(true);
            break;
        case Kind::Trigger:
            if (!b->movedByCode && !b->attached) {
                b->movedByCode = true;
                o->setCollisionFlags((o->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
            }
            o->setWorldTransform(pose);
            o->setInterpolationWorldTransform(pose);
            o->activate(true);
            break;
    }
    world->updateSingleAabb(o);
}

void PhysicsWorld::Impl::Sync() {
    if (Transform::hierarchyVersion() != hierarchySeen) {
        hierarchySeen = Transform::hierarchyVersion();
        ReassignAll();
        FlushRebuilds(*this);
    }
    const uint32_t epoch = FilterEpoch();
    const bool refreshAll = epoch != filterEpochSeen;
    filterEpochSeen = epoch;
    for (BodyRec* b : bodies) {
        GameObject* go = b->gameObject();
        bool refresh = refreshAll;
        if (go->layer != b->layer) {
            b->layer = go->layer;
            refresh = true;
        }
        Transform* t = b->transform();
        const uint64_t tv = t->worldVersion();
        if (IsBody(b)) {
            for (ColliderRec* p : b->parts) {
                Transform* ct = p->col->transform();
                if (ct->worldVersion() == p->version) continue;
                p->version = ct->worldVersion();
                if (ct->lossyScale() != p->builtScale) {
                    MarkRebuild(b);
                } else if (ct != t) {
                    const glm::quat iq = glm::inverse(t->rotation());
                    glm::vec3 rp = iq * (ct->TransformPoint(p->col->center()) - t->position());
                    glm::quat rr = glm::normalize(iq * ct->rotation());
                    if (!NearlyEqual(rp, p->relPos, 1e-5f) || !NearlyEqual(rr, p->relRot, 1e-6f))
                        MarkRebuild(b);
                }
            }
        } else if (tv != b->version && t->lossyScale() != b->col->builtScale) {
            MarkRebuild(b);
        }
        if (b->rebuild) {
            Rebuild(b);
            continue;  // re-added: a fresh proxy, filtered anew
        }
        if (tv != b->version) {
            b->version = tv;
            Teleport(b);
        }
        if (refresh && b->inWorld) {
            // The filter runs only when a pair is created: drop this object's pairs so they are
            // filtered again, and wake it so a body that lost its support falls.
            world->refreshBroadphaseProxy(b->obj.get());
            if (b->kind == Kind::Dynamic) b->obj->activate(true);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Step

void PhysicsWorld::Impl::Step(float dt) {
    if (profiling) return ProfiledStep(dt);
    Sync();
    for (BodyRec* b : bodies)
        if (IsBody(b)) b->preVel = b->body()->getLinearVelocity();
    world->stepSimulation(dt, 0, dt);
    WriteBack();
    ScanContacts();
    steps++;
    if (!pendingExits.empty()) DeliverPendingExits();
    Deliver(delivering);
    delivering.clear();
}

// The same step with a clock around each phase.
void PhysicsWorld::Impl::ProfiledStep(float dt) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    PhaseTimes& p = phases;
    auto* pw = static_cast<ProfiledWorld*>(world.get());
    const double cpu0 = ProcessCpuMs();
    const auto t0 = Clock::now();
    Sync();
    for (BodyRec* b : bodies)
        if (IsBody(b)) b->preVel = b->body()->getLinearVelocity();
    const auto t1 = Clock::now();
    const double inner = p.broadphase + p.narrowphase + p.solver;
    pw->times = &p;
    TriggerFastPathTimer() = &p.triggerNarrow;
    world->stepSimulation(dt, 0, dt);
    TriggerFastPathTimer() = nullptr;
    pw->times = nullptr;
    const auto t2 = Clock::now();
    WriteBack();
    const auto t3 = Clock::now();
    ScanContacts();
    steps++;
    const auto t4 = Clock::now();
    if (!pendingExits.empty()) DeliverPendingExits();
    Deliver(delivering);
    delivering.clear();
    const auto t5 = Clock::now();
    p.steps++;
    p.sync += ms(t0, t1);
    p.otherBullet += ms(t1, t2) - (p.broadphase + p.narrowphase + p.solver - inner);
    p.writeBack += ms(t2, t3);
    p.contacts += ms(t3, t4);
    p.callbacks += ms(t4, t5);
    p.cpu += ProcessCpuMs() - cpu0;
}

void PhysicsWorld::Impl::WriteBack() {
    for (BodyRec* b : bodies) {
        if (b->kind != Kind::Dynamic || !b->inWorld) continue;
        btRigidBody* body = b->body();
        if (!body->isActive()) continue;
        const btTransform& w = body->getWorldTransform();
        glm::quat q = glm::normalize(ToGlm(w.getRotation()));
        glm::vec3 p = ToGlm(w.getOrigin()) - q * b->com;
        Transform* t = b->rb->transform();
        t->SetPositionAndRotation(p, q);
        b->version = t->worldVersion();
        for (ColliderRec* part : b->parts) part->version = part->col->transform()->worldVersion();
        for (BodyRec* tr : b->triggers) {
            tr->version = tr->transform()->worldVersion();
            Teleport(tr);
        }
    }
}

// Solid contacts are tracked (enter = first touch) only for pairs that someone hears: most pairs
// (the crowd against floors, walls and each other) have no OnCollisionEnter on either side. A
// listener added while its pair already touches hears an Enter on its next step.
bool PhysicsWorld::Impl::HearsCollisions(Collider* c) {
    ColliderRec* r = c->rec_.p;
    if (!r) return true;
    if (r->hearsEpoch != detail::gStructureEpoch) {
        r->hearsEpoch = detail::gStructureEpoch;
        auto hears = [](const GameObject* go) {
            for (auto& comp : go->components())
                if (comp->Hooks() & kHookCollisionEnter) return true;
            return false;
        };
        GameObject* go = c->gameObject();
        Rigidbody* rb = c->attachedRigidbody();
        r->hearsCollisions = hears(go) || (rb && rb->gameObject() != go && hears(rb->gameObject()));
    }
    return r->hearsCollisions;
}

void PhysicsWorld::Impl::ScanContacts() {
    trigNow.clear();
    cands.clear();
    points.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        auto* A = static_cast<BodyRec*>(m->getBody0()->getUserPointer());
        auto* B = static_cast<BodyRec*>(m->getBody1()->getUserPointer());
        if (!A || !B) continue;
        const bool trig = A->kind == Kind::Trigger || B->kind == Kind::Trigger;
        if (!A->isCompound && !B->isCompound) {
            // Every point names the same pair: one entry per manifold.
            Collider* ca = A->first;
            Collider* cb = B->first;
            if (!ca || !cb) continue;
            if (!trig && !HearsCollisions(ca) && !HearsCollisions(cb)) continue;
            bool touching = false, inside = false;
            for (int k = 0; k < np; ++k) {
                const btScalar d = m->getContactPoint(k).getDistance();
                touching |= d <= 0;
                inside |= d < 0;
            }
            const uint64_t ia = A->firstId, ib = B->firstId;
            const bool swap = ia > ib;
            if (trig) {
                if (inside)
                    trigNow.push_back(swap ? TrigPair{ib, ia, cb, ca, false}
                                           : TrigPair{ia, ib, ca, cb, false});
            } else {
                cands.push_back(swap ? SolidCand{ib, ia, cb, ca, B, A, m, -1, true, touching}
                                     : SolidCand{ia, ib, ca, cb, A, B, m, -1, false, touching});
            }
            continue;
        }
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (trig && pt.getDistance() >= 0) continue;
            Collider* ca = ColliderOf(A, pt.m_index0);
            Collider* cb = ColliderOf(B, pt.m_index1);
            if (!ca || !cb) continue;
            const uint64_t ia = ca->instanceId(), ib = cb->instanceId();
            const bool swap = ia > ib;
            if (trig) {
                trigNow.push_back(swap ? TrigPair{ib, ia, cb, ca, false} : TrigPair{ia, ib, ca, cb, false});
                continue;
            }
            if (!HearsCollisions(ca) && !HearsCollisions(cb)) continue;
            const bool touching = pt.getDistance() <= 0;
            cands.push_back(swap ? SolidCand{ib, ia, cb, ca, B, A, m, k, true, touching}
                                 : SolidCand{ia, ib, ca, cb, A, B, m, k, false, touching});
        }
    }

    // Triggers: enter = now − before, stay = now, exit = before − now.
    std::sort(trigNow.begin(), trigNow.end());
    trigNow.erase(std::unique(trigNow.begin(), trigNow.end(),
                              [](const TrigPair& x, const TrigPair& y) { return x.a == y.a && x.b == y.b; }),
                  trigNow.end());
    enters.clear();
    exits.clear();
    {
        size_t i = 0, j = 0;
        while (i < trigBefore.size() || j < trigNow.size()) {
            if (j == trigNow.size() || (i < trigBefore.size() && trigBefore[i] < trigNow[j])) {
                const TrigPair& p = trigBefore[i++];
                if (p.entered)
                    exits.push_back(Event{EventType::TriggerExit, p.ca->handle(), p.cb->handle(), p.ca, p.cb,
                                          0, 0, glm::vec3(0.f)});
            } else if (i == trigBefore.size() || trigNow[j] < trigBefore[i]) {
                const TrigPair& p = trigNow[j++];
                enters.push_back(Event{EventType::TriggerEnter, p.ca->handle(), p.cb->handle(), p.ca, p.cb, 0,
                                       0, glm::vec3(0.f)});
            } else {
                trigNow[j++].entered = trigBefore[i++].entered;
            }
        }
    }
    delivering.clear();
    delivering.insert(delivering.end(), enters.begin(), enters.end());
    for (const TrigPair& p : trigNow)
        delivering.push_back(
            Event{EventType::TriggerStay, p.ca->handle(), p.cb->handle(), p.ca, p.cb, 0, 0, glm::vec3(0.f)});
    delivering.insert(delivering.end(), exits.begin(), exits.end());
    trigBefore.swap(trigNow);

    // Solids: a pair starts touching at a point at distance <= 0 and stays while it has points.
    std::sort(cands.begin(), cands.end(), [](const SolidCand& x, const SolidCand& y) {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        return false;
    });
    solidNow.clear();
    for (size_t i = 0; i < cands.size();) {
        size_t j = i;
        bool touching = false;
        while (j < cands.size() && cands[j].a == cands[i].a && cands[j].b == cands[i].b) {
            touching |= cands[j].touching;
            ++j;
        }
        const SolidCand& c = cands[i];
        TrigPair key{c.a, c.b, c.ca, c.cb, true};
        const bool before = std::binary_search(solidBefore.begin(), solidBefore.end(), key);
        if (touching || before) solidNow.push_back(key);
        if (touching && !before) {
            Event e{EventType::CollisionEnter,
                    c.ca->handle(),
                    c.cb->handle(),
                    c.ca,
                    c.cb,
                    static_cast<uint32_t>(points.size()),
                    0,
                    glm::vec3(0.f)};
            for (size_t k = i; k < j; ++k) {
                const int first = cands[k].point >= 0 ? cands[k].point : 0;
                const int last = cands[k].point >= 0 ? cands[k].point + 1 : cands[k].m->getNumContacts();
                for (int q = first; q < last; ++q) {
                    const btManifoldPoint& pt = cands[k].m->getContactPoint(q);
                    PointRec pr;
                    // Manifold points are stored from body0's side; re-express them from a's side.
                    if (!cands[k].swapped) {
                        pr.onA = ToGlm(pt.getPositionWorldOnA());
                        pr.onB = ToGlm(pt.getPositionWorldOnB());
                        pr.normalOnB = ToGlm(pt.m_normalWorldOnB);
                    } else {
                        pr.onA = ToGlm(pt.getPositionWorldOnB());
                        pr.onB = ToGlm(pt.getPositionWorldOnA());
                        pr.normalOnB = -ToGlm(pt.m_normalWorldOnB);
                    }
                    pr.distance = pt.getDistance();
                    points.push_back(pr);
                }
            }
            e.pointCount = static_cast<uint32_t>(points.size()) - e.firstPoint;
            auto vel = [](const BodyRec* r) { return IsBody(r) ? ToGlm(r->preVel) : glm::vec3(0.f); };
            e.relVel = vel(c.ba) - vel(c.bb);
            delivering.push_back(e);
        }
        i = j;
    }
    solidBefore.swap(solidNow);
}

// ---------------------------------------------------------------------------------------------
// Delivery

void PhysicsWorld::Impl::SendTo(GameObject* go, EventType type, Collider* self, Collider* other,
                                const Event* e, bool selfIsA) {
    if (!go || go->IsDestroyed() || !go->activeInHierarchy()) return;
    if (type == EventType::CollisionEnter) {
        collision.collider = other;
        collision.gameObject = other ? other->gameObject() : nullptr;
        collision.rigidbody = other ? other->attachedRigidbody() : nullptr;
        collision.transform = other ? other->transform() : nullptr;
        collision.relativeVelocity = selfIsA ? e->relVel : -e->relVel;
        collision.contacts.clear();
        for (uint32_t k = 0; k < e->pointCount; ++k) {
            const PointRec& p = points[e->firstPoint + k];
            ContactPoint cp;
            cp.point = selfIsA ? p.onB : p.onA;
            cp.normal = selfIsA ? p.normalOnB : -p.normalOnB;
            cp.separation = p.distance;
            cp.thisCollider = self;
            cp.otherCollider = other;
            collision.contacts.push_back(cp);
        }
    }
    // Only components that override the callback are called (the others' are empty).
    const uint32_t hook = type == EventType::CollisionEnter ? kHookCollisionEnter : kHookTrigger;
    const size_t base = scratchComponents.size();
    for (auto& c : go->components())
        if (c->Hooks() & hook) scratchComponents.push_back(c->handle());
    const size_t end = scratchComponents.size();
    for (size_t i = base; i < end; ++i) {
        if (go->IsDestroyed() || !go->activeInHierarchy()) break;
        auto* c = static_cast<Component*>(Object::Resolve(scratchComponents[i]));
        if (!c) continue;
        try {
            switch (type) {
                case EventType::TriggerEnter:
                    c->OnTriggerEnter(other);
                    break;
                case EventType::TriggerStay:
                    c->OnTriggerStay(other);
                    break;
                case EventType::TriggerExit:
                    c->OnTriggerExit(other);
                    break;
                case EventType::CollisionEnter:
                    c->OnCollisionEnter(collision);
                    break;
            }
        } catch (const std::exception& ex) {
            Log::Exception(c->TypeName(), std::string("contact callback: ") + ex.what());
        } catch (...) {
            Log::Exception(c->TypeName(), "contact callback: unknown exception");
        }
    }
    scratchComponents.resize(base);
}

namespace {
// The collider's object, then its body's object when that is another one.
template <class Fn>
void ForSide(Collider* self, Fn&& fn) {
    GameObject* go = self->gameObject();
    fn(go);
    Rigidbody* rb = self->attachedRigidbody();
    if (rb && rb->gameObject() != go) fn(rb->gameObject());
}
}  // namespace

void PhysicsWorld::Impl::Deliver(std::vector<Event>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Event e = list[i];
        if (e.type == EventType::TriggerExit) {
            // Each side that still exists and is active hears that the other left.
            if (e.ra && !e.ra->IsDestroyed())
                ForSide(e.ra, [&](GameObject* go) { SendTo(go, e.type, e.ra, e.rb, &e, true); });
            // Re-read: a callback on the first side may have freed nothing (frees happen at frame
            // end) but may have destroyed the second side.
            Collider* b = list[i].rb;
            if (b && !b->IsDestroyed())
                ForSide(b, [&](GameObject* go) { SendTo(go, e.type, b, e.ra, &e, false); });
            continue;
        }
        // Enter, Stay, Collision: both sides must still be there when the event comes up; then
        // each side hears it unless a callback has destroyed or deactivated it by its turn.
        if (!Live(e.ra) || !Live(e.rb) || Object::Resolve(e.a) != e.ra || Object::Resolve(e.b) != e.rb)
            continue;
        if (e.type == EventType::TriggerEnter) {
            TrigPair key{e.ra->instanceId(), e.rb->instanceId(), e.ra, e.rb, false};
            auto it = std::lower_bound(trigBefore.begin(), trigBefore.end(), key);
            if (it != trigBefore.end() && it->a == key.a && it->b == key.b) it->entered = true;
        }
        ForSide(e.ra, [&](GameObject* go) { SendTo(go, e.type, e.ra, e.rb, &e, true); });
        if (!e.rb->IsDestroyed())
            ForSide(e.rb, [&](GameObject* go) { SendTo(go, e.type, e.rb, e.ra, &e, false); });
    }
}

void PhysicsWorld::Impl::DeliverPendingExits() {
    // Exit callbacks may end more overlaps; a few rounds drain any chain, the rest waits.
    for (int round = 0; round < 8 && !pendingExits.empty(); ++round) {
        exitRound.clear();
        exitRound.swap(pendingExits);
        Deliver(exitRound);
    }
    exitRound.clear();
}

}  // namespace engine
