#pragma once

// GLEW comes before any header that includes gl.h.
#include "tests/support/ImGuiGlFrame.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/EffectPresetPathRepository.h"
#include "editor/localization/LanguageLoader.h"
#include "editor/localization/LocalizedString.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/ui/Context.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "tests/support/EditorDriver.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/InterfaceCatalogues.h"
#include "tests/support/PngFile.h"

namespace lumeditor::ui::test {

// The objects of the browser's scene, by id, as browserAsset builds them.
struct BrowserIds {
    static constexpr unsigned int group = 0;
    static constexpr unsigned int fire = 1;
    static constexpr unsigned int wind = 2;
    static constexpr unsigned int smoke = 3;
    static constexpr unsigned int floor = 4;
    static constexpr unsigned int sparks = 0;
    static constexpr unsigned int embers = 1;
    static constexpr unsigned int glow = 2;
    // A type that the emitter "Fire" names but the effect no longer holds, as a file may.
    static constexpr unsigned int missingType = 42;
};

// Group > (Fire, Wind), Smoke, Floor; particle types Sparks, Embers > Glow. Fire emits Sparks,
// Embers and a type that is gone.
inline emberlume::EffectAsset browserAsset(bool is3d = false) {
    emberlume::EffectAsset asset;
    asset.effect().enable3d(is3d);
    auto& scene = asset.effect().sceneGraph();
    auto& group = scene.add<emberlume::GroupNode>(emberlume::id_t());
    group.name("Group");
    auto& fire = scene.add<emberlume::ParticleEmitter>(group.id());
    fire.name("Fire");
    scene.add<emberlume::AccelerationField>(group.id()).name("Wind");
    scene.add<emberlume::ParticleEmitter>(emberlume::id_t()).name("Smoke");
    scene.add<emberlume::PlaneCollider>(emberlume::id_t()).name("Floor");
    auto& types = asset.effect().particleTypes();
    types.add().name("Sparks");
    types.add().name("Embers");
    auto& glow = types.add();
    glow.name("Glow");
    types.parent(glow.id(), BrowserIds::embers);
    auto& emitter = dynamic_cast<emberlume::ParticleEmitter&>(scene.at(BrowserIds::fire));
    emitter.particleTypes({BrowserIds::sparks, BrowserIds::embers, BrowserIds::missingType});
    return asset;
}

inline std::string assetJson(const emberlume::EffectAsset& asset) {
    nlohmann::ordered_json json = asset;
    return json.dump();
}

inline std::filesystem::path shippedData() { return EMBERLUME_SHIPPED_DATA_DIR; }

// The index under which the add menu draws a preset category: categories come by name.
inline int categoryIndex(const assets::EffectPresetPathRepository& repository, const std::string& category) {
    std::vector<std::string> categories;
    for (const auto& [name, paths] : repository.presetPaths()) {
        if (name != ".") {
            categories.push_back(name);
        }
    }
    std::sort(categories.begin(), categories.end());
    return static_cast<int>(std::find(categories.begin(), categories.end(), category) - categories.begin());
}

// The windows of the object browser's area over a real project on a real OpenGL context (the
// preset tooltip renders with it): the process-wide catalogues the application loads at
// start-up, the built-in materials and shared resources, the editor's language table, and the
// driver with the controllers underneath. Screenshots are taken with the OpenGL back end.
class BrowserScene {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;

    explicit BrowserScene(const emberlume::EffectAsset& asset) : driver(asset) {
        lumeditor::test::loadInterfaceCatalogues();
        builtInMaterials = std::make_unique<rendering::BuiltInMaterialRepository>();
        resources = std::make_unique<rendering::GraphicsResourceCollection>();
        localization::LocalizedString::reset();
        std::ifstream file(std::filesystem::path(EMBERLUME_EDITOR_BINARY_DIR) / "languages.csv", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        localization::loadLanguages(text.str());
        localization::LocalizedString::activeLanguage("en");
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    }

    ~BrowserScene() {
        capture.reset();
        localization::LocalizedString::reset();
    }

    BrowserScene(const BrowserScene&) = delete;
    BrowserScene& operator=(const BrowserScene&) = delete;

    // The editor's fonts with the icons, then the back end that draws them.
    void prepareScreenshots() {
        ImGui::StyleColorsDark();
        ImGui::GetStyle().AntiAliasedFill = false;
        ImGui::GetStyle().AntiAliasedLines = false;
        ImGui::GetIO().Fonts->Clear();
        ASSERT_NE(loadDefaultFont(16.0f), nullptr);
        capture = std::make_unique<lumeditor::test::ImGuiGlFrame>(gl, width, height);
    }

    // The last frame's pixels, written as PNG into the area's screenshot folder.
    lumeditor::test::FramePixels screenshot(const std::string& name) {
        lumeditor::test::FramePixels pixels = capture->capture();
        pixels.writePng("browser-frames/" + name + ".png");
        return pixels;
    }

    emberlume::test::GlTestContext gl{64, 64};
    std::unique_ptr<rendering::BuiltInMaterialRepository> builtInMaterials;
    std::unique_ptr<rendering::GraphicsResourceCollection> resources;
    assets::CachedAssetLoader<emberlume::EffectAsset> effects{
        [](const std::filesystem::path& path) { return assets::loadEffectAssetLoggingWarnings(path); }};
    EditorDriver driver;
    std::unique_ptr<lumeditor::test::ImGuiGlFrame> capture;
};

// Where ImGui laid out a window's rows in the last frame.
struct RowLayout {
    // The child window whose name holds the part ("/node_list_"), or null.
    static ImGuiWindow* child(const char* part) {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->Active && std::strstr(window->Name, part) != nullptr) {
                return window;
            }
        }
        return nullptr;
    }
    static float frameHeight() { return ImGui::GetFontSize() + 2.0f * ImGui::GetStyle().FramePadding.y; }
    // Node rows follow each other without spacing; a particle type row holds the eye button
    // as well, which ends the line with the usual item spacing.
    static ImVec2 nodeRow(int row) {
        ImGuiWindow* list = child("/node_list_");
        return ImVec2(list->DC.CursorStartPos.x + 3.0f * ImGui::GetFontSize(),
                      list->DC.CursorStartPos.y + frameHeight() * (static_cast<float>(row) + 0.5f));
    }
    static ImVec2 particleRow(int row) {
        ImGuiWindow* list = child("/particle_list_");
        float step = frameHeight() + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(list->DC.CursorStartPos.x + 3.0f * ImGui::GetFontSize(),
                      list->DC.CursorStartPos.y + step * static_cast<float>(row) + frameHeight() * 0.5f);
    }
    static ImVec2 eyeButton(int row) {
        ImGuiWindow* list = child("/particle_list_");
        ImVec2 centre = particleRow(row);
        return ImVec2(list->InnerRect.Max.x - 1.5f * ImGui::GetFontSize(), centre.y);
    }
    // The id stack of a row drawn under PushID(object id + 1) inside a table of the window.
    static ImGuiID tableRowSeed(ImGuiWindow* window, const char* table, unsigned int objectId) {
        int rowId = static_cast<int>(objectId + 1u);
        return ImHashData(&rowId, sizeof(rowId), ImHashStr(table, 0, window->ID));
    }
    // Where the pointer, moving down the column at x, first hovers each of the ids; ids never
    // hovered are left out.
    static std::map<ImGuiID, float> scanColumn(EditorDriver& driver, ImGuiWindow* window, float x,
                                               const std::vector<ImGuiID>& ids) {
        std::map<ImGuiID, float> found;
        for (float y = window->InnerRect.Min.y + 1.0f; y < window->InnerRect.Max.y; y += 2.0f) {
            driver.moveTo(ImVec2(x, y));
            ImGuiID hovered = GImGui->HoveredId;
            if (std::find(ids.begin(), ids.end(), hovered) != ids.end() && !found.contains(hovered)) {
                found[hovered] = y;
            }
        }
        return found;
    }
    // The open popup at the top of the stack, or null.
    static ImGuiWindow* topPopup() {
        return GImGui->OpenPopupStack.Size > 0 ? GImGui->OpenPopupStack.back().Window : nullptr;
    }
};

}

namespace lumeditor::ui::test {

// Menu entries found the way a user finds them: the pointer moves down the middle of a popup
// or menu until ImGui reports the entry's id as hovered. Disabled entries are never hovered, so
// they are not found.
struct MenuProbe {
    static ImGuiID labelId(ImGuiWindow* menu, const std::string& label) {
        return ImHashStr(label.c_str(), 0, menu->ID);
    }
    // An entry drawn under PushID(index).
    static ImGuiID indexedId(ImGuiWindow* menu, int index, const std::string& label) {
        return ImHashStr(label.c_str(), 0, ImHashData(&index, sizeof(index), menu->ID));
    }
    static std::string text(const char* key) { return localization::LocalizedString(key).value(); }

    static std::optional<ImVec2> find(EditorDriver& driver, ImGuiWindow* menu, ImGuiID id) {
        if (menu == nullptr) {
            return std::nullopt;
        }
        // Entries span the menu; a button beside a field does not, so each line is tried at
        // a few places before the pointer moves down (and opens the submenus it passes).
        for (float y = menu->InnerRect.Min.y + 1.0f; y < menu->InnerRect.Max.y; y += 3.0f) {
            for (float column : {0.5f, 0.75f, 0.9f}) {
                const ImVec2 at(menu->Pos.x + column * menu->Size.x, y);
                driver.moveTo(at);
                if (GImGui->HoveredId == id) {
                    return at;
                }
            }
        }
        return std::nullopt;
    }
    static bool click(EditorDriver& driver, ImGuiWindow* menu, ImGuiID id) {
        std::optional<ImVec2> at = find(driver, menu, id);
        if (!at) {
            return false;
        }
        driver.click(*at);
        driver.frame();
        return true;
    }
    // The submenu that a hovered menu entry opened (the topmost popup).
    static ImGuiWindow* openSubmenu(EditorDriver& driver, ImGuiWindow* menu, const std::string& label) {
        return openSubmenu(driver, menu, labelId(menu, label));
    }
    static ImGuiWindow* openSubmenu(EditorDriver& driver, ImGuiWindow* menu, ImGuiID id) {
        if (!find(driver, menu, id)) {
            return nullptr;
        }
        driver.frame();
        driver.frame();
        ImGuiWindow* top = RowLayout::topPopup();
        return top != menu ? top : nullptr;
    }
};

}
