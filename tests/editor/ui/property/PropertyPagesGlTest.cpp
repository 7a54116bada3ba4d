// The context first: GLEW must come before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/events/EventQueueRegistry.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/Icons.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/property/ForceFieldPhysicsPropertyPage.h"
#include "editor/ui/property/LightSourceVisualPropertyPage.h"
#include "editor/ui/property/ParticleTypeVisualPropertyPage.h"
#include "editor/ui/property/PropertyWindow.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/PointLightSource.h"
#include "tests/editor/ui/property/MaterialTestAssets.h"

namespace lumeditor::ui {
namespace {

constexpr int pagesWidth = 560;
constexpr int pagesHeight = 520;

using Tab = PropertyWindow::Tab;
using Kind = PropertyWindow::ObjectKind;

// A 3D effect with a point light whose colour runs red, green, blue, an acceleration field
// and the material test's particle type.
emberlume::EffectAsset pagesAsset() {
    emberlume::EffectAsset asset = lumeditor::test::assetWith({"SpriteUnlitAdditive", true});
    auto& scene = asset.effect().sceneGraph();
    auto& light = scene.add<emberlume::PointLightSource>(emberlume::id_t());
    light.name("Bulb");
    emberlume::AnimatedProperty<glm::dvec4> color;
    color.keyframes(emberlume::Curve<glm::dvec4>({{0.0, glm::dvec4(1.0, 0.0, 0.0, 1.0)},
                                                  {0.5, glm::dvec4(0.0, 1.0, 0.0, 1.0)},
                                                  {1.0, glm::dvec4(0.0, 0.0, 1.0, 1.0)}},
                                                 {}, emberlume::CurveInterpolation::linear));
    light.color() = color;
    scene.add<emberlume::AccelerationField>(emberlume::id_t()).name("Wind");
    color.keyframes(emberlume::Curve<glm::dvec4>({{0.0, glm::dvec4(0.0, 1.0, 0.0, 1.0)},
                                                  {1.0, glm::dvec4(1.0, 0.0, 1.0, 1.0)}},
                                                 {}, emberlume::CurveInterpolation::linear));
    asset.effect().particleTypes().at(lumeditor::test::typeId).color() = color;
    return asset;
}

class PropertyPagesGl : public ::testing::Test {
protected:
    PropertyPagesGl() {
        events::EventQueueRegistry::resetAll();
        window.page(Kind::lightSource, Tab::visual,
                    std::make_unique<LightSourceVisualPropertyPage>(selection, settings, cache));
        window.page(Kind::forceField, Tab::physics,
                    std::make_unique<ForceFieldPhysicsPropertyPage>(selection, settings, cache));
        window.page(Kind::particleType, Tab::visual,
                    std::make_unique<ParticleTypeVisualPropertyPage>(selection, settings, cache));
        window.effectAsset(&asset);
        window.open();
    }
    ~PropertyPagesGl() override { events::EventQueueRegistry::resetAll(); }

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(windowWidth, float(pagesHeight)));
        window.display();
    }

    // Shows the tab of the selected object and writes the frame.
    void shoot(const char* tabIcon, const std::string& name) {
        for (int frame = 0; frame < 2; ++frame) {
            screen.frame([this] { draw(); });
        }
        ImGuiWindow* shown = ImGui::FindWindowByName("title_properties###property_window");
        ASSERT_NE(shown, nullptr);
        const ImGuiID button = ImHashStr(tabIcon, 0, shown->ID);
        for (float y = shown->Pos.y; y < shown->Pos.y + 200.0f; y += 3.0f) {
            ImGui::GetIO().MousePos = ImVec2(shown->Pos.x + 20.0f, y);
            screen.frame([this] { draw(); });
            if (GImGui->HoveredId == button) {
                tabButton = ImVec2(shown->Pos.x + 20.0f, y);
                break;
            }
        }
        screen.click(tabButton, [this] { draw(); });
        ImGui::GetIO().MousePos = ImVec2(-100.0f, -100.0f);
        for (int frame = 0; frame < 3; ++frame) {
            screen.frame([this] { draw(); });
        }
        screen.writePng(std::filesystem::path("properties-frames") / (name + ".png"));
    }

    // The colour of the page's gradient bar at a fraction of its width, a few pixels below its
    // top: the bar lies in the property column, as wide as the column's item width, and its
    // top is the first pixel of the colour it starts with.
    lumeditor::test::Rgba barPixel(const char* tableName, float fraction, std::array<std::uint8_t, 3> start) {
        ImGuiWindow* shown = ImGui::FindWindowByName("title_properties###property_window");
        ImGuiTable* table = ImGui::TableFindByID(ImHashStr(tableName, 0, shown->ID));
        if (table == nullptr) {
            ADD_FAILURE() << "no table " << tableName;
            return {};
        }
        const ImGuiTableColumn& column = table->Columns[1];
        // Clear of the first mark, which sits on the bar's left end.
        const int firstX = static_cast<int>(column.WorkMinX + 0.06f * column.ItemWidth);
        for (int y = 0; y < pagesHeight; ++y) {
            const auto p = screen.at(firstX, y);
            if (std::abs(p[0] - start[0]) < 40 && std::abs(p[1] - start[1]) < 40 && std::abs(p[2] - start[2]) < 40) {
                return screen.at(static_cast<int>(column.WorkMinX + fraction * column.ItemWidth), y + 4);
            }
        }
        ADD_FAILURE() << "no bar starting in the colour";
        return {};
    }

    rendering::BuiltInMaterialRepository builtInMaterials;
    lumeditor::test::ImGuiGlFrame screen{pagesWidth, pagesHeight};
    settings::UserInterfaceSettings interfaceSettings;
    settings::UserSettings settings;
    FilePreviewCache cache{*screen.gl.device, interfaceSettings};
    SelectionState selection;
    const emberlume::EffectAsset asset = pagesAsset();
    PropertyWindow window{selection, settings, cache};
    ImVec2 tabButton;
    float windowWidth = float(pagesWidth);
};

TEST_F(PropertyPagesGl, TheLightsGradientShowsItsColours) {
    selection.selectNode(emberlume::id_t(0u));
    shoot(icons::palette, "light-visual-page");
    // Halfway between the red and the green mark the bar is half of each; near the end, blue.
    const auto quarter = barPixel("##general", 0.25f, {255, 0, 0});
    EXPECT_NEAR(quarter[0], 128, 12);
    EXPECT_NEAR(quarter[1], 128, 12);
    EXPECT_LT(quarter[2], 10);
    const auto late = barPixel("##general", 0.98f, {255, 0, 0});
    EXPECT_LT(late[0], 10);
    EXPECT_GT(late[2], 230);
}

TEST_F(PropertyPagesGl, AForceFieldHasNoVisualTab) {
    selection.selectNode(emberlume::id_t(1u));
    shoot(icons::windPower, "force-field-physics-page");
    // The physics tab is on (the active colour); visual, motion are disabled: drawn faded.
    ImGuiWindow* shown = ImGui::FindWindowByName("title_properties###property_window");
    const auto sampleButton = [&](const char* icon) {
        const ImGuiID id = ImHashStr(icon, 0, shown->ID);
        for (float y = shown->Pos.y; y < shown->Pos.y + 200.0f; y += 3.0f) {
            ImGui::GetIO().MousePos = ImVec2(shown->Pos.x + 20.0f, y);
            screen.frame([this] { draw(); });
            if (GImGui->HoveredId == id) {
                return y;
            }
        }
        return -1.0f;
    };
    const float general = sampleButton(icons::tune);
    ASSERT_GT(general, 0.0f);
    ImGui::GetIO().MousePos = ImVec2(-100.0f, -100.0f);
    screen.frame([this] { draw(); });
    // A disabled button takes no pointer, so it lies between general and physics; its colour is
    // the button colour at the disabled alpha, darker than the enabled general button.
    const float step = tabButton.y - general;
    const auto enabled = screen.at(static_cast<int>(shown->Pos.x + 12.0f), static_cast<int>(general));
    const auto disabled = screen.at(static_cast<int>(shown->Pos.x + 12.0f), static_cast<int>(general + step / 3.0f));
    EXPECT_GT(enabled[2], disabled[2] + 20) << "the visual tab is drawn disabled";
}

TEST_F(PropertyPagesGl, TheParticleTypesVisualPage) {
    selection.selectParticleType(lumeditor::test::typeId);
    shoot(icons::palette, "particle-visual-page");
    // The colour row runs from green to magenta.
    const auto middle = barPixel("##visual", 0.5f, {0, 255, 0});
    EXPECT_NEAR(middle[0], 128, 12);
    EXPECT_NEAR(middle[1], 128, 12);
    EXPECT_NEAR(middle[2], 128, 12);
}

// The colour variance's hue, saturation and value fields show their whole text at the
// property window's width in the default layout (two fifths of the editor's window) at
// 1280 x 720 and 960 x 540: side by side where they fit, one under the other where not.
TEST_F(PropertyPagesGl, TheColourVarianceFieldsShowTheirWholeText) {
    struct Row {
        const char* name;
        float width;
    };
    const Row rows[] = {{"1280 x 720", 0.4f * 1280.0f}, {"960 x 540", 0.4f * 960.0f}};
    selection.selectParticleType(lumeditor::test::typeId);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        windowWidth = row.width;
        shoot(icons::palette, std::string("particle-visual-page-") + std::to_string(static_cast<int>(row.width)));
        ImGuiWindow* shown = ImGui::FindWindowByName("title_properties###property_window");
        ImGuiTable* table = ImGui::TableFindByID(ImHashStr("##visual", 0, shown->ID));
        ASSERT_NE(table, nullptr);
        const ImGuiTableColumn& column = table->Columns[1];
        const int left = static_cast<int>(column.WorkMinX);
        const int right = std::min(static_cast<int>(column.WorkMaxX) + 1, pagesWidth - 1);
        // The colour bar's top: its first pixel of the green it starts with.
        int barTop = -1;
        for (int y = 0; y < pagesHeight && barTop < 0; ++y) {
            const auto p = screen.at(static_cast<int>(column.WorkMinX + 0.06f * column.ItemWidth), y);
            if (p[1] > 200 && p[0] < 60 && p[2] < 60) {
                barTop = y;
            }
        }
        ASSERT_GE(barTop, 0) << "no colour bar";
        // Field frames are drawn in the frame colour, bluish in this style. A row of fields
        // starts at the column's left edge; the row just below a frame's top edge holds no
        // text, so there each frame is one run of that colour.
        auto frameColour = [&](int x, int y) {
            const auto p = screen.at(x, y);
            return p[2] - p[0] > 30 && p[2] < 140;
        };
        struct Frame {
            int x0, x1, y0;
        };
        std::vector<Frame> frames;
        for (int y = barTop + 4; y < pagesHeight - 2 && frames.size() < 3; ++y) {
            if (!frameColour(left + 2, y) || frameColour(left + 2, y - 1)) {
                continue;
            }
            for (int x = left; x < right; ++x) {
                if (!frameColour(x, y + 1)) {
                    continue;
                }
                int end = x;
                while (end + 1 < right && frameColour(end + 1, y + 1)) {
                    ++end;
                }
                if (end - x >= 16) {
                    frames.push_back({x, end, y});
                }
                x = end;
            }
        }
        ASSERT_EQ(frames.size(), 3u) << "three variance fields below the colour bar";
        const float fs = ImGui::GetFontSize();
        for (const Frame& frame : frames) {
            SCOPED_TRACE("field at x " + std::to_string(frame.x0) + " to " + std::to_string(frame.x1) + ", y " +
                         std::to_string(frame.y0));
            // The text's light pixels stay clear of the frame's ends: cut text runs to both.
            int inkLeft = right;
            int inkRight = left;
            for (int y = frame.y0 + 2; y < frame.y0 + static_cast<int>(fs); ++y) {
                for (int x = frame.x0; x <= frame.x1; ++x) {
                    const auto p = screen.at(x, y);
                    if (p[0] > 150 && p[1] > 150 && p[2] > 150) {
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
                }
            }
            ASSERT_LE(inkLeft, inkRight) << "no text in the field";
            EXPECT_GT(inkLeft, frame.x0 + 1);
            EXPECT_LT(inkRight, frame.x1 - 1);
        }
    }
}

}
}
