/*
 * Keeps a process-wide table of scene builders by name, and forwards loading, unloading and scene
 * queries to the current Runtime, which owns the scenes.
 */
#include "engine/core/Scene.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {
// Built on first call, so a Register run during static initialization finds a constructed map.
std::map<std::string, SceneManager::Builder>& Builders() {
    static std::map<std::string, SceneManager::Builder> b;
    return b;
}
}  // namespace

// Registering a name again replaces its builder.
void SceneManager::Register(const std::string& name, Builder builder) { Builders()[name] = std::move(builder); }
bool SceneManager::IsRegistered(const std::string& name) { return Builders().count(name) != 0; }

// Map nodes don't move, so the pointer survives later registrations of other names; null means
// unregistered.
const SceneManager::Builder* FindSceneBuilder(const std::string& name) {
    auto it = Builders().find(name);
    return it == Builders().end() ? nullptr : &it->second;
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    Runtime::Get().RequestSceneLoad(name, mode);
}
void SceneManager::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    Runtime::Get().LoadSceneNow(name, mode);
}
void SceneManager::UnloadScene(const std::string& name) { Runtime::Get().UnloadScene(name); }
Scene* SceneManager::GetActiveScene() { return Runtime::Get().activeScene(); }
// With duplicate names the first in scenes() order wins.
Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& s : Runtime::Get().scenes())
        if (s->name() == name) return s.get();
    return nullptr;
}
// The vector is a copy, but its pointers are non-owning and dangle once their scene is destroyed.
std::vector<Scene*> SceneManager::LoadedScenes() {
    std::vector<Scene*> out;
    for (auto& s : Runtime::Get().scenes()) out.push_back(s.get());
    return out;
}

}  // namespace engine
