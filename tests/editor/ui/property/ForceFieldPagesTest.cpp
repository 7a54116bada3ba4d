/*
 * Drives the physics tab of the property window with simulated pointer and keyboard input and
 * checks what arrives in the effect. A test builds a window on the effect from fieldAsset, selects
 * a field, brings up the tab by its wind icon and then finds widgets by their recomputed ImGui
 * ids. Outcomes are read back through fieldOf, which looks into the live effect, and from recorded
 * events and the undo names. The order matters: a widget can be found only once its node is
 * selected and its tab is showing.
 */
#include "tests/editor/ui/property/PagesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/events/ForceFieldEvents.h"
#include "editor/ui/property/ForceFieldPhysicsPropertyPage.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/VectorField.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::ui {
namespace {

using test::EventRecorder;
using test::PropertyWindowFixture;
using Tab = PropertyWindow::Tab;

// These ids follow the order in which fieldAsset adds the nodes, counted from 0. A field inserted
// or moved there has to be renumbered here, or fieldOf casts to the wrong type.
const emberlume::id_t attractionId{0u};
const emberlume::id_t accelerationId{1u};
const emberlume::id_t vectorId{2u};
const emberlume::id_t noiseId{3u};
const emberlume::id_t dragId{4u};

// One field of each type and the two particle types of the property tests' effect.
emberlume::EffectAsset fieldAsset(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    auto& scene = asset.effect().sceneGraph();
    scene.add<emberlume::AttractionField>(emberlume::id_t()).name("Attraction");
    scene.add<emberlume::AccelerationField>(emberlume::id_t()).name("Acceleration");
    scene.add<emberlume::VectorField>(emberlume::id_t()).name("Vectors");
    scene.add<emberlume::NoiseField>(emberlume::id_t()).name("Noise");
    scene.add<emberlume::DragField>(emberlume::id_t()).name("Drag");
    asset.effect().particleTypes().add().name("Sparks");
    asset.effect().particleTypes().add().name("Smoke");
    return asset;
}

template <typename T>
const T& fieldOf(PropertyWindowFixture& fixture, emberlume::id_t id) {
    // The cast to a reference throws std::bad_cast when the node has another type, so a wrong id
    // stops the test here. The result points into the live effect and is looked up again after an
    // edit.
    return dynamic_cast<const T&>(fixture.driver.asset().effect().sceneGraph().at(id));
}

TEST(ForceFieldPagesTest, ThePhysicsRowsFollowTheFieldsType) {
    struct Row {
        const char* name;
        emberlume::id_t field;
        // The number of table rows on the whole page, not just those with a value input.
        int rows;
        // The key of a value input that has to be on the page; its presence is checked, its
        // position is not.
        const char* lastValue;
    };
    const Row rows[] = {
        {"attraction: the strength only", attractionId, 1, "property_force_strength"},
        {"acceleration", accelerationId, 5, "property_force_acceleration_direction_variance"},
        {"vector", vectorId, 4, "property_force_vector_tightness"},
        {"noise", noiseId, 8, "property_force_noise_animation_time_base"},
        {"drag", dragId, 3, "property_force_drag_size_influence"},
    };
    PropertyWindowFixture fixture(fieldAsset(true));
    fixture.selectNode(attractionId);
    // The tab is opened once, for the attraction field. The loop then relies on the window staying
    // on physics while the selection moves from field to field, which the assertion on currentTab
    // guards.
    ASSERT_TRUE(test::showTab(fixture, icons::windPower));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fixture.selectNode(row.field);
        ASSERT_EQ(fixture.window.currentTab(), Tab::physics);
        EXPECT_EQ(test::tableRows("##physics"), row.rows);
        EXPECT_TRUE(fixture.find(PropertyWindowFixture::valueInput("##physics", row.lastValue)).has_value());
    }
}

TEST(ForceFieldPagesTest, TheGridKeepsToItsRangeAndTheButtonRegeneratesIt) {
    struct Row {
        const char* name;
        bool is3d;
        // Goes into the first component, x, as text; z is not typed into.
        const char* typed;
        // Empty when the size stays as it was.
        std::optional<std::int32_t> x;
        std::int32_t z;
    };
    // The expected sizes run from 1 to 100. 4294967297 is 2^32 + 1, so cutting it to 32 bits
    // before the range check would give 1; the expected 100 shows that the range is applied to the
    // full number.
    const Row rows[] = {
        {"3D, beyond the top", true, "500", 100, 1},
        {"3D, below the bottom", true, "-3", 1, 1},
        {"2D keeps z as stored", false, "7", 7, 1},
        {"negative", true, "-5", 1, 1},
        {"exponent", true, "1e38", 100, 1},
        {"beyond 32 bits", true, "4294967297", 100, 1},
        {"no number", true, "abc", std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window and effect for each row, so that a size typed in one row is not the stored
        // size of the next.
        PropertyWindowFixture fixture(fieldAsset(row.is3d));
        fixture.selectNode(accelerationId);
        ASSERT_TRUE(test::showTab(fixture, icons::windPower));
        EventRecorder<ForceFieldAccelerationGridEvent> grids;
        const ImGuiID grid = PropertyWindowFixture::inTable("##physics", {"##force_grid"});
        const int first = 0;
        // Rebuilds the id ImGui gives the first input of a multi-component field: the label's id,
        // then the component index 0 pushed as an int, then an empty label.
        const ImGuiID firstComponent = ImHashStr("", 0, ImHashData(&first, sizeof(first), grid));
        const auto at = fixture.find(firstComponent);
        ASSERT_TRUE(at.has_value());
        // Copied before typing, because it is both the expected size for text that is no number
        // and the measure of whether an event is due.
        const std::int32_t before = fieldOf<emberlume::AccelerationField>(fixture, accelerationId).accelerationGridSizeX();
        fixture.type(*at, row.typed);
        fixture.driver.frame();
        const auto& field = fieldOf<emberlume::AccelerationField>(fixture, accelerationId);
        const std::int32_t x = row.x.value_or(before);
        EXPECT_EQ(field.accelerationGridSizeX(), x);
        EXPECT_EQ(field.accelerationGridSizeZ(), row.z);
        // For "abc" x falls back to the size before, so no event is due; "500" ends at 100 and
        // sends one, unless 100 was stored already.
        EXPECT_EQ(grids.events.size(), x == before ? 0u : 1u) << "an unchanged size sends nothing";

        // The button sends the stored sizes again, which fills the grid anew.
        grids.events.clear();
        const ImGuiID regenerate = PropertyWindowFixture::inTable("##physics", {icons::diceMultiple});
        std::optional<ImVec2> button;
        // The button's place depends on the layout, so the pointer sweeps right from the size
        // input in steps of 3 pixels, on the same height, until ImGui reports the button's id as
        // hovered. Reaching the window's width without a hit leaves the position empty.
        for (float x = at->x; x < PropertyWindowFixture::width && !button; x += 3.0f) {
            fixture.driver.moveTo(ImVec2(x, at->y));
            if (GImGui->HoveredId == regenerate) {
                button = ImVec2(x, at->y);
            }
        }
        ASSERT_TRUE(button.has_value()) << "the button follows the sizes on their line";
        fixture.pause();
        fixture.driver.click(*button);
        fixture.driver.frame();
        ASSERT_EQ(grids.events.size(), 1u);
        // The event carries the size after the range was applied: for the typed "500" it is 100,
        // not 500.
        EXPECT_EQ(grids.events[0].gridSizeX, x);
        EXPECT_EQ(grids.events[0].gridSizeZ, row.z);
    }
}

// The octaves are a 64-bit integer property of 1 to 16: typed text is read as a number and held
// to that range, and text that is no number keeps the 4 stored.
TEST(ForceFieldPagesTest, TypedOctavesKeepToTheirRange) {
    struct Row {
        const char* name;
        const char* typed;
        std::int64_t expected;
    };
    // 4294967297 cut to 32 bits would be 1, a valid octave count that would go unnoticed; 16 shows
    // that the 64-bit number was compared whole.
    const Row rows[] = {
        {"inside", "9", 9},
        {"negative", "-5", 1},
        {"exponent", "1e38", 16},
        {"beyond 32 bits", "4294967297", 16},
        {"no number", "abc", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PropertyWindowFixture fixture(fieldAsset(true));
        fixture.selectNode(noiseId);
        ASSERT_TRUE(test::showTab(fixture, icons::windPower));
        const auto at = fixture.find(PropertyWindowFixture::valueInput("##physics", "property_force_noise_octaves"));
        ASSERT_TRUE(at.has_value());
        fixture.type(*at, row.typed);
        EXPECT_EQ(fieldOf<emberlume::NoiseField>(fixture, noiseId).noiseOctaves().baseValue(), row.expected);
        // An expected 4 marks the row that edits nothing, as 4 is the stored value. The other rows
        // leave exactly one undo entry.
        EXPECT_EQ(fixture.driver.undoNames().size(), row.expected == 4 ? 0u : 1u);
    }
}

TEST(ForceFieldPagesTest, TheAnimationRowsAreDisabledWhileTheNoiseStandsStill) {
    PropertyWindowFixture fixture(fieldAsset(true));
    fixture.selectNode(noiseId);
    ASSERT_TRUE(test::showTab(fixture, icons::windPower));
    const ImGuiID timeScale = PropertyWindowFixture::valueInput("##physics", "property_force_noise_animation_time_scale");
    const auto box = fixture.find(PropertyWindowFixture::inTable("##physics", {"##animated"}));
    ASSERT_TRUE(box.has_value());
    // Accepts either starting state: the box is clicked only when the noise stands still, so the
    // checks below start from an animated field.
    if (!fieldOf<emberlume::NoiseField>(fixture, noiseId).noiseAnimated()) {
        fixture.driver.click(*box);
        fixture.driver.frame();
    }
    ASSERT_TRUE(fieldOf<emberlume::NoiseField>(fixture, noiseId).noiseAnimated());
    const auto field = fixture.find(timeScale);
    ASSERT_TRUE(field.has_value());
    // Reads the hover state that the search above left behind, so nothing may move the pointer in
    // between.
    EXPECT_FALSE(GImGui->HoveredIdDisabled) << "enabled while animated";

    fixture.pause();
    fixture.driver.click(*box);
    fixture.driver.frame();
    EXPECT_FALSE(fieldOf<emberlume::NoiseField>(fixture, noiseId).noiseAnimated());
    // The click on the box took the pointer away from the field. ImGui still reports a disabled
    // item as hovered and marks it through HoveredIdDisabled, so both values are needed to tell a
    // disabled field from a missing one.
    fixture.driver.moveTo(*field);
    fixture.driver.frame();
    EXPECT_EQ(GImGui->HoveredId, timeScale);
    EXPECT_TRUE(GImGui->HoveredIdDisabled) << "the field is disabled";
}

TEST(ForceFieldPagesTest, TheVectorFieldDialogOpensWhereTheLastFileCameFrom) {
    const std::filesystem::path file = emberlume::test::testDataPath("assets/wind.fga");
    PropertyWindowFixture fixture(fieldAsset(true));
    auto owned = std::make_unique<ForceFieldPhysicsPropertyPage>(fixture.driver.selection, fixture.driver.userSettings,
                                                                 fixture.previews.cache);
    // Taken before the move below, which leaves owned empty. The window owns the page from then
    // on, and the pointer is good only while the window keeps it.
    ForceFieldPhysicsPropertyPage* page = owned.get();
    fixture.window.page(PropertyWindow::ObjectKind::forceField, Tab::physics, std::move(owned));
    fixture.selectNode(vectorId);
    ASSERT_TRUE(test::showTab(fixture, icons::windPower));
    EventRecorder<ForceFieldVectorFieldResourceEvent> imports;
    const auto button = fixture.find(PropertyWindowFixture::inTable("##physics", {"vectorfield_resource", "label_loadfromfile"}));
    ASSERT_TRUE(button.has_value()) << "a field without a resource offers to load one";
    fixture.driver.click(*button);
    fixture.driver.frame();
    // The page asked the dialog for the vector field files only.
    EXPECT_EQ(page->fileFilter(), "label_vectorfield (.fga) {.fga}");
    ASSERT_TRUE(page->vectorFieldDialog().isOpen());
    // Stands in for the user's choice in the file dialog: directory and name are set first, then
    // the dialog is closed with 1, the result that leads to an import.
    page->vectorFieldDialog().panel().switchDirectory(file.parent_path(), true);
    page->vectorFieldDialog().panel().fileNameInput(file.filename().string());
    page->vectorFieldDialog().closeWithResult(1);
    fixture.driver.frame();
    fixture.driver.frame();
    ASSERT_EQ(imports.events.size(), 1u);
    EXPECT_EQ(imports.events[0].forceFieldId, vectorId);
    EXPECT_EQ(imports.events[0].path, file);
    EXPECT_EQ(page->fileDirectory(), file.parent_path());
    const auto& field = fieldOf<emberlume::VectorField>(fixture, vectorId);
    const auto& resources = fixture.driver.asset().effect().resources().vectorFields();
    // The field holds just the id of its resource, so that id has to name an entry stored in the
    // effect.
    ASSERT_EQ(resources.count(field.vectorFieldResourceId()), 1u);
    // Now the button shows the file's name.
    EXPECT_TRUE(fixture.find(PropertyWindowFixture::inTable("##physics", {"vectorfield_resource", "wind.fga"})).has_value());
}

}
}
