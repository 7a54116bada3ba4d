#pragma once

// GLEW before anything that includes the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include "editor/platform/Glfw.h"

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/controller/CameraController.h"
#include "editor/controller/TriggerController.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/performance/PerformanceStats.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/ui/MainTitleBar.h"
#include "editor/ui/MainToolBar.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "editor/ui/scene/SceneState.h"
#include "editor/ui/scene/SceneWindow.h"
#include "engine/asset/EffectAsset.h"
#include "tests/support/EditorDriver.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::ui::test {

// The ImGui window name of the main title bar.
inline constexpr char titleBarName[] = "main_title_bar";

// The projects the bars are tried with: none, the 2D file with the triggers "Start" (1) and
// "Stop" (2), and the 3D file (256 x 256 preview, no triggers).
enum class Project { none, flat, spatial };

inline const char* projectName(Project project) {
    switch (project) {
    case Project::none:
        return "no project";
    case Project::flat:
        return "2D project";
    default:
        return "3D project";
    }
}

inline emberlume::EffectAsset effectFor(Project project) {
    lumeditor::test::loadEffectCatalogues();
    const char* file = project == Project::spatial ? "valid/particles_resources_3d.emfx" : "valid/scene_all_nodes.emfx";
    return emberlume::deserializeEffectAsset(emberlume::test::readTestDataFile(file));
}

// The two answers of an action dialog: the button's label and index, and the number of
// events an answer leads to.
struct DialogAnswer {
    std::string name;
    std::string button;
    int index;
    std::size_t sent;
};

inline const std::vector<DialogAnswer>& okAndCancel() {
    static const std::vector<DialogAnswer> answers = {
        {"OK", "label_ok", 0, 1},
        {"Cancel", "label_cancel", 1, 0},
    };
    return answers;
}

// Where an item of a menu or bar was found under the pointer.
struct ItemSpot {
    ImVec2 min{1e9f, 1e9f};
    ImVec2 max{-1e9f, -1e9f};
    bool disabled = false;

    ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};
using ItemSpots = std::map<ImGuiID, ItemSpot>;

// The id an item labelled so gets in the window (or its menu bar), under an optional pushed
// integer id, as ImGui derives it.
inline ImGuiID itemId(const ImGuiWindow* window, const std::string& label, bool inMenuBar = false,
                      const int* pushed = nullptr) {
    ImGuiID seed = window->ID;
    if (inMenuBar) {
        seed = ImHashStr("##menubar", 0, seed);
    }
    if (pushed != nullptr) {
        seed = ImHashData(pushed, sizeof(int), seed);
    }
    return ImHashStr(label.c_str(), 0, seed);
}

// Records every event of the given types, whether broadcast or queued; `drain` delivers what
// is queued and no controller has drained.
template <typename... E>
class EventLog {
public:
    void drain() { (events::EventChannel::dispatch<E>(), ...); }
    template <typename T>
    std::vector<T>& of() {
        return std::get<std::unique_ptr<EventRecorder<T>>>(recorders)->events;
    }
    std::size_t total() const {
        return std::apply([](const auto&... recorder) { return (recorder->events.size() + ...); }, recorders);
    }
    void clear() {
        std::apply([](auto&... recorder) { (recorder->events.clear(), ...); }, recorders);
    }

private:
    std::tuple<std::unique_ptr<EventRecorder<E>>...> recorders{std::make_unique<EventRecorder<E>>()...};
};

// The two bars as the interface root holds them, over a real project with the scene, camera,
// node, particle and trigger controllers, drawn headless with synthetic input. The bars see the
// project only when `attach` hands it to them, so "no project" is the driver's project hidden.
class MainBarHarness {
public:
    explicit MainBarHarness(const emberlume::EffectAsset& effect) : gl(64, 64), driver(effect) {
        driver.controllers.push_back(std::make_unique<controller::CameraController>(driver.state));
        driver.controllers.push_back(std::make_unique<controller::TriggerController>(driver.state));
        cameraController.effectAsset(&driver.asset());
        sceneWindow.effectAsset(&driver.asset());
        driver.draw([this] {
            titleBar.display();
            toolBar.display();
            cameraController.apply();
        });
        frame();
    }

    void attach(bool projectOpen) {
        barSpots.clear();
        const emberlume::EffectAsset* asset = projectOpen ? &driver.asset() : nullptr;
        const commands::CommandStack<emberlume::EffectAsset>* history =
            projectOpen ? &driver.project().effectCommandStack() : nullptr;
        titleBar.effectAsset(asset, history);
        toolBar.effectAsset(asset, history);
    }

    void frame() { driver.frame(); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    void moveTo(ImVec2 position) {
        ImGui::GetIO().MousePos = position;
        frame();
    }
    void click(ImVec2 position) {
        moveTo(position);
        ImGui::GetIO().MouseDown[0] = true;
        frame();
        ImGui::GetIO().MouseDown[0] = false;
        frame();
    }

    // Moves the pointer along a line, one frame per step, and notes the item under it.
    ItemSpots scan(ImVec2 from, ImVec2 to, float step) {
        ItemSpots spots;
        const float length = std::max(std::fabs(to.x - from.x), std::fabs(to.y - from.y));
        for (float at = 0.0f; at <= length; at += step) {
            const float t = length > 0.0f ? at / length : 0.0f;
            const ImVec2 position(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
            moveTo(position);
            if (GImGui->HoveredId == 0) {
                continue;
            }
            ItemSpot& spot = spots[GImGui->HoveredId];
            spot.min = ImVec2(std::min(spot.min.x, position.x), std::min(spot.min.y, position.y));
            spot.max = ImVec2(std::max(spot.max.x, position.x), std::max(spot.max.y, position.y));
            spot.disabled = GImGui->HoveredIdDisabled;
        }
        return spots;
    }

    static ImGuiWindow* window(const char* name) { return ImGui::FindWindowByName(name); }
    // The innermost open popup (menu) window.
    static ImGuiWindow* topPopup() {
        return GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
    }

    // The items of a bar, from left to right along its middle.
    ItemSpots scanBar(const char* name, float untilX = 900.0f) {
        ImGuiWindow* bar = window(name);
        const float y = bar->Pos.y + bar->Size.y * 0.5f;
        return scan(ImVec2(bar->Pos.x + 1.0f, y), ImVec2(untilX, y), 3.0f);
    }

    // The items of the innermost open menu, from top to bottom near its left edge (or that
    // far into it).
    // Submenus that open on the way stay open; `scannedMenu` is the menu the items belong to.
    ItemSpots scanMenu(float intoMenu = 12.0f) {
        ImGuiWindow* menu = topPopup();
        scannedMenu = menu;
        const float x = menu->Pos.x + intoMenu;
        return scan(ImVec2(x, menu->Pos.y + 1.0f), ImVec2(x, menu->Pos.y + menu->Size.y - 1.0f), 3.0f);
    }

    // Where a field of the innermost menu's form rows is: the fields are six font sizes wide
    // and stand past the form's widest caption, so the pointer goes down through the menu at
    // steps of two font sizes until it meets the field. A submenu that opens on the way is
    // left open; the scans stay in the menu the form is in.
    std::optional<ImVec2> menuField(const std::string& id) {
        ImGuiWindow* menu = topPopup();
        const float padding = ImGui::GetStyle().WindowPadding.x;
        for (float into = padding + 7.0f * ImGui::GetFontSize(); into < menu->Size.x - padding;
             into += 2.0f * ImGui::GetFontSize()) {
            const float x = menu->Pos.x + into;
            ItemSpots spots = scan(ImVec2(x, menu->Pos.y + 1.0f), ImVec2(x, menu->Pos.y + menu->Size.y - 1.0f), 3.0f);
            auto found = spots.find(itemId(menu, id));
            if (found != spots.end()) {
                return found->second.centre();
            }
        }
        return std::nullopt;
    }

    // The left edge of a field of the innermost menu's form rows, to a pixel: the pointer goes
    // along the field's row from the menu's left edge.
    std::optional<float> menuFieldLeft(const std::string& id) {
        ImGuiWindow* menu = topPopup();
        const std::optional<ImVec2> centre = menuField(id);
        if (!centre) {
            return std::nullopt;
        }
        ItemSpots spots = scan(ImVec2(menu->Pos.x + 1.0f, centre->y), *centre, 1.0f);
        auto found = spots.find(itemId(menu, id));
        if (found == spots.end()) {
            return std::nullopt;
        }
        return found->second.min.x;
    }

    // Opens a menu of a bar by clicking its title; false when the title is not there.
    bool openBarMenu(const char* barName, const std::string& label) {
        ImGui::GetIO().MousePos = ImVec2(-100.0f, -100.0f);
        frame();
        // The titles stay where they are while the project stays open or closed.
        auto cached = barSpots.find(barName);
        if (cached == barSpots.end()) {
            cached = barSpots.emplace(barName, scanBar(barName, 400.0f)).first;
        }
        const ItemSpots& spots = cached->second;
        auto found = spots.find(itemId(window(barName), label, true));
        if (found == spots.end()) {
            return false;
        }
        click(found->second.centre());
        return topPopup() != nullptr;
    }

    // Opens a submenu of the innermost menu by hovering it.
    bool openSubmenu(const std::string& label) {
        ImGuiWindow* menu = topPopup();
        ItemSpots spots = scanMenu();
        auto found = spots.find(itemId(menu, label));
        if (found == spots.end() || found->second.disabled) {
            return false;
        }
        moveTo(found->second.centre());
        frames(2);
        return topPopup() != menu;
    }

    // Types into a drag field: Ctrl+click turns it into a text field with its text selected,
    // the typed text replaces it and Enter confirms.
    void typeInto(ImVec2 field, const std::string& text) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        io.KeyCtrl = true;
        click(field);
        io.KeyCtrl = false;
        frame();
        io.AddInputCharactersUTF8(text.c_str());
        frame();
        io.KeysDown[GLFW_KEY_ENTER] = true;
        frame();
        io.KeysDown[GLFW_KEY_ENTER] = false;
        frame();
    }

    // Clicks button `index` of an action dialog's last line (each button has an id scope of its
    // own); false when it is not there.
    bool pressDialogButton(ImGuiWindow* dialog, const std::string& label, int index) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float y = dialog->Pos.y + dialog->Size.y - style.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f;
        ItemSpots spots = scan(ImVec2(dialog->Pos.x + 1.0f, y), ImVec2(dialog->Pos.x + dialog->Size.x - 1.0f, y), 3.0f);
        auto found = spots.find(itemId(dialog, label, false, &index));
        if (found == spots.end()) {
            return false;
        }
        click(found->second.centre());
        return true;
    }

    // Clicks an item of the innermost menu; false when it is not there.
    bool clickMenuItem(const std::string& label, const int* pushed = nullptr) {
        ItemSpots spots = scanMenu();
        auto found = spots.find(itemId(scannedMenu, label, false, pushed));
        if (found == spots.end()) {
            return false;
        }
        click(found->second.centre());
        return true;
    }

    void closeMenus() {
        ImGui::GetIO().MousePos = ImVec2(1200.0f, 700.0f);
        frame();
        ImGui::ClosePopupsOverWindow(nullptr, false);
        frames(2);
    }

    // Whether the menu's row of that item carries a check mark: with the pointer off the
    // items, shapes other than text inside the row (the window's own frame lies on its edges).
    bool ticked(const ItemSpot& spot) {
        ImGuiWindow* menu = scannedMenu;
        moveTo(ImVec2(menu->Pos.x + menu->Size.x - 2.0f, menu->Pos.y + 2.0f));
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        int shapes = 0;
        for (const ImDrawVert& vertex : menu->DrawList->VtxBuffer) {
            const bool inRow = vertex.pos.y > spot.min.y - 1.0f && vertex.pos.y < spot.max.y + 1.0f &&
                               vertex.pos.x > menu->Pos.x + 3.0f && vertex.pos.x < menu->Pos.x + menu->Size.x - 3.0f;
            if (inRow && vertex.uv.x == white.x && vertex.uv.y == white.y) {
                ++shapes;
            }
        }
        return shapes > 0;
    }

    // The bars only need a window and a device to exist.
    emberlume::test::GlTestContext gl;
    EditorDriver driver;
    rendering::GraphicsResourceCollection resources;
    performance::PerformanceStats statistics;
    SelectionState selection;
    SceneState sceneState;
    SceneCameraController cameraController{driver.userSettings.sceneSettings};
    FilePreviewCache previews{*gl.device, driver.userSettings.userInterfaceSettings};
    SceneWindow sceneWindow{driver.userSettings.sceneSettings, selection, sceneState, cameraController, *gl.device,
                            statistics};
    MainTitleBar titleBar{driver.userSettings, *gl.window, selection, cameraController, previews, sceneWindow,
                          *gl.device,          resources,  driver.presets};
    MainToolBar toolBar{selection, cameraController, *gl.device, resources, driver.presets};

    ImGuiWindow* scannedMenu = nullptr;

private:
    std::map<std::string, ItemSpots> barSpots;
};

}
