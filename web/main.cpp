// The browser build's entry: the same GameSession as the desktop, stepped once per animation
// frame by the browser (emscripten's main loop) instead of a loop in main. The page mounts the
// saved data (IndexedDB) at /save before main runs, and keeps it synced (web/shell.html).
#include <emscripten.h>

#include <cstdio>
#include <memory>

#include "app/GameSession.h"
#include "app/Options.h"
#include "engine/save/Prefs.h"
#include "game/Data.h"
#include "game/GameController.h"

namespace {

std::unique_ptr<rushstop::GameSession> g_session;
long g_frames = 0;

void Frame() {
    if (!g_session) return;
    if (g_session->Step()) {
        ++g_frames;
        return;
    }
    g_session->Finish();  // closes the save file (the page syncs it)
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module.rsEnded) Module.rsEnded(); });
}

}  // namespace

// The page's test hook (window.rushstop in web/shell.html) reads these.
extern "C" {
EMSCRIPTEN_KEEPALIVE int rs_frames() { return static_cast<int>(g_frames); }
EMSCRIPTEN_KEEPALIVE int rs_level() { return GameController::Level; }
EMSCRIPTEN_KEEPALIVE int rs_saved_level() {
    return engine::Prefs::GetInt(KeyName(Data::Level), 0);
}
EMSCRIPTEN_KEEPALIVE int rs_departures() {
    auto* o = g_session ? g_session->levels() : nullptr;
    return o ? o->departures() : 0;
}
EMSCRIPTEN_KEEPALIVE int rs_boarded() {
    auto* o = g_session ? g_session->levels() : nullptr;
    return o ? o->passengersCarried() + o->passengersAboard() : 0;
}
EMSCRIPTEN_KEEPALIVE int rs_playing() { return GameController::IsPlaying() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int rs_open_aboard() {
    auto* o = g_session ? g_session->levels() : nullptr;
    return o ? o->openVehicle().first : -1;
}
EMSCRIPTEN_KEEPALIVE int rs_open_capacity() {
    auto* o = g_session ? g_session->levels() : nullptr;
    return o ? o->openVehicle().second : 0;
}
EMSCRIPTEN_KEEPALIVE int rs_save_status() { return static_cast<int>(engine::Prefs::GetStatus()); }
}

int main(int argc, char** argv) {
    rushstop::ParseResult parsed = rushstop::ParseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "rushstop: %s\n", parsed.error.c_str());
        return 2;
    }
    g_session = std::make_unique<rushstop::GameSession>(parsed.options, "/save");
    std::string error;
    if (!g_session->Start(error)) {
        std::fprintf(stderr, "rushstop: %s\n", error.c_str());
        EM_ASM({ if (Module.rsFailed) Module.rsFailed(UTF8ToString($0)); }, error.c_str());
        return g_session->failureCode();
    }
    emscripten_set_main_loop(Frame, 0, 0);  // 0: at the display's rate (requestAnimationFrame)
    return 0;
}
