#pragma once
// The resource store: templates and data assets registered under paths such as
// "BusStops/Bench" or "Buildings0/sGround". Template factories are registered once per process
// (by the content) and built on first load; the built template lives until the runtime ends.
#include <any>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Resources {
public:
    using Factory = std::function<GameObject*()>;  // returns a GameObject::CreateTemplate root

    static void RegisterTemplate(const std::string& path, Factory factory);
    // A template root that is already built (tests, run-time generated templates).
    static void AddTemplate(const std::string& path, GameObject* templateRoot);
    // The template at `path`, or null when nothing is registered there.
    static GameObject* Load(const std::string& path);
    // Whether a template is registered (or added) at `path`, without building it.
    static bool IsRegistered(const std::string& path);
    // Every template directly or indirectly under `folder` ("BusStops" finds "BusStops/Bench"),
    // in path order.
    static std::vector<GameObject*> LoadAll(const std::string& folder);
    static std::vector<std::string> PathsUnder(const std::string& folder);

    template <class T>
    static void RegisterAsset(const std::string& path, std::shared_ptr<T> asset) {
        Assets()[path] = std::any(std::move(asset));
    }
    template <class T>
    static std::shared_ptr<T> LoadAsset(const std::string& path) {
        auto it = Assets().find(path);
        if (it == Assets().end()) return nullptr;
        if (auto* p = std::any_cast<std::shared_ptr<T>>(&it->second)) return *p;
        return nullptr;
    }

    // Every asset of type T under `folder` ("ThemeData" finds "ThemeData/Ocean"), in path order.
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAllAssets(const std::string& folder) {
        std::vector<std::shared_ptr<T>> out;
        const std::string prefix = folder + "/";
        for (auto it = Assets().lower_bound(prefix); it != Assets().end() && it->first.rfind(prefix, 0) == 0; ++it)
            if (auto* p = std::any_cast<std::shared_ptr<T>>(&it->second)) out.push_back(*p);
        return out;
    }

private:
    static std::map<std::string, std::any>& Assets();
};

}  // namespace engine
