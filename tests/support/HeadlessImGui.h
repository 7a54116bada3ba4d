#pragma once

#include <cstring>
#include <functional>

#include <imgui.h>
#include <imgui_internal.h>

namespace lumeditor::test {

// An ImGui context without a window or renderer: fixed display size and time step, the default
// font built into the atlas, driven frame by frame. Input in this ImGui version is state, so a
// click is a press in one frame and a release in the next.
class HeadlessImGui {
public:
    HeadlessImGui() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        frame([] {});
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context); }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        body();
        ImGui::Render();
    }

    // Moves the pointer there, presses in one frame and releases in the next.
    void click(ImVec2 position, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        frame(body);
        io.MouseDown[0] = true;
        frame(body);
        io.MouseDown[0] = false;
        frame(body);
    }

    static ImGuiWindow* findWindow(const char* name) { return ImGui::FindWindowByName(name); }

    // Whether ImGui holds the modal popup of that name open (modals are windows of their title).
    static bool modalOpen(const char* name) {
        for (const ImGuiPopupData& popup : GImGui->OpenPopupStack) {
            if (popup.Window != nullptr && std::strcmp(popup.Window->Name, name) == 0) {
                return true;
            }
        }
        return false;
    }

private:
    ImGuiContext* context = nullptr;
};

}
