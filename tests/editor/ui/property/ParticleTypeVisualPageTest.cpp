/*
 * Drives the visual page of a particle type inside a live property window and checks the events it
 * sends as well as the asset once those events are handled. A test builds an asset and passes it
 * to open, which renews the window and leaves the page selected and shown. The test then finds a
 * widget by its ImGui ID, clicks, types, picks or drags, and reads an EventRecorder created after
 * open. Helpers that search for a widget return an empty result on a miss, so their callers check
 * it before going on. Two tests need no window and call the page's static functions directly.
 */
#include "tests/editor/ui/property/PagesFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/controller/ResourceController.h"
#include "editor/events/EditorRequestEvents.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/events/ResourceEvents.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/ui/property/ParticleTypeVisualPropertyPage.h"
#include "tests/editor/ui/property/MaterialTestAssets.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::ui {
namespace {

using emberlume::ParticleRendererType;
using emberlume::ParticleSortCriterion;
using test::EventRecorder;
using test::PropertyWindowFixture;
using Page = ParticleTypeVisualPropertyPage;
using Tab = PropertyWindow::Tab;

// Whether an effect is 3D is given to its constructor, so a fresh effect is built and takes over
// the particle types and resources of the prepared asset; nothing else is carried over. The
// renderer is set last, on the effect that stays in the asset.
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
    // The material is not matched to the renderer: open(false, ParticleRendererType::trail) shows
    // a trail that carries a sprite material. Tests that care about the pairing pass their own.
    void open(bool is3d, ParticleRendererType renderer,
              const emberlume::MaterialInstance& material = {"SpriteUnlitAlpha", true}) {
        open(visualAsset(is3d, renderer, material));
    }

    // May be called again within one test, as the table tests do for each row. Every call replaces
    // the window, the page and the asset copy being edited, so page, popup pointers and references
    // from type() must not be kept across it.
    void open(const emberlume::EffectAsset& asset) {
        // One ImGui context at a time: the last fixture's goes first.
        fixture.reset();
        // Assigning alone would overlap two fixtures, because make_unique builds the new one
        // before the old one is destroyed.
        fixture = std::make_unique<PropertyWindowFixture>(asset);
        auto owned = std::make_unique<Page>(fixture->driver.selection, fixture->driver.userSettings,
                                            fixture->previews.cache);
        // The plain pointer has to be taken before the move, which leaves owned empty. From then
        // on the window owns the page.
        page = owned.get();
        fixture->window.page(PropertyWindow::ObjectKind::particleType, Tab::visual, std::move(owned));
        fixture->selectParticleType(lumeditor::test::typeId);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(test::showTab(*fixture, icons::palette));
    }

    // Presses the renderer's settings button; the popup it opens.
    ImGuiWindow* openRendererSettings() {
        // A function that returns a value cannot use ASSERT, so a miss is recorded with EXPECT and
        // reported as a null popup; callers must check for null. The combo is looked up first
        // because it gives the height of the row that the button shares.
        const auto combo = fixture->find(PropertyWindowFixture::inTable("##visual", {"##renderer"}));
        EXPECT_TRUE(combo.has_value());
        if (!combo) {
            return nullptr;
        }
        // The material row has a button with the same icon, so the ID path names the renderer row
        // to tell the two apart.
        const auto settings = alongRow(*combo, PropertyWindowFixture::inTable("##visual", {"renderer", icons::tune}));
        EXPECT_TRUE(settings.has_value());
        if (!settings) {
            return nullptr;
        }
        fixture->pause();
        fixture->driver.click(*settings);
        fixture->driver.frame();
        return PropertyWindowFixture::topPopup();
    }

    // Where the pointer hovers the popup's item with this label.
    std::optional<ImVec2> inPopup(ImGuiWindow* popup, const char* label) {
        // The hash is seeded with the popup's own ID, so only an item placed directly in the popup
        // is found, not one under a further pushed ID.
        return fixture->findIn(popup, ImHashStr(label, 0, popup->ID), {12.0f, 40.0f, 80.0f});
    }

    // Presses the renderer's settings button and the mesh button in the popup it opens.
    void openMeshDialog() {
        ImGuiWindow* popup = openRendererSettings();
        ASSERT_NE(popup, nullptr);
        // The mesh button is the popup's first item.
        fixture->driver.click(ImVec2(popup->DC.CursorStartPos.x + 10.0f, popup->DC.CursorStartPos.y + 8.0f));
        fixture->driver.frame();
        // This ends the helper alone, so callers ask HasFatalFailure before they touch the dialog.
        ASSERT_TRUE(page->meshDialog().isOpen());
    }

    // Moves along the row of the item until the pointer hovers the target (ImGui names a
    // disabled item hovered too, and flags it).
    std::optional<ImVec2> alongRow(ImVec2 row, ImGuiID target) {
        // The sweep starts at the left edge and keeps the row's height. It stops at the first hit,
        // which lies near the item's left end. An item narrower than the step of 3 pixels could be
        // stepped over.
        for (float x = 0.0f; x < PropertyWindowFixture::width; x += 3.0f) {
            fixture->driver.moveTo(ImVec2(x, row.y));
            if (GImGui->HoveredId == target) {
                // Copied at the moment of the hit, since ImGui works out the hover state anew in
                // each frame.
                hoveredDisabled = GImGui->HoveredIdDisabled;
                return ImVec2(x, row.y);
            }
        }
        return std::nullopt;
    }

    // Looks the particle type up afresh on each call, so it shows the state after the events
    // handled so far. Copy a value that is to be compared after a later change.
    const emberlume::ParticleType& type() {
        return fixture->driver.asset().effect().particleTypes().at(lumeditor::test::typeId);
    }

    // A source for the expected number of parameters that does not go through the page.
    rendering::BuiltInMaterialRepository builtInMaterials;
    std::unique_ptr<PropertyWindowFixture> fixture;
    // Owned by the window inside the fixture; valid until the next open.
    Page* page = nullptr;
    // Written by alongRow on a hit only. After a miss it still holds the result of an earlier
    // search, so check the returned position before reading it.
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
    // The index is the position in ids: SpriteUnlitAdditive comes second in the sprite list, so 1,
    // and the effect's own material follows four built-ins, so 4. A trail offers no sprite
    // material, which gives -1. The last row shows that the id alone is not enough: the same id
    // with the built-in flag set matches nothing.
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
        // The choice is made from the effect and the renderer alone; the current instance comes in
        // only afterwards, through indexOf.
        const Page::MaterialChoice choice = Page::materialChoice(asset.effect(), row.renderer);
        EXPECT_EQ(choice.ids, row.ids);
        // The labels are one longer than the ids because the entry for a new material has no id
        // yet. With 5 ids there are 6 labels: 4 is the effect's own material and 5 the new one.
        // The size is asserted because the lines below index by it.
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
    // A warning needs three things at once: a sort criterion, a material that can be found, and
    // blending other than normal. Each row without a warning lacks exactly one of them. An opaque
    // material counts as not blending normally, just as an additive one does.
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
    // Neither 2D nor the sprite renderer switches the button off alone: the 2D trail and the 3D
    // sprite both keep it on.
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
        // Asserting the hit first matters here, because hoveredDisabled would otherwise still hold
        // the answer of the row before.
        ASSERT_TRUE(alongRow(*combo, button).has_value());
        EXPECT_EQ(!hoveredDisabled, row.enabled);
    }
}

// The instance of a built-in material starts without values: the panel fills in the defaults
// and sends them in the frame that shows them, and the instance takes them without an undo step.
TEST_F(VisualPageTest, OpeningTheParameterPopupStoresTheDefaultsUnrecordedAndItClosesWhenTheMaterialGoes) {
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
    // The expected count comes from the material's own definitions, so adding a parameter to the
    // material does not break the test.
    const std::size_t definitions = builtInMaterials.find("SpriteUnlitAlpha")->parameters().size();
    // With no definitions an empty event would satisfy the size check below and prove nothing.
    ASSERT_GT(definitions, 0u);
    ASSERT_EQ(parameters.events.size(), 1u) << "the completed values go out once, as the panel opens";
    EXPECT_EQ(parameters.events[0].materialParameters.size(), definitions);
    // The panel, the event and the stored instance must agree. If the instance lacked the values,
    // the panel would be showing something the effect does not contain.
    EXPECT_EQ(page->materialPanel().materialParameters(), parameters.events[0].materialParameters);
    EXPECT_EQ(fixture->driver.asset().effect().particleTypes().at(lumeditor::test::typeId).materialInstance().materialParameters(),
              parameters.events[0].materialParameters);
    EXPECT_TRUE(fixture->driver.undoNames().empty()) << "completing the instance is nobody's edit";
    EXPECT_FALSE(fixture->driver.project().effectCommandStack().hasUnsavedChanges());
    // Emptied so that the last check sees only what follows the change of material.
    parameters.events.clear();

    // The material changes through the event channel and not through the page's own combo, so the
    // page has to notice by itself that the open popup belongs to a material no longer in use.
    events::EventChannel::queue(ParticleTypeMaterialEvent{lumeditor::test::typeId, "SpriteUnlitAdditive", true});
    fixture->driver.frame();
    fixture->driver.frame();
    EXPECT_FALSE(ImGui::IsPopupOpen(PropertyWindowFixture::inTable("##visual", {"material", "material_parameter_popup"}),
                                    ImGuiPopupFlags_None));
    // Values completed for the old material must not be sent once the new one is in place.
    EXPECT_TRUE(parameters.events.empty());
}

TEST_F(VisualPageTest, AnImportedMeshIsNamedAndLoadedUnderOneId) {
    open(true, ParticleRendererType::mesh, {"MeshUnlit", true});
    // Handles the load request when dispatch is called. That lets the test decide at which point
    // between two frames the mesh arrives.
    controller::ResourceController resources(fixture->driver.state);
    EventRecorder<ParticleTypeRendererEvent> renderers;
    EventRecorder<MeshResourceLoadEvent> loads;
    const std::filesystem::path mesh = emberlume::test::testDataPath("assets/cube_plain.obj");

    openMeshDialog();
    ASSERT_FALSE(HasFatalFailure());
    // The directory and the file name are set on the panel directly instead of by clicks through
    // the browser. Both must be in place before the dialog closes, because the next frame lets the
    // page pick up the result.
    page->meshDialog().panel().switchDirectory(mesh.parent_path(), true);
    page->meshDialog().panel().fileNameInput(mesh.filename().string());
    page->meshDialog().closeWithResult(1);
    // The order counts: one frame for the page to request the load, then the dispatch that carries
    // it out, then another frame for the page to react to the finished load.
    fixture->driver.frame();
    resources.dispatch();
    fixture->driver.frame();

    ASSERT_EQ(renderers.events.size(), 1u);
    ASSERT_EQ(loads.events.size(), 1u);
    const std::string id = loads.events[0].resourceId;
    // Searching backwards from position 0 can match only at the start, so this asks for a prefix.
    // The id may carry a suffix after the file name.
    EXPECT_EQ(id.rfind("cube_plain.obj", 0), 0u) << id;
    // The load, the event, the particle type and the effect's resources must share one id. An id
    // generated a second time on the way would leave the particle type naming a mesh that is not
    // stored.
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
    emberlume::test::ScratchFolder folder;
    const std::filesystem::path mesh = folder / "broken.obj";
    // The face refers to vertex 9 while the file has three, which makes the mesh unusable. The
    // stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(mesh) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n";
    // A copy of the string, so that it still holds the earlier id if the asset changes.
    const std::string meshBefore = type().meshRendererSettings().meshResourceId;

    openMeshDialog();
    ASSERT_FALSE(HasFatalFailure());
    page->meshDialog().panel().switchDirectory(folder.path(), true);
    page->meshDialog().panel().fileNameInput("broken.obj");
    page->meshDialog().closeWithResult(1);
    fixture->driver.frame();
    resources.dispatch();
    fixture->driver.frame();
    // One frame more than in the successful import, to give a late renderer event the chance to
    // show up.
    fixture->driver.frame();

    // The request itself must have gone out; otherwise the checks below would pass simply because
    // nothing was attempted.
    ASSERT_EQ(loads.events.size(), 1u);
    EXPECT_EQ(fixture->driver.asset().effect().resources().meshes().count(loads.events[0].resourceId), 0u);
    EXPECT_TRUE(renderers.events.empty()) << "the particle type named a mesh that is not there";
    EXPECT_EQ(type().meshRendererSettings().meshResourceId, meshBefore);
    EXPECT_TRUE(fixture->driver.undoNames().empty());
}
// Typed values keep to the ranges of hue, saturation and value; the alpha is never touched.
TEST_F(VisualPageTest, ColourVarianceKeepsToItsRangesAndLeavesTheAlpha) {
    struct Row {
        const char* name;
        const char* field;
        const char* typed;
        glm::dvec4 expected;
    };
    // Hue in degrees, saturation, value and alpha. All four differ, so a value written to the
    // wrong component shows up in the comparison.
    const glm::dvec4 stored(10.0, 0.2, 0.3, 0.7);
    // Hue stops at its bounds and does not go round the circle: 400 becomes 360 and not 40, and -5
    // becomes 0 and not 355.
    const Row rows[] = {
        {"hue beyond 360", "##color_variance_hue", "400", {360.0, 0.2, 0.3, 0.7}},
        {"hue below nothing", "##color_variance_hue", "-5", {0.0, 0.2, 0.3, 0.7}},
        {"saturation above one", "##color_variance_saturation", "2", {10.0, 1.0, 0.3, 0.7}},
        {"value inside", "##color_variance_value", "0.5", {10.0, 0.2, 0.5, 0.7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = visualAsset(true, ParticleRendererType::sprite, {"SpriteUnlitAlpha", true});
        // Set before open, which hands the asset to the window.
        asset.effect().particleTypes().at(lumeditor::test::typeId).colorVariance().baseValue(stored);
        open(asset);
        EventRecorder<ParticleTypeColorVarianceEvent> sent;
        const auto field = fixture->find(PropertyWindowFixture::inTable("##visual", {row.field}));
        ASSERT_TRUE(field.has_value());
        fixture->type(*field, row.typed);
        // Typing several characters must still end in a single event, so one edit is one change.
        ASSERT_EQ(sent.events.size(), 1u);
        EXPECT_EQ(sent.events[0].objectId, lumeditor::test::typeId);
        // The comparison is exact, so the untouched components must come back bit for bit. Passing
        // 0.2 or 0.7 through a float on the way would already fail.
        EXPECT_EQ(sent.events[0].property.baseValue(), row.expected);
        EXPECT_EQ(type().colorVariance().baseValue(), row.expected);
    }
}

TEST_F(VisualPageTest, DraggingTheHuePast360StopsThere) {
    emberlume::EffectAsset asset = visualAsset(true, ParticleRendererType::sprite, {"SpriteUnlitAlpha", true});
    asset.effect().particleTypes().at(lumeditor::test::typeId).colorVariance().baseValue(glm::dvec4(355.0, 0.2, 0.3, 0.7));
    open(asset);
    EventRecorder<ParticleTypeColorVarianceEvent> sent;
    const auto hue = fixture->find(PropertyWindowFixture::inTable("##visual", {"##color_variance_hue"}));
    ASSERT_TRUE(hue.has_value());
    // A tenth of a degree a pixel: 200 pixels would reach 375.
    fixture->drag(*hue, 200.0f, 20);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(sent.events.empty());
    // A drag may send several events on its way, and each of them has to respect the bound, not
    // just the last.
    for (const ParticleTypeColorVarianceEvent& event : sent.events) {
        EXPECT_LE(event.property.baseValue().x, 360.0);
        EXPECT_EQ(event.property.baseValue().w, 0.7);
    }
    EXPECT_EQ(type().colorVariance().baseValue(), glm::dvec4(360.0, 0.2, 0.3, 0.7));
}

// Reading the text into 32 unsigned bits would turn -3 into 4294967293, which then stops at 999,
// and 4294967297 into 1. The rows expect 0 and 999, so the range has to be applied before the
// conversion.
TEST_F(VisualPageTest, TheLayerStaysWithinNothingAnd999) {
    struct Row {
        const char* name;
        const char* typed;
        std::uint32_t expected;
    };
    // A sign never wraps the unsigned field around, an exponent is never dropped, a number
    // beyond the type stops at the bound, and text that is no number keeps the layer.
    const Row rows[] = {
        {"inside", "12", 12},
        {"above", "1500", 999},
        {"below", "-3", 0},
        {"negative", "-5", 0},
        {"exponent", "1e38", 999},
        {"beyond 32 bits", "4294967297", 999},
        {"no number", "abc", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = visualAsset(true, ParticleRendererType::sprite, {"SpriteUnlitAlpha", true});
        // The starting layer lies inside the range and differs from every result that a valid
        // number gives, so a change can be told from no change.
        asset.effect().particleTypes().at(lumeditor::test::typeId).layer(4);
        open(asset);
        EventRecorder<ParticleTypeLayerEvent> sent;
        const auto layer = fixture->find(PropertyWindowFixture::inTable("##visual", {"##layer"}));
        ASSERT_TRUE(layer.has_value());
        fixture->type(*layer, row.typed);
        EXPECT_EQ(type().layer(), row.expected);
        // The starting layer doubles as the mark for rejected input: a row that expects 4 must
        // also send nothing.
        if (row.expected == 4) {
            EXPECT_TRUE(sent.events.empty());
            continue;
        }
        ASSERT_EQ(sent.events.size(), 1u);
        EXPECT_EQ(sent.events[0].particleTypeId, lumeditor::test::typeId);
        EXPECT_EQ(sent.events[0].layer, row.expected);
    }
}

// A trail smoothed by a spline, 100 segments, texture turned left and repeated 2.5 times.
emberlume::EffectAsset smoothTrailAsset() {
    using Trail = emberlume::ParticleTrailRendererSettings;
    // The tests below repeat these four settings in their expected values, so a change here has to
    // be made there as well.
    emberlume::EffectAsset asset = visualAsset(true, ParticleRendererType::trail, {"TrailUnlitAlpha", true});
    Trail& trail = asset.effect().particleTypes().at(lumeditor::test::typeId).trailRendererSettings();
    trail.smoothingMethod = Trail::SmoothingMethod::spline;
    trail.smoothingSegments = 100;
    trail.textureRotation = Trail::TextureRotation::left;
    trail.textureUVFactor = 2.5;
    return asset;
}

TEST_F(VisualPageTest, UncheckingSmoothSendsNoSmoothingAndDisablesTheSegments) {
    using Trail = emberlume::ParticleTrailRendererSettings;
    open(smoothTrailAsset());
    EventRecorder<ParticleTypeRendererEvent> sent;
    ImGuiWindow* popup = openRendererSettings();
    ASSERT_NE(popup, nullptr);
    const auto smooth = inPopup(popup, "label_smooth");
    ASSERT_TRUE(smooth.has_value());
    fixture->pause();
    fixture->driver.click(*smooth);
    fixture->driver.frame();
    ASSERT_EQ(sent.events.size(), 1u);
    // Refers into the recorder's list, so it is read before any further input could add an event
    // to that list.
    const ParticleTypeRendererEvent& event = sent.events[0];
    EXPECT_EQ(event.particleTypeId, lumeditor::test::typeId);
    EXPECT_EQ(event.renderer, ParticleRendererType::trail);
    // Only the method changes; the 100 segments stay stored although they have no effect for now.
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(event.trailRendererSettings, (Trail{Trail::SmoothingMethod::none, 100, Trail::TextureRotation::left, 2.5}));
    EXPECT_EQ(type().trailRendererSettings().smoothingMethod, Trail::SmoothingMethod::none);

    // The segments field can be hovered only while the popup is still open, so the click on the
    // checkbox must not have closed it.
    ASSERT_TRUE(ImGui::IsPopupOpen(popup->PopupId, ImGuiPopupFlags_None));
    const auto segments = inPopup(popup, "label_segments");
    ASSERT_TRUE(segments.has_value());
    // Read from ImGui directly, because inPopup does not fill hoveredDisabled the way alongRow
    // does.
    EXPECT_TRUE(GImGui->HoveredIdDisabled) << "the segment count has no use without smoothing";
}

TEST_F(VisualPageTest, TrailSegmentsStayWithin10And10000) {
    using Trail = emberlume::ParticleTrailRendererSettings;
    struct Row {
        const char* name;
        const char* typed;
        std::uint32_t expected;
    };
    // A wrapped value would land on the opposite bound: -5 would become 4294967291 and stop at
    // 10000, while 4294967297 would become 1 and stop at 10. The rows expect the reverse.
    const Row rows[] = {
        {"inside", "250", 250},
        {"below", "5", 10},
        {"above", "20000", 10000},
        {"negative", "-5", 10},
        {"exponent", "1e38", 10000},
        {"beyond 32 bits", "4294967297", 10000},
        {"no number", "abc", 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(smoothTrailAsset());
        EventRecorder<ParticleTypeRendererEvent> sent;
        ImGuiWindow* popup = openRendererSettings();
        ASSERT_NE(popup, nullptr);
        const auto segments = inPopup(popup, "label_segments");
        ASSERT_TRUE(segments.has_value());
        fixture->type(*segments, row.typed);
        // 100 is the stored count and marks the row whose text is refused: no event, and the old
        // count remains.
        if (row.expected == 100) {
            EXPECT_TRUE(sent.events.empty());
            EXPECT_EQ(type().trailRendererSettings().smoothingSegments, 100u);
            continue;
        }
        ASSERT_EQ(sent.events.size(), 1u);
        // The event carries the trail settings as a whole, so the three that were not edited must
        // travel along unchanged.
        EXPECT_EQ(sent.events[0].trailRendererSettings,
                  (Trail{Trail::SmoothingMethod::spline, row.expected, Trail::TextureRotation::left, 2.5}));
        EXPECT_EQ(type().trailRendererSettings().smoothingSegments, row.expected);
    }
}

// Entries: the four sprite built-ins, the effect's own material, then a new one.
TEST_F(VisualPageTest, TheMaterialChoiceSendsTheEntrysIdAndWhetherItIsBuiltIn) {
    struct Row {
        const char* name;
        int entry;
        std::string id;
        bool builtIn;
    };
    // Entry 5 lies one past the last id, which is how the page can tell a new material from an
    // existing one.
    const Row rows[] = {
        {"a built-in", 1, "SpriteUnlitAdditive", true},
        {"the effect's own", 4, lumeditor::test::customMaterialId, false},
        {"a new one", 5, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(true, ParticleRendererType::sprite);
        EventRecorder<ParticleTypeMaterialEvent> sent;
        fixture->pick(PropertyWindowFixture::inTable("##visual", {"##material_selection"}), row.entry);
        ASSERT_EQ(sent.events.size(), 1u);
        EXPECT_EQ(sent.events[0].particleTypeId, lumeditor::test::typeId);
        EXPECT_EQ(sent.events[0].materialId, row.id);
        EXPECT_EQ(sent.events[0].builtInMaterial, row.builtIn);
        EXPECT_EQ(type().materialInstance().builtInMaterial(), row.builtIn);
        // The id on the particle type is compared only where the row names one; for a new material
        // the built-in flag is what can be checked.
        if (!row.id.empty()) {
            EXPECT_EQ(type().materialInstance().materialId(), row.id);
        }
    }
}

TEST_F(VisualPageTest, OnlyTheEffectsOwnMaterialCanBeEdited) {
    struct Row {
        const char* name;
        emberlume::MaterialInstance instance;
        bool enabled;
    };
    // Not being built-in is not enough to be editable: the material must also exist in the effect,
    // so the last row stays disabled.
    const Row rows[] = {
        {"a built-in", {"SpriteUnlitAlpha", true}, false},
        {"the effect's own", {lumeditor::test::customMaterialId, false}, true},
        {"a material that is gone", {"gone", false}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(true, ParticleRendererType::sprite, row.instance);
        EventRecorder<MaterialEditRequestEvent> requests;
        const auto combo = fixture->find(PropertyWindowFixture::inTable("##visual", {"##material_selection"}));
        ASSERT_TRUE(combo.has_value());
        const auto button =
            alongRow(*combo, PropertyWindowFixture::inTable("##visual", {"material", icons::checkerboard}));
        ASSERT_TRUE(button.has_value());
        EXPECT_EQ(!hoveredDisabled, row.enabled);
        fixture->pause();
        // The button is clicked even when it is disabled, to show that no request leaves the page
        // in that case.
        fixture->driver.click(*button);
        fixture->driver.frame();
        ASSERT_EQ(requests.events.size(), row.enabled ? 1u : 0u);
        if (row.enabled) {
            EXPECT_EQ(requests.events[0].materialId, row.instance.materialId());
        }
    }
}

// The chosen renderer goes out with every renderer's settings as stored.
TEST_F(VisualPageTest, TheRendererChoiceSendsTheChosenTypeWithTheStoredSettings) {
    struct Row {
        const char* name;
        bool is3d;
        ParticleRendererType stored;
        int entry;
        // Empty where the combo has no such entry, in which case no event is expected and the
        // renderer must stay.
        std::optional<ParticleRendererType> expected;
    };
    // The entries run sprite 0, trail 1, mesh 2. A 2D effect ends after trail, so picking 2 there
    // finds nothing.
    const Row rows[] = {
        {"3D sprite to mesh", true, ParticleRendererType::sprite, 2, ParticleRendererType::mesh},
        {"3D mesh to trail", true, ParticleRendererType::mesh, 1, ParticleRendererType::trail},
        {"2D trail to sprite", false, ParticleRendererType::trail, 0, ParticleRendererType::sprite},
        {"2D has no mesh entry", false, ParticleRendererType::sprite, 2, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = smoothTrailAsset();
        // The dimension is fixed at construction, so the effect is rebuilt for the row. The lambda
        // reads the old effect and returns a finished new one before the assignment replaces it.
        asset.effect() = [&] {
            emberlume::Effect effect(row.is3d);
            effect.particleTypes() = asset.effect().particleTypes();
            effect.resources() = asset.effect().resources();
            return effect;
        }();
        // Taken after the effect has been replaced; a reference into the old particle types would
        // no longer belong to the asset that is opened.
        emberlume::ParticleType& stored = asset.effect().particleTypes().at(lumeditor::test::typeId);
        stored.renderer(row.stored);
        // Sprite and mesh get different criteria, so settings that were mixed up between the two
        // renderers would be noticed.
        stored.spriteRendererSettings().sortCriterion = ParticleSortCriterion::age;
        stored.meshRendererSettings().sortCriterion = ParticleSortCriterion::distance;
        // A full copy of the particle type as it goes into the window, against which the settings
        // in the event are compared.
        const emberlume::ParticleType before = stored;
        open(asset);
        EventRecorder<ParticleTypeRendererEvent> sent;
        fixture->pick(PropertyWindowFixture::inTable("##visual", {"##renderer"}), row.entry);
        ASSERT_EQ(sent.events.size(), row.expected ? 1u : 0u);
        if (!row.expected) {
            EXPECT_EQ(type().renderer(), row.stored);
            continue;
        }
        const ParticleTypeRendererEvent& event = sent.events[0];
        EXPECT_EQ(event.particleTypeId, lumeditor::test::typeId);
        // The dereference is covered by the continue above, which has already left for rows
        // without an expected renderer.
        EXPECT_EQ(event.renderer, *row.expected);
        EXPECT_EQ(event.spriteRendererSettings, before.spriteRendererSettings());
        EXPECT_EQ(event.trailRendererSettings, before.trailRendererSettings());
        EXPECT_EQ(event.meshRendererSettings, before.meshRendererSettings());
        EXPECT_EQ(type().renderer(), *row.expected);
    }
}
}
}
