#pragma once

#include <functional>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/common/Curve.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::ui::test {

// A borderless window at the origin without padding or item spacing, on a black background,
// so the first widget drawn in it starts at (0, 0).
inline void beginWidgetWindow(float width, float height) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
    ImGui::Begin("widget", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
}

inline void endWidgetWindow() {
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

template <typename T>
std::vector<double> keyframePositions(const emberlume::Curve<T>& curve) {
    std::vector<double> result;
    for (const auto& point : curve.points()) {
        result.push_back(point.position);
    }
    return result;
}

// Synthetic mouse input over frames that the owner draws. Input is state in this ImGui
// version: a press is one frame, a move another, a release a third.
class MouseScript {
public:
    explicit MouseScript(std::function<void()> frame) : drawFrame(std::move(frame)) {}

    void moveTo(ImVec2 position) {
        ImGui::GetIO().MousePos = position;
        drawFrame();
    }
    // The pointer arrives in one frame, so ImGui knows what it hovers, and presses in the next.
    void press(ImVec2 position, int button = 0) {
        moveTo(position);
        ImGui::GetIO().MouseDown[button] = true;
        drawFrame();
    }
    void release(int button = 0) {
        ImGui::GetIO().MouseDown[button] = false;
        drawFrame();
    }
    void click(ImVec2 position, int button = 0) {
        press(position, button);
        release(button);
    }
    // Press, move to each point in turn (past the drag threshold), release.
    void drag(ImVec2 from, std::initializer_list<ImVec2> through) {
        press(from);
        for (ImVec2 point : through) {
            moveTo(point);
        }
        release();
    }
    void wheel(ImVec2 position, float lines) {
        moveTo(position);
        ImGui::GetIO().MouseWheel = lines;
        drawFrame();
        ImGui::GetIO().MouseWheel = 0.0f;
    }

    // Whether a tooltip was shown in the last frame.
    static bool tooltipShown() {
        ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        return tooltip != nullptr && tooltip->Active;
    }

private:
    std::function<void()> drawFrame;
};

// One widget window (see beginWidgetWindow) drawn by the body every frame.
class MouseHarness : public MouseScript {
public:
    static constexpr float windowWidth = 640.0f;
    static constexpr float windowHeight = 480.0f;

    explicit MouseHarness(std::function<void()> body) : MouseScript([this] { frame(); }), body(std::move(body)) {}

    void frame() {
        imgui.frame([this] {
            beginWidgetWindow(windowWidth, windowHeight);
            body();
            endWidgetWindow();
        });
    }

    lumeditor::test::HeadlessImGui imgui;

private:
    std::function<void()> body;
};

}
