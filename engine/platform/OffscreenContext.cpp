/*
 * Makes a GL context that needs no visible window by going through a fixed chain of attempts and
 * keeping the first one that ends up current. EGL goes first, on the surfaceless platform and then
 * on the default display; a hidden SDL window is the last resort, for desktop GL alone. Each
 * attempt is its own object whose Init may stop halfway, and its destructor releases whatever had
 * been made by then. The failure texts are joined into one string for the caller. In the browser
 * Create gives up at once.
 */
#include "engine/platform/OffscreenContext.h"

#ifdef __EMSCRIPTEN__
namespace engine {
// The page's canvas is the only GL surface a browser gives; headless runs are for the desktop.
std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string* why, bool) {
    if (why) *why = "there is no offscreen GL context in the browser";
    return nullptr;
}
}  // namespace engine
#else

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace engine {

namespace {

class EglContext final : public OffscreenContext {
public:
    // Also runs after an Init that stopped early, so handles still at their null value are
    // skipped. The context is unbound first because EGL puts off destroying one that is current,
    // and the display goes last because the other calls need it.
    ~EglContext() override {
        if (dpy_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (ctx_ != EGL_NO_CONTEXT) eglDestroyContext(dpy_, ctx_);
            if (surface_ != EGL_NO_SURFACE) eglDestroySurface(dpy_, surface_);
            eglTerminate(dpy_);
        }
    }
    bool MakeCurrent() override { return eglMakeCurrent(dpy_, surface_, surface_, ctx_) == EGL_TRUE; }
    // Judged by the surface, not by the platform: the default display also reports
    // "egl-surfaceless" when it needed no pbuffer.
    const char* kind() const override { return surface_ == EGL_NO_SURFACE ? "egl-surfaceless" : "egl-pbuffer"; }

    bool Init(bool surfaceless, bool gles, std::string* why) {
        if (surfaceless) {
            // Asked without a display because this is a client extension, and it decides how the
            // display is obtained.
            if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
                if (why) *why = "EGL_MESA_platform_surfaceless is not available";
                return false;
            }
            dpy_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        } else {
            dpy_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        }
        EGLint major = 0, minor = 0;
        if (dpy_ == EGL_NO_DISPLAY || !eglInitialize(dpy_, &major, &minor)) {
            if (why) *why = "no EGL display";
            // Cleared so the destructor does not terminate a display that was never initialised.
            dpy_ = EGL_NO_DISPLAY;
            return false;
        }
        // eglCreateContext makes a context for the API bound at that moment, so this has to come
        // before it.
        if (!eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
            if (why) *why = gles ? "EGL cannot bind OpenGL ES" : "EGL cannot bind desktop OpenGL";
            return false;
        }
        const EGLint renderable = gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT;
        const EGLint cfgAttrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                   EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
        EGLConfig cfg = nullptr;
        EGLint n = 0;
        // eglChooseConfig can succeed with zero matches, hence the test of n. The second query
        // drops the colour, depth and pbuffer wishes and keeps just the API.
        if (!eglChooseConfig(dpy_, cfgAttrs, &cfg, 1, &n) || n < 1) {
            const EGLint anyAttrs[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
            if (!eglChooseConfig(dpy_, anyAttrs, &cfg, 1, &n) || n < 1) {
                if (why) *why = "no EGL config for desktop OpenGL";
                return false;
            }
        }
        const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        const EGLint esAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        ctx_ = eglCreateContext(dpy_, cfg, EGL_NO_CONTEXT, gles ? esAttrs : ctxAttrs);
        if (ctx_ == EGL_NO_CONTEXT) {
            if (why) *why = gles ? "eglCreateContext failed for OpenGL ES 3.0" : "eglCreateContext failed for GL 3.3 core";
            return false;
        }
        // With this extension surface_ stays EGL_NO_SURFACE and MakeCurrent binds the context
        // alone; otherwise a 16x16 pbuffer gives it something to bind to.
        if (!epoxy_has_egl_extension(dpy_, "EGL_KHR_surfaceless_context")) {
            const EGLint pb[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
            surface_ = eglCreatePbufferSurface(dpy_, cfg, pb);
            if (surface_ == EGL_NO_SURFACE) {
                if (why) *why = "no surfaceless context and no pbuffer";
                return false;
            }
        }
        if (!MakeCurrent()) {
            if (why) *why = "eglMakeCurrent failed";
            return false;
        }
        return true;
    }

private:
    EGLDisplay dpy_ = EGL_NO_DISPLAY;
    EGLContext ctx_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

class SdlHiddenContext final : public OffscreenContext {
public:
    ~SdlHiddenContext() override {
        if (ctx_) SDL_GL_DeleteContext(ctx_);
        if (win_) SDL_DestroyWindow(win_);
        if (inited_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(win_, ctx_) == 0; }
    const char* kind() const override { return "sdl-hidden"; }
    bool Init(std::string* why) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (why) *why = std::string("SDL video: ") + SDL_GetError();
            return false;
        }
        inited_ = true;
        // SDL reads these attributes when the window and context are created, so they are set
        // before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        win_ = SDL_CreateWindow("offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!win_ || !(ctx_ = SDL_GL_CreateContext(win_))) {
            if (why) *why = std::string("SDL hidden window: ") + SDL_GetError();
            return false;
        }
        return MakeCurrent();
    }

private:
    SDL_Window* win_ = nullptr;
    SDL_GLContext ctx_ = nullptr;
    bool inited_ = false;
};

}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string* why, bool gles) {
    std::string reasons, r;
    for (bool surfaceless : {true, false}) {
        auto egl = std::make_unique<EglContext>();
        if (egl->Init(surfaceless, gles, &r)) return egl;
        reasons += r + "; ";
    }
    // The SDL attempt asks for a 3.3 core context, which would not be the ES one requested, so ES
    // stops here.
    if (gles) {
        if (why) *why = reasons;
        return nullptr;
    }
    if (std::getenv("DISPLAY")) {
        auto sdl = std::make_unique<SdlHiddenContext>();
        if (sdl->Init(&r)) return sdl;
        reasons += r + "; ";
    } else {
        reasons += "no DISPLAY for a hidden window";
    }
    // With every way closed this can read "EGL_MESA_platform_surfaceless is not available; no EGL
    // display; no DISPLAY for a hidden window".
    if (why) *why = reasons;
    return nullptr;
}

}  // namespace engine
#endif  // __EMSCRIPTEN__
