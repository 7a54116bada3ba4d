#pragma once

#include "tests/support/PreviewCacheOnGl.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/ui/Icons.h"
#include "editor/ui/property/PropertyWindow.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "tests/support/EditorDriver.h"
#include "tests/engine/computegraph/PropertyTestSupport.h"
#include "tests/editor/ui/property/TypedFieldInput.h"

namespace lumeditor::ui::test {

// The objects of `propertyTestAsset`.
inline const emberlume::id_t groupId{0u};
inline const emberlume::id_t emitterId{1u};
inline const emberlume::id_t lineColliderId{2u};
inline const emberlume::id_t planeColliderId{3u};
inline const emberlume::id_t emptyGroupId{4u};
inline const emberlume::id_t sparksId{0u};
inline const emberlume::id_t smokeId{1u};

// A small effect with one node of each kind the pages here edit, two particle types and two
// triggers (ids 2 "a" and 5 "b"). Keyframed values are distinct, so a test sees which one a
// field shows.
inline emberlume::EffectAsset propertyTestAsset(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    auto& scene = asset.effect().sceneGraph();
    auto& group = scene.add<emberlume::GroupNode>(emberlume::id_t());
    group.name("Group");
    group.start(1.0);
    group.duration(4.0);
    emberlume::AnimatedProperty<glm::dvec3> position;
    position.keyframes(emberlume::Curve<glm::dvec3>(
        {{0.0, glm::dvec3(0.5, -0.25, 2.0)}, {0.5, glm::dvec3(4.0)}, {1.0, glm::dvec3(-4.0)}}, {},
        emberlume::CurveInterpolation::linear));
    group.position() = position;
    auto& emitter = scene.add<emberlume::ParticleEmitter>(group.id());
    emitter.name("Emitter");
    emitter.duration(2.0);
    emberlume::AnimatedProperty<double> spread;
    spread.keyframes(emberlume::Curve<double>({{0.0, 30.0}, {0.5, 60.0}, {1.0, 90.0}}, {},
                                              emberlume::CurveInterpolation::linear));
    emitter.spread() = spread;
    auto& line = scene.add<emberlume::LineCollider>(emberlume::id_t());
    line.name("Line");
    line.points() = {glm::dvec3(-1.0, 0.0, 0.5), glm::dvec3(1.0, 0.0, 0.5)};
    scene.add<emberlume::PlaneCollider>(emberlume::id_t()).name("Plane");
    auto& empty = scene.add<emberlume::GroupNode>(emberlume::id_t());
    empty.name("Empty");
    empty.rotation() = emberlume::AnimatedProperty<glm::dvec3>();
    auto& sparks = asset.effect().particleTypes().add();
    sparks.name("Sparks");
    // A variance of 2 multiplied by the effect input 7, which holds 3.
    sparks.lifespanVariance() = emberlume::StaticProperty<double>(2.0, emberlume::test::graphReadingInput(),
                                                                  emberlume::ComputeOutputOperation::multiply);
    asset.effect().inputs()[emberlume::id_t(emberlume::test::drivingInput)] =
        emberlume::EffectInput("strength", emberlume::VariantValue::Float(3.0));
    asset.effect().particleTypes().add().name("Smoke");
    asset.effect().triggers()[emberlume::id_t(5u)] = emberlume::Trigger("b");
    asset.effect().triggers()[emberlume::id_t(2u)] = emberlume::Trigger("a");
    asset.effect().applyInputs();
    return asset;
}

// Whether each of the four tabs has a page for the selected object.
inline std::vector<bool> availableTabs(const PropertyWindow& window) {
    std::vector<bool> result;
    for (int tab = 0; tab < PropertyWindow::tabCount; ++tab) {
        result.push_back(window.tabAvailable(static_cast<PropertyWindow::Tab>(tab)));
    }
    return result;
}

inline std::string assetJson(const emberlume::EffectAsset& asset) { return emberlume::serializeEffectAsset(asset, -1); }

// The property window at the origin over a real project, driven through the editor driver,
// with the key map of the GLFW back end so typed edits end with Enter. Widgets are found by
// their ImGui ids, computed from the page's id stack, and located by moving the pointer over
// the property column until ImGui reports the id hovered.
class PropertyWindowFixture {
public:
    static constexpr float width = 620.0f;
    static constexpr float height = 700.0f;

    explicit PropertyWindowFixture(const emberlume::EffectAsset& asset) : driver(asset) {
        window.effectAsset(&driver.asset());
        mapEditingKeys();
        driver.show(window, ImVec2(width, height));
    }

    void selectNode(emberlume::id_t id) {
        driver.selection.selectNode(id);
        driver.frame();
        driver.frame();
    }
    void selectParticleType(emberlume::id_t id) {
        driver.selection.selectParticleType(id);
        driver.frame();
        driver.frame();
    }

    static ImGuiWindow* imguiWindow() { return ImGui::FindWindowByName("title_properties###property_window"); }

    // The id of a widget in the page's table: the tab's table id, then the scopes inside it.
    static ImGuiID tableId(const std::string& tableName) { return ImHashStr(tableName.c_str(), 0, imguiWindow()->ID); }
    static ImGuiID inTable(const std::string& tableName, std::initializer_list<std::string> scopes) {
        ImGuiID id = tableId(tableName);
        for (const std::string& scope : scopes) {
            id = ImHashStr(scope.c_str(), 0, id);
        }
        return id;
    }
    // The value input of a property row (component `component` of a vector input).
    static ImGuiID valueInput(const std::string& tableName, const std::string& nameKey,
                              std::optional<int> component = std::nullopt) {
        ImGuiID id = inTable(tableName, {nameKey, "##value_input"});
        if (component) {
            const int index = *component;
            id = ImHashStr("", 0, ImHashData(&index, sizeof(index), id));
        }
        return id;
    }
    // A selectable property name (its own scope is the localised name).
    static ImGuiID propertyName(const std::string& tableName, const std::string& nameKey) {
        return ImHashStr("", 0, inTable(tableName, {nameKey}));
    }

    // Where the pointer hovers the item: a scan over the window, three pixels a step, along
    // vertical lines through the window.
    // The columns where inputs begin come first; small buttons after an input are found by a
    // finer pass.
    std::optional<ImVec2> find(ImGuiID id) {
        if (auto found = findIn(imguiWindow(), id, {190.0f, 250.0f, 330.0f, 75.0f, 20.0f})) {
            return found;
        }
        std::vector<float> columns;
        for (float x = 400.0f; x < width; x += 7.0f) {
            columns.push_back(x);
        }
        return findIn(imguiWindow(), id, columns, 6.0f);
    }

    // The same over another window (a popup), along lines at these distances from its left.
    std::optional<ImVec2> findIn(ImGuiWindow* shown, ImGuiID id, const std::vector<float>& columns,
                                 float step = 3.0f) {
        if (shown == nullptr) {
            return std::nullopt;
        }
        const ImVec2 origin = shown->Pos;
        const ImVec2 size = shown->Size;
        for (float column : columns) {
            const float x = origin.x + column;
            for (float y = origin.y + 2.0f; y < origin.y + size.y; y += step) {
                ImGui::GetIO().MousePos = ImVec2(x, y);
                driver.frame();
                if (GImGui->HoveredId == id) {
                    return ImVec2(x, y + 1.0f);
                }
            }
        }
        return std::nullopt;
    }

    // Frames without input, long enough for ImGui to take the next click for a new one rather
    // than the second half of a double click.
    void pause() {
        for (int frame = 0; frame < 30; ++frame) {
            driver.frame();
        }
    }

    // A drag of `pixels` to the right over `frames` frames.
    void drag(ImVec2 at, float pixels, int frames) {
        pause();
        driver.press(at);
        for (int frame = 1; frame <= frames; ++frame) {
            driver.moveTo(ImVec2(at.x + pixels * static_cast<float>(frame) / static_cast<float>(frames), at.y));
        }
        driver.release();
        driver.frame();
    }

    void type(ImVec2 at, const std::string& text) {
        pause();
        typeIntoField(driver, [this] { driver.frame(); }, at, text);
        driver.frame();
    }

    std::string json() { return assetJson(driver.asset()); }

    // A click on the tab's button in the tab column.
    void selectTab(PropertyWindow::Tab tab) {
        static constexpr const char* tabIcons[] = {icons::tune, icons::palette, icons::motion, icons::windPower};
        std::optional<ImVec2> at = findIn(imguiWindow(), ImHashStr(tabIcons[static_cast<int>(tab)], 0, imguiWindow()->ID),
                                          {20.0f});
        ASSERT_TRUE(at.has_value());
        pause();
        driver.click(*at);
        driver.frame();
    }

    // The child window of the page's list box `index`, counted from the top (list boxes are
    // named by their id only).
    static ImGuiWindow* listBox(std::size_t index) {
        std::vector<ImGuiWindow*> lists;
        for (ImGuiWindow* candidate : GImGui->Windows) {
            if (candidate->Active && candidate->ParentWindow == imguiWindow() &&
                (candidate->Flags & ImGuiWindowFlags_ChildWindow) != 0) {
                lists.push_back(candidate);
            }
        }
        std::sort(lists.begin(), lists.end(), [](ImGuiWindow* a, ImGuiWindow* b) { return a->Pos.y < b->Pos.y; });
        return index < lists.size() ? lists[index] : nullptr;
    }

    // The innermost open popup or menu.
    static ImGuiWindow* topPopup() {
        return GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
    }

    // Row `index` of the open popup's plain list (combo entries).
    static ImVec2 popupRow(int index) {
        ImGuiWindow* popup = topPopup();
        const float line = ImGui::GetTextLineHeightWithSpacing();
        return ImVec2(popup->Pos.x + 30.0f, popup->DC.CursorStartPos.y + line * (static_cast<float>(index) + 0.5f));
    }

    // Opens a combo of the page and picks its entry `index`.
    void pick(ImGuiID combo, int index) {
        std::optional<ImVec2> at = find(combo);
        ASSERT_TRUE(at.has_value());
        pause();
        driver.click(*at);
        driver.frame();
        ASSERT_NE(topPopup(), nullptr);
        pause();
        driver.click(popupRow(index));
        driver.frame();
    }

    lumeditor::test::PreviewCacheOnGl previews;
    EditorDriver driver;
    PropertyWindow window{driver.selection, driver.userSettings, previews.cache};
};

}
