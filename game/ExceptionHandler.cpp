/*
 * Catches logged exceptions and paints the latest one across the top of the screen while it fades.
 * The log listener set up in Awake stores the text and rewinds dt, Update moves dt towards time
 * and derives the strength t from it, and DrawLabel, called by the developer overlay, draws
 * nothing once t is down to zero. OnDestroy undoes both registrations.
 */
#include "game/ExceptionHandler.h"

#include <imgui.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/devgui/DevGui.h"

void ExceptionHandler::Awake() {
    dt = time;  // nothing visible until the first exception
    t = curve ? curve(1.f) : 0.f;
    engine::Ref<ExceptionHandler> self = this;
    listener_ = engine::Log::AddListener([self](const engine::LogMessage& m) {
        ExceptionHandler* h = self.get();
        if (!h || m.level != engine::LogLevel::Exception) return;
        // The runtime logs "<callback>: <what>" under the component's type: the message first,
        // then where it came from in place of a stack trace.
        const size_t colon = m.text.find(": ");
        // "Update: bad index" under the tag Enemy gives the message "bad index" and the place
        // "Enemy.Update"; without a colon and space the whole text is the message and the tag
        // alone is the place.
        const std::string what = colon == std::string::npos ? m.text : m.text.substr(colon + 2);
        const std::string where = colon == std::string::npos ? m.tag : m.tag + "." + m.text.substr(0, colon);
        h->error = "Exception: " + what + "\n" + "  at " + where;
        h->dt = 0.f;
        h->t = h->curve ? h->curve(0.f) : 1.f;  // full strength in this very frame's overlay
    });
    window_ = engine::DevGui::Get().AddWindow(this, [self] {
        if (ExceptionHandler* h = self.get()) h->DrawLabel();
    });
}

void ExceptionHandler::Update() {
    // Unscaled time lets the fade go on while the game's time scale is zero, and the clamp keeps
    // curve's argument within 0 to 1. With the default curve, 1.5 s of 3 gives a strength of 0.5.
    dt = std::clamp(dt + engine::Time::unscaledDeltaTime(), 0.f, time);
    t = curve && time > 0.f ? curve(dt / time) : 0.f;
}

void ExceptionHandler::DrawLabel() {
    if (error.empty() || t <= 0.f || !isActiveAndEnabled()) return;
    const ImGuiIO& io = ImGui::GetIO();
    const float scale = io.FontGlobalScale > 0.f ? io.FontGlobalScale : 1.f;
    ImGui::SetNextWindowPos(ImVec2(0.f, 0.f));
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, 0.f));
    const glm::vec4 bg = BackgroundColor(), fg = TextColor();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(bg.r, bg.g, bg.b, bg.a));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(fg.r, fg.g, fg.b, fg.a));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::Begin("ExceptionHandler", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::SetWindowFontScale(static_cast<float>(fontSize) / 30.f);  // the atlas is baked at 30
    ImGui::PushTextWrapPos(io.DisplaySize.x - 8.f * scale);
    ImGui::TextUnformatted(error.c_str());
    ImGui::PopTextWrapPos();
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
}

void ExceptionHandler::OnDestroy() {
    if (listener_) engine::Log::RemoveListener(listener_);
    listener_ = 0;
    if (auto* gui = engine::DevGui::Current()) gui->RemoveWindow(window_);
}
