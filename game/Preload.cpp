/*
 * Marks the first instance's root object as persistent and ensures the Sundrel pump before
 * requesting the next scene.
 */
#include "game/Preload.h"

#include "engine/core/Scene.h"
#include "sdk/Sundrel.h"

void Preload::Awake() {
    if (!instance_.get()) {
        instance_ = this;
        engine::DontDestroyOnLoad(gameObject()->transform()->root()->gameObject());
        Sundrel::EnsurePump();
    } else {
        engine::Destroy(gameObject());
    }
    engine::SceneManager::LoadScene("Main");
}
