#pragma once

// GLEW before anything that includes the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include "editor/platform/Glfw.h"

#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/performance/PerformanceStats.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "editor/ui/scene/SceneState.h"
#include "editor/ui/scene/SceneWindow.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/editor/ui/scene/SceneWindowTestSupport.h"

namespace lumeditor::ui::test {

// The scene window as the interface root holds it, with the root's scene state, selection and
// camera controller, driven by synthetic input in a headless ImGui context over an open project
// and the real controllers. The graphics device is the real one: it only has to name textures.
class SceneWindowFixture : public SceneProjectFixture {
public:
    SceneWindowFixture() { window.open(); }

    void openAsset(const emberlume::EffectAsset& effectAsset) {
        open(effectAsset);
        window.effectAsset(&asset());
        cameraController.effectAsset(&asset());
    }

    // One frame of the root: the window at its place, then the camera controller's apply; the
    // application's dispatch follows before the next frame.
    void frame() {
        imgui.frame([this] {
            ImGui::SetNextWindowPos(windowPosition, ImGuiCond_Always);
            ImGui::SetNextWindowSize(windowSize, ImGuiCond_Always);
            window.display();
        });
        cameraController.apply();
        settle();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }

    // The window's size for a content region of the given size.
    static ImVec2 windowSizeFor(ImVec2 region) {
        const ImGuiStyle& style = ImGui::GetStyle();
        float title = ImGui::GetFontSize() + 2.0f * style.FramePadding.y;
        return ImVec2(region.x + 2.0f * style.WindowPadding.x, region.y + 2.0f * style.WindowPadding.y + title);
    }

    ImGuiWindow* imageRegion() const {
        ImGuiWindow* scene = ImGui::FindWindowByName(window.name().c_str());
        if (scene == nullptr) {
            return nullptr;
        }
        for (ImGuiWindow* child : scene->DC.ChildWindows) {
            if (child->Name != nullptr && std::string(child->Name).find("/scene_") != std::string::npos) {
                return child;
            }
        }
        return nullptr;
    }

    ImVec2 imageCentre() const {
        ImVec2 p = window.imagePanel().imagePosition();
        ImVec2 s = window.imagePanel().imageSize();
        return ImVec2(p.x + s.x * 0.5f, p.y + s.y * 0.5f);
    }

    void mouse(ImVec2 position) { ImGui::GetIO().MousePos = position; }
    void button(int index, bool down) { ImGui::GetIO().MouseDown[index] = down; }
    void key(int glfwKey, bool down) { ImGui::GetIO().KeysDown[glfwKey] = down; }
    void ctrl(bool down) { ImGui::GetIO().KeyCtrl = down; }
    void shift(bool down) { ImGui::GetIO().KeyShift = down; }

    // A right-button drag from the image's centre by the offset, in frames of one step each.
    void rightDrag(ImVec2 offset) {
        ImVec2 start = imageCentre();
        mouse(start);
        frame();
        button(1, true);
        frame();
        mouse(ImVec2(start.x + offset.x, start.y + offset.y));
        frame();
        button(1, false);
        frame();
    }

    // Items the pointer finds along a line, left to right, by the id ImGui reports hovered.
    struct FoundItem {
        ImGuiID id = 0;
        float left = 0.0f;
        float right = 0.0f;
        ImVec2 centre(float y) const { return ImVec2((left + right) * 0.5f, y); }
    };
    std::vector<FoundItem> scanRow(float y, float from, float to, float step = 2.0f) {
        std::vector<FoundItem> items;
        for (float x = from; x <= to; x += step) {
            mouse(ImVec2(x, y));
            frame();
            ImGuiID hovered = GImGui->HoveredId;
            if (hovered == 0) {
                continue;
            }
            if (items.empty() || items.back().id != hovered) {
                items.push_back({hovered, x, x});
            } else {
                items.back().right = x;
            }
        }
        return items;
    }

    // Two clicks: a drag field turns into a text field.
    void doubleClick(ImVec2 position) {
        mouse(position);
        frame();
        for (int i = 0; i < 2; ++i) {
            button(0, true);
            frame();
            button(0, false);
            frame();
        }
    }
    // A left-button drag from the position, moved by the step in each of the frames.
    void leftDrag(ImVec2 from, ImVec2 step, int frameCount) {
        mouse(from);
        frame();
        button(0, true);
        frame();
        for (int i = 1; i <= frameCount; ++i) {
            mouse(ImVec2(from.x + step.x * static_cast<float>(i), from.y + step.y * static_cast<float>(i)));
            frame();
        }
        button(0, false);
        frame();
    }
    void type(const std::string& text) {
        for (char c : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
            frame();
        }
    }

    void click(ImVec2 position, int index = 0) {
        mouse(position);
        frame();
        button(index, true);
        frame();
        button(index, false);
        frame();
    }

    emberlume::test::GlTestContext gl{64, 64};
    lumeditor::test::HeadlessImGui imgui;
    SelectionState selection;
    SceneState sceneState;
    SceneCameraController cameraController{userSettings.sceneSettings};
    performance::PerformanceStats statistics;
    SceneWindow window{userSettings.sceneSettings, selection, sceneState, cameraController, *gl.device, statistics};
    ImVec2 windowPosition{20.0f, 20.0f};
    ImVec2 windowSize{windowSizeFor(ImVec2(400.0f, 400.0f))};
};

}
