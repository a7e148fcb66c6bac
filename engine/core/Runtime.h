#pragma once
// Runtime: owns every object and runs the frame.
//
// One frame (Runtime::Frame):
//   1. input        the pointer events queued for this frame are applied
//   2. fixed steps  for each 0.02 s of game time due: FixedUpdate, then each System::FixedStep
//                   (the physics step and its contact callbacks)
//   3. Update       pending Starts first, then Update in enabling order
//   4. routines and named delayed calls that are due
//   5. System::AfterUpdate (tweens)
//   6. LateUpdate
//   7. System::Render
//   8. end of frame destroys, then scene loads
// Only one Runtime exists at a time; tests make one per case.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/tasks/Routine.h"

namespace engine {

class Component;
class GameObject;
class Object;
class Transform;

// Engine subsystems that hook into the frame (physics, tweens, renderer). Order: lower first.
class System {
public:
    virtual ~System() = default;
    virtual int Order() const { return 0; }
    virtual void FixedStep(float dt) {}
    virtual void AfterUpdate(float scaledDt, float unscaledDt) {}
    virtual void Render() {}
    virtual void EndOfFrame() {}
    // A single scene load is about to destroy every object outside the kept scene.
    virtual void SceneUnloading() {}
    // After a single scene load has destroyed the old objects, before the new scene is built.
    virtual void SceneUnloaded() {}
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Get();
    static bool Exists();

    // Runs one frame of `dt` real seconds (headless drivers pass 1/60).
    void Frame(float dt);
    // Calls OnApplicationQuit on every live component, once.
    void Quit();
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // Systems are owned by the runtime; the first of a type wins.
    template <class T, class... A>
    T* AddSystem(A&&... args) {
        return static_cast<T*>(AddSystemImpl(std::make_unique<T>(std::forward<A>(args)...)));
    }
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Scenes.
    Scene* activeScene() const { return activeScene_; }
    Scene* templateScene() const { return templates_.get(); }
    Scene* keptScene() const { return kept_.get(); }
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    Scene* buildingScene() const { return building_; }

    // Routines and invokes (used through Component).
    RoutineId StartRoutine(Component* owner, Routine r);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component* owner);
    void AddInvoke(Component* owner, const std::string& name, float delay, float repeat, std::function<void()> fn);
    void CancelInvoke(const Component* owner, const std::string* name);
    bool IsInvoking(const Component* owner, const std::string& name) const;
    size_t RoutineCount() const;

    // Time spent in the last frame's phases, milliseconds (for the report).
    struct FrameStats {
        double fixedMs = 0, updateMs = 0, renderMs = 0, totalMs = 0;
        double startMs = 0;    // the Starts pending at the frame's beginning
        double destroyMs = 0;  // end of frame and the destroys
        double loadMs = 0;     // scene loads asked during the frame
    };
    const FrameStats& lastFrameStats() const { return stats_; }
    // Optional (off: one branch per call): the last frame's component callbacks and routine
    // resumes timed and summed by class and callback, inclusive of what they call, most first.
    // For finding what a slow frame did (bench_game's RS_BENCH_SLOW_FRAMES=2).
    struct CallCost {
        const char* type;
        std::string what;
        double ms;
        int calls;
    };
    void SetCallProfiling(bool on) { callProfiling_ = on; }
    std::vector<CallCost> lastFrameCalls() const;

    // Internal: called by GameObject, Component, Transform, SceneManager.
    void RefreshHierarchy(GameObject* go);
    void RefreshComponent(Component* c);
    void QueueDestroy(Object* obj, float delay);
    void DestroyNow(GameObject* go);
    void RequestSceneLoad(const std::string& name, LoadSceneMode mode);
    void LoadSceneNow(const std::string& name, LoadSceneMode mode);
    void UnloadScene(const std::string& name);
    void AddRoot(Scene* s, GameObject* go);
    void RemoveRoot(GameObject* go);
    void MoveToKept(GameObject* go);
    bool lifecycleSuspended() const { return building_ != nullptr; }

private:
    System* AddSystemImpl(std::unique_ptr<System> s);
    void FlushStarts();
    void RunList(int which);
    void TickRoutines();
    void TickInvokes();
    void FlushDestroys();
    void FlushSceneLoads();
    void DestroyScene(Scene* s);
    void Compact();
    void AddToLists(Component* c);
    void RemoveFromLists(Component* c);
    void DestroyHierarchy(GameObject* go);
    void DeleteObject(GameObject* go);
    void DeleteTree(GameObject* go);
    void FreePending();
    std::vector<GameObject*> toFree_;  // destroyed hierarchy roots, unlinked and freed in one pass

public:
    // Objects of a scene taken down by a single load are freed over the frames after it, this
    // many a frame from the second frame on (the level's Start is the frame after the load),
    // not in the load frame: their callbacks have all run, and nothing reaches them any more
    // (unlinked from every scene, list and handle lookup). About 0.7 us an object.
    static constexpr size_t kFreedPerFrame = 600;
    // So are the hierarchies of one end-of-frame batch of destroys from this many roots on.
    static constexpr size_t kBuriedFromRoots = 64;
    size_t unfreedCount() const { return graveyard_.size() - graveyardNext_; }

private:
    void Bury(GameObject* root);
    void FreeGraveyard(size_t count);
    std::vector<GameObject*> graveyard_;  // children before their parents
    size_t graveyardNext_ = 0;
    int graveyardFromFrame_ = 0;
    bool burying_ = false;  // a single load is taking its scenes down

    struct RoutineEntry {
        RoutineId id;
        Handle owner;
        Routine::Handle top;   // the innermost running coroutine
        Routine::Handle root;  // the outermost, owns the chain
    };
    struct InvokeEntry {
        Handle owner;
        const Component* ownerPtr;
        std::string name;
        double dueAt;
        float repeat;  // <= 0: once
        std::function<void()> fn;
        uint64_t order;
        bool cancelled = false;
    };
    struct PendingDestroy {
        Handle handle;
        Object* obj;
        double dueAt;
    };
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
    };

    std::vector<std::unique_ptr<System>> systems_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> templates_, kept_;
    Scene* activeScene_ = nullptr;
    Scene* building_ = nullptr;

    std::vector<Component*> lists_[3];  // Update, LateUpdate, FixedUpdate, by enabling order
    bool listsDirty_ = false;
    std::vector<Handle> pendingStart_;  // components waiting for Start (stale entries are skipped)

    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutine_ = 1;
    RoutineId runningRoutine_ = 0;  // the routine being resumed; stopping it is deferred
    bool stopRunning_ = false;
    bool tickingRoutines_ = false;  // entries are only tombstoned while the list is walked
    std::vector<InvokeEntry> invokes_;
    uint64_t invokeOrder_ = 0;

    std::vector<PendingDestroy> destroys_;   // delayed (dueAt in game time)
    std::vector<Handle> destroyNow_;         // marked destroyed, freed at the end of the frame
    std::vector<PendingLoad> loads_;
    double fixedAccumulator_ = 0;
    bool quitRequested_ = false;
    bool quitDone_ = false;
    FrameStats stats_;
    bool callProfiling_ = false;
    std::vector<CallCost> callCosts_, lastCallCosts_;
    void AddCallCost(const Component* c, const char* what, double ms);

    template <class Fn>
    void Guard(const Component* c, const char* what, Fn&& fn);
    bool ResumeChain(RoutineEntry& e);
    void DestroyChain(RoutineEntry& e);
    void WakeScene(Scene* s);
    void CollectHierarchy(GameObject* go, std::vector<Handle>& out);
    void MarkDestroyed(GameObject* go);
};

}  // namespace engine
