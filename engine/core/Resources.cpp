/*
 * Maps paths to template factories and to the templates built from them, plus a separate map of
 * data assets. Load returns the cached template or runs the factory and caches its result; the
 * cache is a weak Ref, so a factory template that has been destroyed is built again on the next
 * Load.
 */
#include "engine/core/Resources.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {
struct Entry {
    Resources::Factory factory;
    Ref<GameObject> built;  // the template built in the current runtime
};
std::map<std::string, Entry>& Table() {
    static std::map<std::string, Entry> t;
    return t;
}
}  // namespace

std::map<std::string, std::any>& Resources::Assets() {
    static std::map<std::string, std::any> a;
    return a;
}

void Resources::RegisterTemplate(const std::string& path, Factory factory) {
    Entry& e = Table()[path];
    e.factory = std::move(factory);
    e.built.reset();
}

void Resources::AddTemplate(const std::string& path, GameObject* root) {
    Entry& e = Table()[path];
    // Without a factory this path cannot be rebuilt: Load returns null once the root is destroyed.
    e.factory = nullptr;
    e.built = root;
}

GameObject* Resources::Load(const std::string& path) {
    auto it = Table().find(path);
    if (it == Table().end()) return nullptr;
    Entry& e = it->second;
    if (GameObject* g = e.built) return g;
    if (!e.factory) return nullptr;
    // The factory may register or load other paths; std::map keeps e valid while entries are
    // added.
    GameObject* g = e.factory();
    if (!g) {
        Log::Error("resources", "template factory for '" + path + "' returned nothing");
        return nullptr;
    }
    if (!g->IsTemplate()) Log::Warning("resources", "'" + path + "' was built as a live object, not a template");
    e.built = g;
    return g;
}

bool Resources::IsRegistered(const std::string& path) {
    auto it = Table().find(path);
    return it != Table().end() && (it->second.factory || it->second.built);
}

std::vector<std::string> Resources::PathsUnder(const std::string& folder) {
    std::vector<std::string> out;
    // The slash stops "Bus" from matching "BusStops/Bench"; an empty folder matches every path.
    std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (auto& [path, e] : Table())
        if (path.compare(0, prefix.size(), prefix) == 0) out.push_back(path);
    return out;
}

std::vector<GameObject*> Resources::LoadAll(const std::string& folder) {
    std::vector<GameObject*> out;
    for (auto& p : PathsUnder(folder))
        if (GameObject* g = Load(p)) out.push_back(g);
    return out;
}

}  // namespace engine
