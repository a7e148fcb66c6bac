#pragma once
// A GL context without a visible window, for headless screenshots and tests: EGL on the Mesa
// surfaceless platform (or a pbuffer on the default display), else a hidden SDL window when an
// X display is available. Desktop GL 3.3 core in both cases.
#include <memory>
#include <string>

namespace engine {

class OffscreenContext {
public:
    // Null (with `why` filled) when no offscreen context can be made here. `gles`: an OpenGL
    // ES 3.0 context through EGL instead (what phones run; tests check the ES shader path).
    static std::unique_ptr<OffscreenContext> Create(std::string* why = nullptr, bool gles = false);
    virtual ~OffscreenContext() = default;
    virtual bool MakeCurrent() = 0;
    virtual const char* kind() const = 0;  // "egl-surfaceless", "egl-pbuffer", "sdl-hidden"
};

}  // namespace engine
