/*
 * Builds, searches, copies and switches the nodes of the scene tree. Edits to the tree or to
 * active flags move a structure epoch, which makes cached activeInHierarchy answers stale.
 * Instantiate assembles its copy in the template scene, re-points the recorded Refs, places the
 * copy at its destination and activates it last. Waking components and carrying out destruction
 * are left to the Runtime.
 */
#include "engine/core/GameObject.h"

#include <cassert>
#include <cstdlib>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

// The Transform is inserted directly instead of through Attach, so it is always the first
// component and no runtime refresh is requested. components_ owns it; transform_ is only a
// shortcut to it.
GameObject::GameObject(const std::string& n, Scene* scene) : name(n), scene_(scene) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    Runtime& rt = Runtime::Get();
    // The parent's scene comes first, then the scene being built, then the active one.
    Scene* scene = parent ? parent->gameObject()->scene()
                          : (rt.buildingScene() ? rt.buildingScene() : rt.activeScene());
    auto* go = new GameObject(name, scene);
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
        detail::StructureChanged();
    } else {
        rt.AddRoot(scene, go);
    }
    return go;
}

GameObject* GameObject::CreateTemplate(const std::string& name) {
    Runtime& rt = Runtime::Get();
    auto* go = new GameObject(name, rt.templateScene());
    rt.AddRoot(rt.templateScene(), go);
    return go;
}

// An object without a scene does not count as a template.
bool GameObject::IsTemplate() const { return scene_ && !scene_->IsLive(); }

bool GameObject::activeInHierarchy() const {
    // Kept until the structure epoch moves (every activation, deactivation and re-parenting moves
    // it): the crowd, the renderers and the UI ask this many times a frame.
    if (activeEpoch_ == detail::gStructureEpoch) {
#ifndef NDEBUG
        // Debug builds repeat the walk on a cache hit, so a change to activeSelf_ or to a parent
        // link that forgot StructureChanged trips the assert.
        bool fresh = true;
        for (const Transform* t = transform_; t; t = t->parent())
            if (!t->gameObject()->activeSelf_) fresh = false;
        assert(fresh == activeCached_);
#endif
        return activeCached_;
    }
    bool on = true;
    for (const Transform* t = transform_; t && on; t = t->parent())
        if (!t->gameObject()->activeSelf_) on = false;
    activeCached_ = on;
    activeEpoch_ = detail::gStructureEpoch;
    return on;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    // The epoch has to move before the refresh; otherwise activeInHierarchy could still answer
    // from before the switch.
    detail::StructureChanged();
    if (Runtime::Exists()) Runtime::Get().RefreshHierarchy(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    // The back pointer is set before the refresh, which may query the owner. The raw pointer is
    // kept because c is empty after the move.
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    detail::StructureChanged();
    if (Runtime::Exists()) Runtime::Get().RefreshComponent(raw);
}

// Returns the first match in depth-first order, going through the loaded scenes and then the kept
// scene. Inactive objects hide their whole subtree from the search.
GameObject* GameObject::Find(const std::string& n) {
    GameObject* found = nullptr;
    auto scan = [&](Scene* s) {
        if (!s || found) return;
        for (GameObject* root : s->roots()) {
            root->Visit(false, [&](const GameObject* go) {
                if (go->name == n) found = const_cast<GameObject*>(go);
                return found == nullptr;
            });
            if (found) return;
        }
    };
    Runtime& rt = Runtime::Get();
    for (auto& s : rt.scenes()) scan(s.get());
    scan(rt.keptScene());
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& t) {
    std::vector<GameObject*> out;
    auto scan = [&](Scene* s) {
        for (GameObject* root : s->roots())
            root->Visit(false, [&](const GameObject* go) {
                if (go->tag == t) out.push_back(const_cast<GameObject*>(go));
                return true;
            });
    };
    Runtime& rt = Runtime::Get();
    for (auto& s : rt.scenes()) scan(s.get());
    scan(rt.keptScene());
    return out;
}

GameObject* GameObject::FindWithTag(const std::string& t) {
    // Gathers every match before taking the first, so an early hit does not shorten the search.
    auto v = FindGameObjectsWithTag(t);
    return v.empty() ? nullptr : v.front();
}

namespace detail {
// The variable is read once, on the first call; later changes to it have no effect. Unset, empty
// or starting with '0' means off, so "01" is off too.
bool FindCacheChecking() {
    static const bool on = [] {
        const char* v = std::getenv("RS_CHECK_FIND_CACHE");
        return v && *v && *v != '0';
    }();
    return on;
}
void FindCacheMismatch(const char* typeName) {
    Log::Error("core", std::string("FindObjectsOfType<") + typeName + ">: the cached answer differs from a scan");
    std::abort();
}

std::vector<int> PathFromRoot(const Transform* root, const Transform* node) {
    std::vector<int> path;
    // Walks upwards and inserts at the front, so the indices read from root to node. A node that
    // is child 2 of the root's child 0 gives {0, 2}; the root itself gives an empty path.
    for (const Transform* t = node; t && t != root; t = t->parent()) path.insert(path.begin(), t->GetSiblingIndex());
    return path;
}
// Reverses PathFromRoot: {0, 2} goes to child 0 and then to its child 2, and an empty path returns
// the root.
Transform* FollowPath(Transform* root, const std::vector<int>& path) {
    Transform* t = root;
    for (int i : path) {
        if (!t) return nullptr;
        t = t->GetChild(i);
    }
    return t;
}
}  // namespace detail

struct InstantiateAccess {
    static GameObject* CloneTree(GameObject* src, Scene* scene, Transform* parent,
                                 detail::CopyMap& map);
    static GameObject* Run(GameObject* source, Transform* parent, bool worldPositionStays, const glm::vec3* pos,
                           const glm::quat* rot);
};

// Copies the hierarchy under `src` (objects, transforms, components). Lifecycle is not run here.
GameObject* InstantiateAccess::CloneTree(GameObject* src, Scene* scene, Transform* parent,
                                         detail::CopyMap& map) {
    GameObject* go = new GameObject(src->name, scene);
    go->tag = src->tag;
    go->layer = src->layer;
    // The object, its transform and each component are mapped separately by source slot index,
    // because a Ref may point at any of them.
    map.Add(src->handle().index, go);
    map.Add(src->transform()->handle().index, go->transform());
    Transform* t = go->transform();
    t->SetLocalPosition(src->transform()->localPosition());
    t->SetLocalRotation(src->transform()->localRotation());
    t->SetLocalScale(src->transform()->localScale());
    if (parent) {
        // Attach without lifecycle; the caller wakes the whole copy at once.
        t->AttachNew(parent);
    }
    for (auto& c : src->components()) {
        // The new object already got its Transform from the constructor, so cloning this one would
        // add a second.
        if (c->IsTransform() || c->IsDestroyed()) continue;
        std::unique_ptr<Component> copy = c->Clone();
        if (!copy) continue;
        map.Add(c->handle().index, copy.get());
        go->Attach(std::move(copy));
    }
    for (Transform* child : src->transform()->children()) {
        if (child->gameObject()->IsDestroyed()) continue;
        GameObject* cc = CloneTree(child->gameObject(), scene, t, map);
        // Set once the child's subtree is complete. The root's own flag is not copied here; Run
        // applies it at the end.
        cc->SetActive(child->gameObject()->activeSelf());
    }
    return go;
}

GameObject* InstantiateAccess::Run(GameObject* source, Transform* parent, bool worldPositionStays,
                                   const glm::vec3* pos, const glm::quat* rot) {
    if (!source || source->IsDestroyed()) {
        Log::Error("core", "Instantiate: the source object is null or destroyed");
        return nullptr;
    }
    Runtime& rt = Runtime::Get();
    Scene* scene = parent ? parent->gameObject()->scene() : (rt.buildingScene() ? rt.buildingScene() : rt.activeScene());

    // The copy is assembled inactive and detached so that nothing wakes half-built; Refs copied
    // along the way are recorded and re-pointed once the whole tree exists.
    detail::CloneContext ctx;
    // Saved and restored so that an Instantiate running inside another one hands the outer context
    // back. The context lives on this stack frame and must not stay active after the cloning.
    detail::CloneContext* prev = detail::ActiveCloneContext();
    detail::ActiveCloneContext() = &ctx;
    Scene* holding = rt.templateScene();  // build in the inert store, move into place after
    GameObject* copy = CloneTree(source, holding, nullptr, ctx.copies);
    detail::ActiveCloneContext() = prev;
    ctx.copies.Seal();
    for (auto& f : ctx.fixups) {
        Object* copyOf = ctx.copies.Find(f.old.index);
        // A Ref to something outside the copied hierarchy has no counterpart and keeps its
        // original target.
        if (!copyOf) continue;
        // The source slot must still hold the object the Ref pointed at (not a reused slot).
        if (Object::Resolve(f.old) == nullptr) continue;
        *f.slot = copyOf->handle();
    }
    // Runs after the Refs are re-pointed and while ctx still exists, since Event's callbacks hold
    // a pointer to it.
    for (auto& after : ctx.afterFixups) after();
    copy->name = source->name + "(Clone)";
    bool wantActive = source->activeSelf();
    // Written directly so that no refresh runs yet. SetActive returns early when the flag is
    // unchanged, so an active source's copy must be inactive here for the final call to wake it.
    copy->activeSelf_ = false;
    detail::StructureChanged();

    // Move into the destination scene (the copy was made no scene's root).
    copy->Visit(true, [scene](const GameObject* g) {
        const_cast<GameObject*>(g)->scene_ = scene;
        return true;
    });
    Transform* t = copy->transform();
    if (parent) {
        t->parent_ = parent;
        parent->children_.push_back(t);
        detail::StructureChanged();
        if (worldPositionStays) {
            // Keep the source's world pose.
            glm::vec3 p = source->transform()->position();
            glm::quat r = source->transform()->rotation();
            t->SetPosition(p);
            t->SetRotation(r);
        }
        t->Invalidate();
    } else {
        rt.AddRoot(scene, copy);
        // The cloned local pose was relative to the source's parent, which the copy lacks, so
        // world values replace it. A source at local x 1 under an unrotated, unscaled parent at x
        // 10 gives a copy at x 11. A root source needs no change.
        if (source->transform()->parent()) {
            t->SetLocalPosition(source->transform()->position());
            t->SetLocalRotation(source->transform()->rotation());
            t->SetLocalScale(source->transform()->lossyScale());
        }
    }
    // An explicit pose overrides the inherited one and is applied before activation, so Awake
    // already sees the final placement.
    if (pos) t->SetPosition(*pos);
    if (rot) t->SetRotation(*rot);
    copy->SetActive(wantActive);  // wakes the copy (Awake, OnEnable) when it ends up active
    return copy;
}

GameObject* Instantiate(GameObject* source, Transform* parent, bool worldPositionStays) {
    return InstantiateAccess::Run(source, parent, worldPositionStays, nullptr, nullptr);
}

GameObject* Instantiate(GameObject* source, const glm::vec3& position, const glm::quat& rotation, Transform* parent) {
    return InstantiateAccess::Run(source, parent, false, &position, &rotation);
}

void Destroy(Object* obj, float delay) {
    // A repeated Destroy on an object already marked destroyed does nothing.
    if (!obj || obj->IsDestroyed()) return;
    Runtime::Get().QueueDestroy(obj, delay);
}

void DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // Passing a child keeps the entire hierarchy it belongs to, because the move starts at its
    // root.
    Runtime::Get().MoveToKept(go->transform()->root()->gameObject());
}

}  // namespace engine
