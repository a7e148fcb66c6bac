/*
 * Keeps one private ImGui context and, once per frame, turns its draw output into triangle meshes
 * in the frame's UI draw list. The constructor builds the context and copies the font atlas;
 * Render runs the owners' callbacks between ImGui's NewFrame and Render, and Emit converts what
 * they drew. Meshes refer to the atlas by address, so they are cleared before this object dies.
 */
#include "engine/devgui/DevGui.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Font.h"

namespace engine {

DevGui::DevGui() {
    // Building our context must not leave it current for someone who was already using another
    // one, so the earlier context is restored at the end.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the player's game
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // DejaVu like the game's own text; ImGui's built-in bitmap font when the file is missing.
    if (std::filesystem::exists(Font::kPlainPath))
        io.Fonts->AddFontFromFileTTF(Font::kPlainPath, baseFontSize);
    else
        io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    fontAtlas_.width = w;
    fontAtlas_.height = h;
    fontAtlas_.channels = 1;
    // The pixel buffer belongs to ImGui's atlas; the copy gives the renderer one byte per pixel
    // that this object owns.
    fontAtlas_.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h);
    // ImGui hands this address back as the texture id of its draw commands, and Emit casts it to
    // UITexture, so fontAtlas_ must keep its address.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(&fontAtlas_));
    ImGui::StyleColorsDark();
    ImGui::SetCurrentContext(previous ? previous : ctx_);
}

DevGui::~DevGui() {
    // The emitted meshes point at fontAtlas_, which goes away with this object.
    if (emitted_) FrameUIDrawList().meshes.clear();
    if (ctx_) ImGui::DestroyContext(ctx_);
}

DevGui& DevGui::Get() {
    if (DevGui* d = Current()) return *d;
    return *Runtime::Get().AddSystem<DevGui>();
}

DevGui* DevGui::Current() { return Runtime::Exists() ? Runtime::Get().GetSystem<DevGui>() : nullptr; }

int DevGui::AddWindow(Object* owner, std::function<void()> draw) {
    // Ids only count up, so removing an id a second time cannot hit a newer window.
    int id = nextId_++;
    windows_.push_back({id, owner ? owner->handle() : Handle{}, std::move(draw)});
    return id;
}

void DevGui::RemoveWindow(int id) {
    std::erase_if(windows_, [id](const Window& w) { return w.id == id; });
}

void DevGui::Render() {
    std::erase_if(windows_, [](const Window& w) { return !Object::Resolve(w.owner); });
    // Done before the early return below, so that the overlay also disappears on the frame after
    // its last window is removed.
    if (emitted_) {
        FrameUIDrawList().meshes.clear();
        emitted_ = false;
    }
    if (windows_.empty()) return;
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    // ImGui requires a time step above zero, which a first frame may not have.
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
    // The canvas' scale rule at its usual match: half a 1080 x 1920 reference at 540 x 960.
    io.FontGlobalScale = std::clamp(std::min(Screen::width() / 1080.f, Screen::height() / 1920.f), 0.35f, 2.f);
    ImGui::NewFrame();
    // Copy: a callback may add or remove windows.
    std::vector<Window> copy = windows_;
    // The owner is looked up again because an earlier callback may have destroyed it. A window
    // removed by an earlier callback still draws this once, from the copy.
    for (const Window& w : copy)
        if (Object::Resolve(w.owner)) w.draw();
    ImGui::Render();
    Emit();
}

void DevGui::Emit() {
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) return;
    auto& meshes = FrameUIDrawList().meshes;
    const float screenH = static_cast<float>(Screen::height());
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            UITriangles m;
            m.texture = reinterpret_cast<const UITexture*>(cmd.GetTexID());
            // ImGui: pixels from the top-left, y down. Ours: from the bottom-left, y up, and
            // uv v = 0 at an image's bottom row.
            m.clip = {cmd.ClipRect.x, screenH - cmd.ClipRect.w, cmd.ClipRect.z, screenH - cmd.ClipRect.y};
            m.vertices.reserve(cmd.ElemCount);
            for (unsigned int i = 0; i < cmd.ElemCount; ++i) {
                // Indices count from the command's VtxOffset, and the vertices are written out
                // unshared, three per triangle. On a 960-pixel-high screen a vertex at y = 100
                // lands at 860.
                const ImDrawVert& v = list->VtxBuffer[static_cast<int>(list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)] + cmd.VtxOffset)];
                const ImVec4 c = ImGui::ColorConvertU32ToFloat4(v.col);
                m.vertices.push_back({{v.pos.x, screenH - v.pos.y}, {v.uv.x, 1.f - v.uv.y}, {c.x, c.y, c.z, c.w}});
            }
            meshes.push_back(std::move(m));
        }
    }
    emitted_ = true;
}

}  // namespace engine
