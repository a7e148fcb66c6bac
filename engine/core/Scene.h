#pragma once
// Scenes and the scene manager. A scene is built by code registered under its name; loading is
// single (everything not kept with DontDestroyOnLoad is destroyed) or additive, and takes effect
// at the end of the frame it was asked in. Objects created while a scene is being built wake
// together once it is complete, so the builder can wire references between them first.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name, bool live = true) : name_(std::move(name)), live_(live) {}
    const std::string& name() const { return name_; }
    // Root objects in order (including inactive ones; destroyed ones are gone at frame end).
    const std::vector<GameObject*>& roots() const { return roots_; }
    // False for the template store: nothing in it ever runs.
    bool IsLive() const { return live_; }
    bool isLoaded() const { return loaded_; }
    int buildIndex = -1;

private:
    friend class Runtime;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    bool live_;
    bool loaded_ = true;
    std::vector<GameObject*> roots_;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    // Registration outlives runtimes (content registers once per process).
    static void Register(const std::string& name, Builder builder);
    static bool IsRegistered(const std::string& name);

    // Takes effect at the end of the current frame. Unknown names log an error and do nothing.
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads at once (start-up and tests); must not be called from inside a component callback.
    static void LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static void UnloadScene(const std::string& name);
    static Scene* GetActiveScene();
    static Scene* GetSceneByName(const std::string& name);
    static std::vector<Scene*> LoadedScenes();
};

}  // namespace engine
