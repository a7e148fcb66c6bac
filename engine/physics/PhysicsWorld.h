#pragma once
// PhysicsWorld: the runtime system that owns the Bullet world and runs one physics step per
// fixed step (0.02 s, gravity (0, -9.81, 0)). It is created on first use in a Runtime (the first
// collider, body or query), so tests and the game need no set-up; a single scene load gives it a
// fresh Bullet world (kept objects are re-added in creation order).
//
// Each step:
//   1. sync     colliders re-parented onto another body move to it; changed scales and layers
//               are applied; every object whose Transform changed since the last step (moved by
//               code, or under a parent that moved) is teleported there. A dynamic body keeps its
//               velocity; a kinematic body takes the velocity of the move (so it pushes); a static
//               collider moves without velocity. Bodies parented under a moving vehicle thus ride
//               with it exactly.
//   2. step     one Bullet step of dt.
//   3. write    awake dynamic bodies write their pose back to their Transform (this does not count
//               as a move by code).
//   4. contacts every overlapping trigger pair gives Enter (first step), Stay (every step,
//               including the first) and Exit (the step the overlap ended); a solid pair gives
//               Collision Enter the step it starts touching. Pairs are keyed by the colliders'
//               instance ids and delivered in that order: Enters, Stays, Exits, Collision Enters.
//               Events describe the poses at the start of the step.
//   5. deliver  after the step, never inside Bullet: to every component on each side's object
//               (and the body's object when the collider sits on a child), enabled or not, while
//               the object is active and not destroyed. An event is skipped when either
//               collider was destroyed, disabled or deactivated before it came up (by an earlier
//               callback in the step); a side destroyed or deactivated by the other side's
//               callback of the same event hears nothing more.
//
// Disabling, deactivating or destroying a collider ends its overlaps at once: each trigger
// partner gets one OnTriggerExit, delivered at the end of the frame (before destroyed objects are
// freed) or at the next step's delivery, whichever comes first, to each side whose object is still
// active. `other` is then the collider that went away; it may read IsDestroyed(), and it is null
// if it has already been freed. Nothing is delivered twice or lost.
//
// Determinism: single-threaded solver, fixed dt, objects added in enabling order, sorted
// overlapping pairs, events ordered by instance id. The same scene and inputs give bit-identical
// poses.
#include <cstddef>
#include <memory>

#include "engine/core/Runtime.h"

namespace engine {

class Collider;
class Rigidbody;

class PhysicsWorld final : public System {
public:
    static constexpr float kFixedStep = 0.02f;  // s

    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current runtime's world, created when missing.
    static PhysicsWorld* Get();
    // The current runtime's world, or null (no runtime or no world yet).
    static PhysicsWorld* Find();

    int Order() const override { return -100; }
    void FixedStep(float dt) override;
    void EndOfFrame() override;
    void SceneUnloading() override;
    void SceneUnloaded() override;

    // Applies pending re-parenting, scales, layers and moves (done by every step and query).
    void Sync();

    int bodyCount() const;        // Bullet objects in the world
    long long stepCount() const;  // steps run so far
    double lastStepMs() const;    // wall time of the last FixedStep, all phases

    // Where step time goes, summed over the steps since profiling was switched on (ms). Off by
    // default: the clock reads cost a little in every pair.
    struct PhaseTimes {
        long long steps = 0;
        double sync = 0;         // transforms into Bullet, re-parenting, layers
        double broadphase = 0;   // bounding boxes and the pair search
        double narrowphase = 0;  // all pairs' contact tests ...
        double triggerNarrow = 0;  // ... of which trigger box vs capsule pairs (exact test)
        double solver = 0;       // contact constraints
        double otherBullet = 0;  // motion prediction, islands, integration
        double writeBack = 0;    // poses back into Transforms
        double contacts = 0;     // enter/stay/exit bookkeeping
        double callbacks = 0;    // delivering them (game code)
        double cpu = 0;          // CPU time of the whole step, every thread's (ms)
    };
    void SetProfiling(bool on);
    const PhaseTimes& phaseTimes() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
