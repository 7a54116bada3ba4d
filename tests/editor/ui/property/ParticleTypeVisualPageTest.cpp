#include "tests/editor/ui/property/PagesFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/controller/ResourceController.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ResourceEvents.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/ui/property/ParticleTypeVisualPropertyPage.h"
#include "tests/editor/ui/property/MaterialTestAssets.h"
#include "support/TemporaryDirectory.h"
#include "support/TestDataFiles.h"

namespace lumeditor::ui {
namespace {

using emberlume::ParticleRendererType;
using emberlume::ParticleSortCriterion;
using test::EventRecorder;
using test::PropertyWindowFixture;
using Page = ParticleTypeVisualPropertyPage;
using Tab = PropertyWindow::Tab;

emberlume::EffectAsset visualAsset(bool is3d, ParticleRendererType renderer, const emberlume::MaterialInstance& material) {
    emberlume::EffectAsset asset = lumeditor::test::assetWith(material);
    emberlume::Effect effect(is3d);
    effect.particleTypes() = asset.effect().particleTypes();
    effect.resources() = asset.effect().resources();
    asset.effect() = effect;
    asset.effect().particleTypes().at(lumeditor::test::typeId).renderer(renderer);
    return asset;
}

// The property window on the visual page of the one particle type, with the page kept at hand.
class VisualPageTest : public ::testing::Test {
protected:
    void open(bool is3d, ParticleRendererType renderer,
              const emberlume::MaterialInstance& material = {"SpriteUnlitAlpha", true}) {
        // One ImGui context at a time: the last fixture's goes first.
        fixture.reset();
        fixture = std::make_unique<PropertyWindowFixture>(visualAsset(is3d, renderer, material));
        auto owned = std::make_unique<Page>(fixture->driver.selection, fixture->driver.userSettings,
                                            fixture->previews.cache);
        page = owned.get();
        fixture->window.page(PropertyWindow::ObjectKind::particleType, Tab::visual, std::move(owned));
        fixture->selectParticleType(lumeditor::test::typeId);
        ASSERT_TRUE(test::showTab(*fixture, icons::palette));
    }

    // Presses the renderer's settings button and the mesh button in the popup it opens.
    void openMeshDialog() {
        const auto combo = fixture->find(PropertyWindowFixture::inTable("##visual", {"##renderer"}));
        ASSERT_TRUE(combo.has_value());
        const auto settings = alongRow(*combo, PropertyWindowFixture::inTable("##visual", {"renderer", icons::tune}));
        ASSERT_TRUE(settings.has_value());
        fixture->driver.click(*settings);
        fixture->driver.frame();
        ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack.empty()
                                 ? nullptr
                                 : ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
        ASSERT_NE(popup, nullptr);
        // The mesh button is the popup's first item.
        fixture->driver.click(ImVec2(popup->DC.CursorStartPos.x + 10.0f, popup->DC.CursorStartPos.y + 8.0f));
        fixture->driver.frame();
        ASSERT_TRUE(page->meshDialog().isOpen());
    }

    // Moves along the row of the item until the pointer hovers the target (ImGui names a
    // disabled item hovered too, and flags it).
    std::optional<ImVec2> alongRow(ImVec2 row, ImGuiID target) {
        for (float x = 0.0f; x < PropertyWindowFixture::width; x += 3.0f) {
            fixture->driver.moveTo(ImVec2(x, row.y));
            if (GImGui->HoveredId == target) {
                hoveredDisabled = GImGui->HoveredIdDisabled;
                return ImVec2(x, row.y);
            }
        }
        return std::nullopt;
    }

    const emberlume::ParticleType& type() {
        return fixture->driver.asset().effect().particleTypes().at(lumeditor::test::typeId);
    }

    rendering::BuiltInMaterialRepository builtInMaterials;
    std::unique_ptr<PropertyWindowFixture> fixture;
    Page* page = nullptr;
    bool hoveredDisabled = false;
};

TEST_F(VisualPageTest, TheMaterialChoiceOffersTheRenderersBuiltInsTheEffectsOwnAndANewOne) {
    const emberlume::EffectAsset asset = lumeditor::test::assetWith({"SpriteUnlitAlpha", true});
    struct Row {
        const char* name;
        ParticleRendererType renderer;
        emberlume::MaterialInstance instance;
        std::vector<std::string> ids;
        int index;
    };
    const Row rows[] = {
        {"sprite", ParticleRendererType::sprite, {"SpriteUnlitAdditive", true},
         {"SpriteUnlitAlpha", "SpriteUnlitAdditive", "SpriteLitAlpha", "SpriteLitAdditive", lumeditor::test::customMaterialId},
         1},
        {"a sprite material on a trail", ParticleRendererType::trail, {"SpriteUnlitAdditive", true},
         {"TrailUnlitAlpha", "TrailUnlitAdditive", "TrailLitAlpha", "TrailLitAdditive", lumeditor::test::customMaterialId},
         -1},
        {"the effect's own", ParticleRendererType::mesh, {lumeditor::test::customMaterialId, false},
         {"MeshUnlit", "MeshUnlitAlpha", "MeshLit", "MeshLitAlpha", lumeditor::test::customMaterialId}, 4},
        {"a built-in name that is no built-in", ParticleRendererType::mesh, {lumeditor::test::customMaterialId, true},
         {"MeshUnlit", "MeshUnlitAlpha", "MeshLit", "MeshLitAlpha", lumeditor::test::customMaterialId}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Page::MaterialChoice choice = Page::materialChoice(asset.effect(), row.renderer);
        EXPECT_EQ(choice.ids, row.ids);
        ASSERT_EQ(choice.labels.size(), row.ids.size() + 1);
        EXPECT_EQ(choice.labels.back(), "label_new");
        EXPECT_EQ(choice.labels[row.ids.size() - 1], "Glow") << "the effect's materials show their names";
        EXPECT_EQ(choice.indexOf(row.instance), row.index);
    }
}

TEST_F(VisualPageTest, SortingWarnsOnlyForAFoundMaterialThatDoesNotBlendNormally) {
    const emberlume::EffectAsset asset = lumeditor::test::assetWith({"SpriteUnlitAlpha", true});
    struct Row {
        const char* name;
        emberlume::MaterialInstance instance;
        ParticleSortCriterion criterion;
        bool warning;
    };
    const Row rows[] = {
        {"additive by age", {"SpriteUnlitAdditive", true}, ParticleSortCriterion::age, true},
        {"additive unsorted", {"SpriteUnlitAdditive", true}, ParticleSortCriterion::none, false},
        {"normal by distance", {"SpriteUnlitAlpha", true}, ParticleSortCriterion::distance, false},
        {"opaque mesh by age", {"MeshUnlit", true}, ParticleSortCriterion::age, true},
        {"the effect's additive material", {lumeditor::test::customMaterialId, false}, ParticleSortCriterion::age, true},
        {"a material that is gone", {"gone", false}, ParticleSortCriterion::age, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Page::sortingWarning(asset.effect(), row.instance, row.criterion), row.warning);
    }
}

TEST_F(VisualPageTest, TheSettingsButtonIsOffOnlyForA2DSprite) {
    struct Row {
        const char* name;
        bool is3d;
        ParticleRendererType renderer;
        bool enabled;
    };
    const Row rows[] = {
        {"2D sprite", false, ParticleRendererType::sprite, false},
        {"2D trail", false, ParticleRendererType::trail, true},
        {"3D sprite", true, ParticleRendererType::sprite, true},
        {"a mesh in a 2D effect", false, ParticleRendererType::mesh, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.is3d, row.renderer);
        const auto combo = fixture->find(PropertyWindowFixture::inTable("##visual", {"##renderer"}));
        ASSERT_TRUE(combo.has_value());
        const ImGuiID button = PropertyWindowFixture::inTable("##visual", {"renderer", icons::tune});
        ASSERT_TRUE(alongRow(*combo, button).has_value());
        EXPECT_EQ(!hoveredDisabled, row.enabled);
    }
}

TEST_F(VisualPageTest, OpeningTheParameterPopupRecordsNothingAndItClosesWhenTheMaterialGoes) {
    open(true, ParticleRendererType::sprite);
    EventRecorder<ParticleTypeMaterialParametersEvent> parameters;
    const auto combo = fixture->find(PropertyWindowFixture::inTable("##visual", {"##material_selection"}));
    ASSERT_TRUE(combo.has_value());
    const auto button = alongRow(*combo, PropertyWindowFixture::inTable("##visual", {"material", icons::tune}));
    ASSERT_TRUE(button.has_value());
    fixture->driver.click(*button);
    fixture->driver.frame();
    fixture->driver.frame();
    ASSERT_TRUE(ImGui::IsPopupOpen(PropertyWindowFixture::inTable("##visual", {"material", "material_parameter_popup"}),
                                   ImGuiPopupFlags_None));
    EXPECT_TRUE(parameters.events.empty()) << "the instance lacked every value; completing it is no edit";
    EXPECT_TRUE(fixture->driver.undoNames().empty());
    EXPECT_EQ(page->materialPanel().materialParameters().size(),
              builtInMaterials.find("SpriteUnlitAlpha")->parameters().size());

    events::EventChannel::queue(ParticleTypeMaterialEvent{lumeditor::test::typeId, "SpriteUnlitAdditive", true});
    fixture->driver.frame();
    fixture->driver.frame();
    EXPECT_FALSE(ImGui::IsPopupOpen(PropertyWindowFixture::inTable("##visual", {"material", "material_parameter_popup"}),
                                    ImGuiPopupFlags_None));
    EXPECT_TRUE(parameters.events.empty());
}

TEST_F(VisualPageTest, AnImportedMeshIsNamedAndLoadedUnderOneId) {
    open(true, ParticleRendererType::mesh, {"MeshUnlit", true});
    controller::ResourceController resources(fixture->driver.state);
    EventRecorder<ParticleTypeRendererEvent> renderers;
    EventRecorder<MeshResourceLoadEvent> loads;
    const std::filesystem::path mesh = emberlume::test::testDataPath("assets/cube_plain.obj");

    openMeshDialog();
    ASSERT_FALSE(HasFatalFailure());
    page->meshDialog().panel().switchDirectory(mesh.parent_path(), true);
    page->meshDialog().panel().fileNameInput(mesh.filename().string());
    page->meshDialog().closeWithResult(1);
    fixture->driver.frame();
    resources.dispatch();
    fixture->driver.frame();

    ASSERT_EQ(renderers.events.size(), 1u);
    ASSERT_EQ(loads.events.size(), 1u);
    const std::string id = loads.events[0].resourceId;
    EXPECT_EQ(id.rfind("cube_plain.obj", 0), 0u) << id;
    EXPECT_EQ(renderers.events[0].meshRendererSettings.meshResourceId, id);
    EXPECT_EQ(renderers.events[0].renderer, ParticleRendererType::mesh);
    EXPECT_EQ(type().meshRendererSettings().meshResourceId, id);
    EXPECT_EQ(fixture->driver.asset().effect().resources().meshes().count(id), 1u);
}


TEST_F(VisualPageTest, AMeshThatFailsToLoadLeavesTheParticleTypeAsItWas) {
    open(true, ParticleRendererType::mesh, {"MeshUnlit", true});
    controller::ResourceController resources(fixture->driver.state);
    EventRecorder<ParticleTypeRendererEvent> renderers;
    EventRecorder<MeshResourceLoadEvent> loads;
    emberlume::test::TemporaryDirectory folder;
    const std::filesystem::path mesh = folder / "broken.obj";
    std::ofstream(mesh) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n";
    const std::string meshBefore = type().meshRendererSettings().meshResourceId;

    openMeshDialog();
    ASSERT_FALSE(HasFatalFailure());
    page->meshDialog().panel().switchDirectory(folder.path(), true);
    page->meshDialog().panel().fileNameInput("broken.obj");
    page->meshDialog().closeWithResult(1);
    fixture->driver.frame();
    resources.dispatch();
    fixture->driver.frame();
    fixture->driver.frame();

    ASSERT_EQ(loads.events.size(), 1u);
    EXPECT_EQ(fixture->driver.asset().effect().resources().meshes().count(loads.events[0].resourceId), 0u);
    EXPECT_TRUE(renderers.events.empty()) << "the particle type named a mesh that is not there";
    EXPECT_EQ(type().meshRendererSettings().meshResourceId, meshBefore);
    EXPECT_TRUE(fixture->driver.undoNames().empty());
}
}
}
