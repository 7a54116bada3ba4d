/*
 * Drives the property window with simulated clicks, drags and typing, then checks what arrives in
 * the effect, the undo list and the event channel. A test prepares an asset, builds a fixture from
 * it, selects an object so that its page is drawn, and locates a widget by its ImGui id or by the
 * geometry of a popup or list. After the gesture it reads the effect back through the driver.
 * Where a case must change nothing, the unchanged value is checked together with an event count or
 * the undo list, because sending the old value again would otherwise go unnoticed.
 */
#include "tests/editor/ui/property/PropertyWindowFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "editor/events/ColliderEvents.h"
#include "editor/events/EditorRequestEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/PropertySelectionEvents.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {
namespace {

using emberlume::ParticleEmitter;
using property::EffectPropertyId;
using test::PropertyWindowFixture;
using Tab = PropertyWindow::Tab;

// Looks the node up on every call. An edit may replace the nodes, as AssetReplacement does below,
// and a reference kept from before would then dangle. If the id belongs to another kind of node,
// the reference cast throws std::bad_cast and the test fails there.
const ParticleEmitter& emitter(PropertyWindowFixture& fixture) {
    return dynamic_cast<const ParticleEmitter&>(fixture.driver.asset().effect().sceneGraph().at(test::emitterId));
}

// Same rule as for emitter(): call it again after each gesture instead of keeping the reference.
// The vertex and exclusion tests read their results through it.
const emberlume::LineCollider& line(PropertyWindowFixture& fixture) {
    return dynamic_cast<const emberlume::LineCollider&>(
        fixture.driver.asset().effect().sceneGraph().at(test::lineColliderId));
}

// The tabs of each kind, and the switch to general when the new object has no page for the tab
// shown.
TEST(PropertyPagesTest, TabsSwitchWithTheKindOfTheSelectedObject) {
    // The flags stand in tab order. The first is general and the last physics, as the line
    // collider shows: it has {true, false, false, true} and its physics tab can be selected.
    PropertyWindowFixture fixture(test::propertyTestAsset(false));
    fixture.selectParticleType(test::sparksId);
    EXPECT_EQ(test::availableTabs(fixture.window), (std::vector<bool>{true, true, true, true}));
    fixture.selectTab(Tab::motion);
    EXPECT_EQ(fixture.window.currentTab(), Tab::motion);
    // ImGui keeps a table record only once the table has been begun, so a non-null result shows
    // that the motion page was really drawn, beyond the tab value having changed.
    EXPECT_NE(ImGui::TableFindByID(PropertyWindowFixture::tableId("##motion")), nullptr);

    // Motion is still the current tab here and a line collider has no motion page, which forces
    // the switch to general.
    fixture.selectNode(test::lineColliderId);
    EXPECT_EQ(fixture.window.currentTab(), Tab::general);
    EXPECT_EQ(test::availableTabs(fixture.window), (std::vector<bool>{true, false, false, true}));
    // Leaves physics current, so that selecting the emitter next, which has only the general page,
    // has to switch back a second time.
    fixture.selectTab(Tab::physics);
    EXPECT_EQ(fixture.window.currentTab(), Tab::physics);

    fixture.selectNode(test::emitterId);
    EXPECT_EQ(fixture.window.currentTab(), Tab::general);
    EXPECT_EQ(test::availableTabs(fixture.window), (std::vector<bool>{true, false, false, false}));
    fixture.selectNode(test::groupId);
    EXPECT_EQ(test::availableTabs(fixture.window), (std::vector<bool>{true, false, false, false}));
}

// The shape combo offers the 2D shapes in a 2D effect and all eight in 3D; the entry below the
// last one of a 2D list is no entry.
TEST(PropertyPagesTest, ShapeEntriesFollowTheDimension) {
    struct Row {
        std::string name;
        bool is3d;
        int entry;
        // Without a value the entry does not exist: the emitter keeps its shape and the undo list
        // stays empty.
        std::optional<ParticleEmitter::Shape> expected;
    };
    // Entries count from zero, so 4 is the fifth and last one in 2D, and 7 the eighth and last in
    // 3D. Entry 5 appears in both dimensions: in 3D it is the ellipsoid, in 2D the pick lands
    // below the list.
    const std::vector<Row> rows = {
        {"2D path", false, 4, ParticleEmitter::Shape::path},
        {"2D has no sixth entry", false, 5, std::nullopt},
        {"3D cylinder", true, 7, ParticleEmitter::Shape::cylinder},
        {"3D ellipsoid", true, 5, ParticleEmitter::Shape::ellipsoid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fixture per row gives each row an empty undo list, which the count of 0 or 1 below
        // relies on.
        PropertyWindowFixture fixture(test::propertyTestAsset(row.is3d));
        fixture.selectNode(test::emitterId);
        fixture.pick(PropertyWindowFixture::inTable("##general", {"##shape"}), row.entry);
        // The fallback is the shape the test asset's emitter starts with. A row without an entry
        // therefore checks that nothing changed.
        EXPECT_EQ(emitter(fixture).shape(), row.expected.value_or(ParticleEmitter::Shape::point));
        EXPECT_EQ(fixture.driver.undoNames().size(), row.expected ? 1u : 0u);
    }
}

// Types into the first field of the popup behind the distribution row's button and expects the
// stored size to be held between 2 and 1000: 5000 ends at 1000, and 1 ends at 2.
TEST(PropertyPagesTest, GridSizesStayWithinTwoAndAThousand) {
    struct Row {
        std::string name;
        std::string typed;
        std::uint32_t expected;
    };
    // The numbers tell a correct clamp from a wrapped one. Read as an unsigned 32-bit value, -5
    // would be 4294967291 and end at 1000 instead of 2. Cut to 32 bits, 4294967297 would be 1 and
    // end at 2 instead of 1000. With its exponent lost, 1e38 would be 1 and also end at 2.
    const std::vector<Row> rows = {
        {"inside", "40", 40},
        {"above", "5000", 1000},
        {"below", "1", 2},
        // A sign never wraps the unsigned size around, an exponent is never dropped, a number
        // beyond 32 bits stops at the bound, and text that is no number keeps the stored 5.
        {"negative", "-5", 2},
        {"exponent", "1e38", 1000},
        {"beyond 32 bits", "4294967297", 1000},
        {"no number", "abc", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = test::propertyTestAsset(true);
        // Set on the asset before the fixture is built, so it is the starting state and not an
        // edit. The last check of the loop makes sure that typing a size leaves this distribution
        // in place.
        dynamic_cast<ParticleEmitter&>(asset.effect().sceneGraph().at(test::emitterId))
            .distribution(ParticleEmitter::Distribution::grid_random);
        PropertyWindowFixture fixture(asset);
        fixture.selectNode(test::emitterId);
        // The button's id is the icon text hashed with the id of its row as the seed, as ImGui
        // nests ids. A length of zero makes ImHashStr read up to the terminator.
        std::optional<ImVec2> button = fixture.find(
            ImHashStr(icons::tune, 0, PropertyWindowFixture::inTable("##general", {"distribution"})));
        ASSERT_TRUE(button.has_value());
        fixture.pause();
        fixture.driver.click(*button);
        // One more frame draws the popup, so that its window exists and its cursor start position
        // is set before they are read.
        fixture.driver.frame();
        ImGuiWindow* popup = PropertyWindowFixture::topPopup();
        ASSERT_NE(popup, nullptr);
        // A point inside the first field: 8 pixels in from the left edge of the content and half a
        // field's height down.
        const ImVec2 first(popup->DC.CursorStartPos.x + 8.0f,
                           popup->DC.CursorStartPos.y + ImGui::GetFrameHeight() * 0.5f);
        fixture.type(first, row.typed);
        EXPECT_EQ(emitter(fixture).gridSizeX(), row.expected);
        // The second size was not touched. It must come through the edit with its stored 5,
        // whatever was typed for the first.
        EXPECT_EQ(emitter(fixture).gridSizeY(), 5u);
        EXPECT_EQ(emitter(fixture).distribution(), ParticleEmitter::Distribution::grid_random);
    }
}

// Replaces every node of the effect when the shape edit arrives, as a failed edit restoring the
// asset would: whatever the page took from the effect before is gone.
class AssetReplacement {
public:
    // The channel receives this object's address, so the object has to stay in place until the
    // destructor withdraws it.
    explicit AssetReplacement(PropertyWindowFixture& fixture) : fixture(fixture) {
        events::EventChannel::subscribe<ParticleEmitterShapeEvent>(this);
    }
    // Without this, a later shape event would be delivered to a destroyed object.
    ~AssetReplacement() { events::EventChannel::withdraw<ParticleEmitterShapeEvent>(this); }
    // A copy would not be subscribed itself, yet its destructor would still withdraw. Deleting the
    // copy operations also leaves the class without implicit moves, so the address given to the
    // channel stays right.
    AssetReplacement(const AssetReplacement&) = delete;
    AssetReplacement& operator=(const AssetReplacement&) = delete;

    void onEvent(const ParticleEmitterShapeEvent&) {
        // The copy holds the same values, so the test can expect the same path and shape in both
        // runs. Only the node objects differ, which exposes a page that still uses a reference
        // from before the edit.
        emberlume::EffectAsset copy = fixture.driver.asset();
        fixture.driver.project().effectAsset() = copy;
        ++replaced;
    }

    // Must outlive this object, because each shape event goes through it.
    PropertyWindowFixture& fixture;
    // Lets the test prove that the replacement took place, and just once. Without it the second
    // run could pass without having tested anything more than the first.
    int replaced = 0;
};

// The clear-path button empties the path in the frame of the click, keeping the path shape;
// the page goes on with the emitter as the edit left it.
TEST(PropertyPagesTest, ClearingThePathAppliesAtOnce) {
    // The first run checks the edit itself. The second repeats it with the nodes exchanged in the
    // middle of the page's drawing, where a reference taken before the edit is no longer valid.
    for (bool replaceAsset : {false, true}) {
        SCOPED_TRACE(replaceAsset ? "asset replaced by the edit" : "plain edit");
        emberlume::EffectAsset asset = test::propertyTestAsset(false);
        auto& stored = dynamic_cast<ParticleEmitter&>(asset.effect().sceneGraph().at(test::emitterId));
        stored.shape(ParticleEmitter::Shape::path);
        // Two points give the click something to clear; with an empty path the check for emptiness
        // would pass without any edit.
        stored.path().addPoint(0.0, glm::dvec3(0.0));
        stored.path().addPoint(1.0, glm::dvec3(1.0, 0.5, 0.0));
        PropertyWindowFixture fixture(asset);
        fixture.selectNode(test::emitterId);
        std::optional<ImVec2> button = fixture.find(ImHashStr(icons::eraser, 0, PropertyWindowFixture::tableId("##general")));
        ASSERT_TRUE(button.has_value());
        // Declared after the fixture, so it is destroyed first and withdraws while the fixture it
        // refers to still exists. An optional is used because the class cannot be copied and only
        // the second run needs one.
        std::optional<AssetReplacement> replacement;
        // Subscribing after the selection and the search for the button leaves only the click's
        // own event to be counted.
        if (replaceAsset) {
            replacement.emplace(fixture);
        }
        fixture.pause();
        // Only the press goes through the driver. An ImGui button acts on the release by default,
        // so the edit falls into the frame built by hand below.
        fixture.driver.press(*button);
        // The release frame alone, without the controllers' dispatch of queued events.
        ImGui::GetIO().MouseDown[0] = false;
        // This frame bypasses the driver's own drawing, so the window's position and size are set
        // here again. They must match the ones under which the button was found, or the release
        // would miss it.
        fixture.driver.imgui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(PropertyWindowFixture::width, PropertyWindowFixture::height));
            fixture.window.display();
        });
        // Checked before the driver runs another frame. A clearing that was merely queued for the
        // controllers would not have arrived yet, and this would fail.
        EXPECT_TRUE(emitter(fixture).path().points().empty());
        EXPECT_EQ(emitter(fixture).shape(), ParticleEmitter::Shape::path);
        if (replacement) {
            EXPECT_EQ(replacement->replaced, 1);
        }
        // A full driver frame follows, in which queued events are dispatched and the page is drawn
        // for the emitter without path points. Neither may report an error.
        fixture.driver.frame();
        EXPECT_TRUE(fixture.driver.errors.empty());
    }
}

// The vertex menu: a right click on a vertex offers its removal while more than two remain, a
// right click anywhere offers adding a vertex 0.25 to the right of the last one.
TEST(PropertyPagesTest, VerticesAreAddedAndRemovedByTheMenu) {
    struct Row {
        std::string name;
        std::vector<glm::dvec3> points;
        // Without a value the right click goes to the empty space of the list, where the menu has
        // no removal.
        std::optional<int> clickedVertex;
        // Picks the menu's first line, where the removal stands when a vertex was clicked;
        // otherwise the addition is clicked.
        bool chooseRemove;
        std::vector<glm::dvec3> expected;
    };
    // The z of 0.5 is not zero, so an edit in 2D that lost it would show: adding after b has to
    // give (1.25, 0.0, 0.5).
    const glm::dvec3 a(-1.0, 0.0, 0.5);
    const glm::dvec3 b(1.0, 0.0, 0.5);
    const glm::dvec3 c(1.0, 2.0, 0.5);
    // An empty list has no last vertex to start from, so its first one is placed at the origin.
    // With two vertices the click still goes to the removal's line and must change nothing. The
    // entry has to keep its place there, because an addition moved up into that line would add a
    // third vertex.
    const std::vector<Row> rows = {
        {"add after the last", {a, b}, std::nullopt, false, {a, b, b + glm::dvec3(0.25, 0.0, 0.0)}},
        {"add to no vertices", {}, std::nullopt, false, {glm::dvec3(0.0)}},
        {"remove the second of three", {a, b, c}, 1, true, {a, c}},
        {"no removal below two", {a, b}, 0, true, {a, b}},
        {"add from a vertex's menu", {a, b, c}, 0, false, {a, b, c, c + glm::dvec3(0.25, 0.0, 0.0)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = test::propertyTestAsset(false);
        dynamic_cast<emberlume::LineCollider&>(asset.effect().sceneGraph().at(test::lineColliderId)).points() =
            row.points;
        PropertyWindowFixture fixture(asset);
        fixture.selectNode(test::lineColliderId);
        // List box 1 holds the vertices; list box 0 on the same page is the exclusion list.
        ImGuiWindow* list = PropertyWindowFixture::listBox(1);
        ASSERT_NE(list, nullptr);
        // The default point lies 6 pixels above the lower edge of the list, below the last vertex.
        // A row with many more vertices could fill this space and turn the click into one on a
        // vertex.
        ImVec2 at(list->InnerRect.Min.x + 10.0f, list->InnerRect.Max.y - 6.0f);
        if (row.clickedVertex) {
            const int index = *row.clickedVertex;
            // The middle of the vertex's line: for index 1 that is 1.5 line heights below the
            // start of the content.
            at.y = list->DC.CursorStartPos.y + ImGui::GetTextLineHeightWithSpacing() * (static_cast<float>(index) + 0.5f);
        }
        fixture.pause();
        // Button 1 is the right mouse button in ImGui.
        fixture.driver.click(at, 1);
        fixture.driver.frame();
        ImGuiWindow* menu = PropertyWindowFixture::topPopup();
        ASSERT_NE(menu, nullptr);
        const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
        // Entries: the removal and a separator when a vertex was clicked, then the addition.
        float entryY = menu->DC.CursorStartPos.y + lineHeight * 0.5f;
        // Skips the removal and the separator, which takes one pixel plus the item spacing. With a
        // line height of 17 and a spacing of 4, the point moves from 8.5 to 30.5 below the start
        // of the content. Without a clicked vertex the addition is the first line and needs no
        // offset.
        if (row.clickedVertex && !row.chooseRemove) {
            entryY += lineHeight + ImGui::GetStyle().ItemSpacing.y + 1.0f;
        }
        fixture.pause();
        fixture.driver.click(ImVec2(menu->Pos.x + 30.0f, entryY));
        fixture.driver.frame();
        // Compares the whole list, so the order and the untouched vertices are checked along with
        // the change.
        EXPECT_EQ(line(fixture).points(), row.expected);
        EXPECT_TRUE(fixture.driver.errors.empty());
    }
}

// Only line colliders have vertices: a plane collider's page has the exclusion list alone.
TEST(PropertyPagesTest, OnlyLineCollidersShowVertices) {
    PropertyWindowFixture fixture(test::propertyTestAsset(true));
    fixture.selectNode(test::planeColliderId);
    EXPECT_NE(PropertyWindowFixture::listBox(0), nullptr);
    EXPECT_EQ(PropertyWindowFixture::listBox(1), nullptr);
    // The counterpart on the same fixture: list box 1 is found for a line collider, so the null
    // above comes from the plane's page and not from a wrong index.
    fixture.selectNode(test::lineColliderId);
    EXPECT_NE(PropertyWindowFixture::listBox(1), nullptr);
}

// A vertex takes finite values within the single-precision range only: an infinity would be
// written as null and the effect file could not be read again.
TEST(PropertyPagesTest, VertexFieldsRefuseNonFiniteValuesAndStayInTheFloatRange) {
    struct Row {
        std::string name;
        std::string typed;
        // No value means that the text is refused: same JSON, no undo entry.
        std::optional<double> expected;
    };
    // Widening a float to double is exact, so the clamped values can be compared for equality.
    const double largest = static_cast<double>(std::numeric_limits<float>::max());
    // Two limits are told apart here. 1e999 exceeds even a double, becomes infinite and is
    // refused. 1e39 is a finite double above the largest float, about 3.4e38, and is held at that
    // bound.
    const std::vector<Row> rows = {
        {"plain", "2.5", 2.5},
        {"infinity", "1e999", std::nullopt},
        {"NaN", "nan", std::nullopt},
        {"beyond the float range", "1e39", largest},
        {"below the float range", "-1e300", -largest},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PropertyWindowFixture fixture(test::propertyTestAsset(false));
        fixture.selectNode(test::lineColliderId);
        ImGuiWindow* list = PropertyWindowFixture::listBox(1);
        ASSERT_NE(list, nullptr);
        const std::string before = fixture.json();
        // The point lies in the first field of the first vertex, which is its x, as the expected
        // vector below shows.
        fixture.type(ImVec2(list->DC.CursorStartPos.x + 10.0f, list->DC.CursorStartPos.y + 8.0f), row.typed);
        EXPECT_TRUE(fixture.driver.errors.empty());
        if (!row.expected) {
            EXPECT_TRUE(fixture.json() == before);
            EXPECT_TRUE(fixture.driver.undoNames().empty());
            continue;
        }
        // Only x of the first vertex may change; its y and z and the whole last vertex keep the
        // values of the test asset.
        EXPECT_EQ(line(fixture).points().front(), glm::dvec3(*row.expected, 0.0, 0.5));
        EXPECT_EQ(line(fixture).points().back(), glm::dvec3(1.0, 0.0, 0.5));
        // One undo has to bring back the exact JSON, also after a value was held at a bound.
        fixture.driver.project().undo();
        EXPECT_TRUE(fixture.json() == before);
    }
}

// The same entry index stands for different modes depending on the renderer, and the page has to
// translate it. Entry 1 is the camera for trails but motion for meshes, so an index taken over
// directly would store a wrong mode for one of them.
TEST(PropertyPagesTest, AlignmentEntriesFollowTheRenderer) {
    using emberlume::AlignmentMode;
    using emberlume::ParticleRendererType;
    struct Row {
        std::string name;
        ParticleRendererType renderer;
        AlignmentMode stored;
        int entry;
        // No value means that the pick sends no event and the stored mode stays.
        std::optional<AlignmentMode> expected;
    };
    const std::vector<Row> rows = {
        {"sprite emitter", ParticleRendererType::sprite, AlignmentMode::none, 4, AlignmentMode::emitter},
        {"trail camera", ParticleRendererType::trail, AlignmentMode::none, 1, AlignmentMode::camera},
        {"trail has two entries", ParticleRendererType::trail, AlignmentMode::none, 2, std::nullopt},
        {"mesh second entry is motion", ParticleRendererType::mesh, AlignmentMode::camera, 1, AlignmentMode::motion},
        // Shown as none; picking the entry shown sends nothing.
        {"trail emitter reads none", ParticleRendererType::trail, AlignmentMode::emitter, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = test::propertyTestAsset(false);
        // Bound by reference, so that the two setters change the asset the fixture is built from
        // and not a copy of the type.
        auto& type = asset.effect().particleTypes().at(test::sparksId);
        type.renderer(row.renderer);
        type.alignmentMode(row.stored);
        PropertyWindowFixture fixture(asset);
        // Created before the selection, so that drawing the page is covered too. Showing a stored
        // mode that the list does not offer must not send a correction by itself.
        test::EventRecorder<ParticleTypeAlignmentModeEvent> sent;
        fixture.selectParticleType(test::sparksId);
        fixture.selectTab(Tab::motion);
        fixture.pick(PropertyWindowFixture::inTable("##motion", {"##alignment_mode"}), row.entry);
        // For the last row the stored mode remains emitter although the combo shows none: what is
        // displayed is not written back.
        EXPECT_EQ(fixture.driver.asset().effect().particleTypes().at(test::sparksId).alignmentMode(),
                  row.expected.value_or(row.stored));
        EXPECT_EQ(sent.events.size(), row.expected ? 1u : 0u);
    }
}

// Picking another mode sends the change and drops the property selection. Picking the mode already
// shown does neither, so one flag decides the count of both events.
TEST(PropertyPagesTest, ChangingTheRotationModeDeselectsTheProperty) {
    struct Row {
        std::string name;
        int entry;
        bool deselected;
        emberlume::RotationMode expected;
    };
    const std::vector<Row> rows = {
        {"angle to velocity", 1, true, emberlume::RotationMode::velocity},
        {"the mode shown", 0, false, emberlume::RotationMode::angle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PropertyWindowFixture fixture(test::propertyTestAsset(true));
        fixture.selectParticleType(test::sparksId);
        fixture.selectTab(Tab::motion);
        // The property is selected before the recorders exist, which leaves them with just the
        // events caused by the pick.
        fixture.driver.selection.selectProperty(EffectPropertyId::particleRotation);
        test::EventRecorder<PropertyDeselectionEvent> deselections;
        test::EventRecorder<ParticleTypeRotationModeEvent> sent;
        fixture.pick(PropertyWindowFixture::inTable("##motion", {"##rotation_mode"}), row.entry);
        EXPECT_EQ(deselections.events.size(), row.deselected ? 1u : 0u);
        // Checks the selection itself in addition to the event, since one could change without the
        // other.
        EXPECT_EQ(fixture.driver.selection.selectedProperty().has_value(), !row.deselected);
        EXPECT_EQ(sent.events.size(), row.deselected ? 1u : 0u);
        EXPECT_EQ(fixture.driver.asset().effect().particleTypes().at(test::sparksId).rotationMode(), row.expected);
    }
}

}
}

namespace lumeditor::ui {
namespace {

// The drawing button of the 2D position and motion path rows asks for a new path, or with
// Shift held for the existing one to be continued.
TEST(PropertyPagesTest, TheDrawingButtonAsksForAPathInTwoDimensions) {
    // The two flags give four combinations: either kind of object, with and without Shift.
    struct Row {
        std::string name;
        bool particleType;
        bool shift;
    };
    const std::vector<Row> rows = {
        {"node, new path", false, false},
        {"node, continued", false, true},
        {"particle type, new path", true, false},
        {"particle type, continued", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PropertyWindowFixture fixture(test::propertyTestAsset(false));
        if (row.particleType) {
            fixture.selectParticleType(test::sparksId);
        } else {
            fixture.selectNode(test::groupId);
        }
        test::EventRecorder<MotionPathDrawEvent> requests;
        std::optional<ImVec2> button =
            fixture.find(ImHashStr(icons::brush, 0, PropertyWindowFixture::tableId("##general")));
        ASSERT_TRUE(button.has_value());
        fixture.pause();
        // Shift is held around the whole click, so it is down in the press frame as well as the
        // release frame, and is let go before anything else is done.
        ImGui::GetIO().KeyShift = row.shift;
        fixture.driver.click(*button);
        ImGui::GetIO().KeyShift = false;
        // Has to be fatal: front() on an empty vector is undefined.
        ASSERT_EQ(requests.events.size(), 1u);
        const MotionPathDrawEvent& request = requests.events.front();
        EXPECT_EQ(request.objectType,
                  row.particleType ? property::EffectObjectType::particleType : property::EffectObjectType::node);
        EXPECT_EQ(request.objectId, row.particleType ? test::sparksId : test::groupId);
        // The flag is the opposite of Shift: a plain click starts over with an empty path, a click
        // with Shift keeps the points already there.
        EXPECT_EQ(request.clearPath, !row.shift);
    }
    // The same group in a 3D effect has no such button in its table, so the search finds nothing.
    PropertyWindowFixture fixture(test::propertyTestAsset(true));
    fixture.selectNode(test::groupId);
    EXPECT_FALSE(fixture.find(ImHashStr(icons::brush, 0, PropertyWindowFixture::tableId("##general"))).has_value())
        << "no drawing in a 3D effect";
}

// Switches the box in the settings popup on and off again, opening the popup anew for each round,
// and counts the events over both rounds.
TEST(PropertyPagesTest, AttachingPositionsToTheEmitterSendsOneEventPerClick) {
    PropertyWindowFixture fixture(test::propertyTestAsset(true));
    fixture.selectParticleType(test::sparksId);
    test::EventRecorder<ParticleTypePositionRelativeEvent> sent;
    // Found once and used for both rounds, which needs the button to stay in place after the box
    // has changed.
    std::optional<ImVec2> settings =
        fixture.find(ImHashStr(icons::tune, 0, PropertyWindowFixture::tableId("##general")));
    ASSERT_TRUE(settings.has_value());
    // The type starts with the box off, so the first click must give true and the second false.
    for (bool expected : {true, false}) {
        fixture.pause();
        fixture.driver.click(*settings);
        fixture.driver.frame();
        ImGuiWindow* popup = PropertyWindowFixture::topPopup();
        ASSERT_NE(popup, nullptr);
        fixture.pause();
        // A point in the popup's first line, 6 pixels in, which lies on the box itself.
        fixture.driver.click(ImVec2(popup->DC.CursorStartPos.x + 6.0f,
                                    popup->DC.CursorStartPos.y + ImGui::GetFrameHeight() * 0.5f));
        fixture.driver.frame();
        EXPECT_EQ(fixture.driver.asset().effect().particleTypes().at(test::sparksId).positionRelative(), expected);
        // Closes the popup for the next round.
        fixture.pause();
        // ImGui closes a popup on a click outside it. The point near the lower right corner of the
        // window is outside, and clicking there must not edit anything, or the event count below
        // would exceed two.
        fixture.driver.click(ImVec2(PropertyWindowFixture::width - 20.0f, PropertyWindowFixture::height - 20.0f));
    }
    EXPECT_EQ(sent.events.size(), 2u);
}

// A new direction mode goes out with the direction stored in the effect.
TEST(PropertyPagesTest, TheDirectionModeIsSentWithTheStoredDirection) {
    emberlume::EffectAsset asset = test::propertyTestAsset(true);
    // Three different components make a swapped or default direction visible in the event.
    dynamic_cast<ParticleEmitter&>(asset.effect().sceneGraph().at(test::emitterId)).direction() =
        emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(10.0, 20.0, 30.0));
    PropertyWindowFixture fixture(asset);
    fixture.selectNode(test::emitterId);
    test::EventRecorder<ParticleEmitterDirectionEvent> sent;
    // Entry 2 is the third in the list, inwards.
    fixture.pick(PropertyWindowFixture::inTable("##general", {"##direction_mode"}), 2);
    ASSERT_EQ(sent.events.size(), 1u);
    EXPECT_EQ(sent.events.front().directionMode, ParticleEmitter::DirectionMode::inwards);
    EXPECT_EQ(sent.events.front().direction.keyframes().points().front().value, glm::dvec3(10.0, 20.0, 30.0));
    EXPECT_EQ(emitter(fixture).directionMode(), ParticleEmitter::DirectionMode::inwards);
}

// The exclusion menu adds a type from its submenu and removes the type right-clicked; a
// right click on empty list space offers adding only.
TEST(PropertyPagesTest, TheExclusionListAddsAndRemovesParticleTypes) {
    PropertyWindowFixture fixture(test::propertyTestAsset(false));
    fixture.selectNode(test::lineColliderId);
    test::EventRecorder<ColliderExclusionListEvent> sent;
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    // Right-clicks the exclusion list at a height measured from its first line. The lambda returns
    // nothing, as the fatal gtest assertions in it require, so the callers fetch the menu
    // themselves.
    auto openMenu = [&](float y) {
        ImGuiWindow* list = PropertyWindowFixture::listBox(0);
        ASSERT_NE(list, nullptr);
        fixture.pause();
        fixture.driver.click(ImVec2(list->InnerRect.Min.x + 10.0f, list->DC.CursorStartPos.y + y), 1);
        fixture.driver.frame();
        ASSERT_NE(PropertyWindowFixture::topPopup(), nullptr);
    };
    // Empty space: the add submenu is the first entry; its second entry is Smoke.
    openMenu(4.5f * lineHeight);
    ImGuiWindow* menu = PropertyWindowFixture::topPopup();
    // Resting the mouse on the entry is enough, since ImGui opens submenus on hover. The two
    // frames that follow give it time to open and be drawn.
    fixture.driver.moveTo(ImVec2(menu->Pos.x + 30.0f, menu->DC.CursorStartPos.y + 0.5f * lineHeight));
    fixture.driver.frame();
    fixture.driver.frame();
    ImGuiWindow* submenu = PropertyWindowFixture::topPopup();
    // The innermost popup must now be another window than the menu; otherwise the next click would
    // land in the menu itself.
    ASSERT_NE(submenu, menu);
    fixture.driver.moveTo(ImVec2(submenu->Pos.x + 30.0f, submenu->DC.CursorStartPos.y + 1.5f * lineHeight));
    fixture.driver.click(ImVec2(submenu->Pos.x + 30.0f, submenu->DC.CursorStartPos.y + 1.5f * lineHeight));
    fixture.driver.frame();
    EXPECT_EQ(line(fixture).exclusionSet(), (std::set<emberlume::id_t>{test::smokeId}));

    // A right click on the excluded type: its removal comes first.
    openMenu(0.5f * lineHeight);
    menu = PropertyWindowFixture::topPopup();
    fixture.pause();
    fixture.driver.click(ImVec2(menu->Pos.x + 30.0f, menu->DC.CursorStartPos.y + 0.5f * lineHeight));
    fixture.driver.frame();
    EXPECT_TRUE(line(fixture).exclusionSet().empty());
    // One event for the addition and one for the removal. Opening the menus and hovering over
    // entries sends none.
    EXPECT_EQ(sent.events.size(), 2u);
    EXPECT_EQ(fixture.driver.undoNames().size(), 2u) << "exclusion edits never merge";
}

}
}

namespace lumeditor::ui {
namespace {

// Lifetime edits carry the node's other lifetime values as stored: a drag of the start one
// event per frame in which the shown value (tenths of a second) changes, with the duration and
// repeat flag unchanged; the repeat box one event.
TEST(PropertyPagesTest, LifetimeEventsKeepTheOtherLifetimeValues) {
    // Repeat is on and the duration is 4.0 for this group at the start. An event that filled in
    // defaults for the values not being edited would differ from these.
    PropertyWindowFixture fixture(test::propertyTestAsset(false));
    fixture.selectNode(test::groupId);
    test::EventRecorder<NodeLifetimeEvent> sent;
    std::optional<ImVec2> start =
        fixture.find(PropertyWindowFixture::inTable("##general", {"property_node_lifetime", "##input_start"}));
    ASSERT_TRUE(start.has_value());
    fixture.drag(*start, 40.0f, 10);
    // A lower bound instead of ten, because a frame that leaves the shown tenth unchanged sends
    // nothing.
    ASSERT_GE(sent.events.size(), 2u);
    for (const NodeLifetimeEvent& event : sent.events) {
        EXPECT_EQ(event.nodeId, test::groupId);
        EXPECT_EQ(event.duration, 4.0);
        EXPECT_TRUE(event.repeat);
    }
    // The events of one drag are merged into a single undo entry.
    EXPECT_EQ(fixture.driver.undoNames().size(), 1u);
    // Kept as a plain number, so it can be compared with the next event after the effect has
    // changed again.
    const double dragged = fixture.driver.asset().effect().sceneGraph().at(test::groupId).start();
    EXPECT_GT(dragged, 1.0);

    // Drops the drag's events, so that the count below belongs to the click on the repeat box.
    sent.events.clear();
    std::optional<ImVec2> repeat = fixture.find(PropertyWindowFixture::inTable("##general", {"label_repeat"}));
    ASSERT_TRUE(repeat.has_value());
    fixture.pause();
    fixture.driver.click(*repeat);
    fixture.driver.frame();
    ASSERT_EQ(sent.events.size(), 1u);
    // Must equal the stored start exactly, not a value rounded to the tenth that the field shows.
    EXPECT_EQ(sent.events.front().start, dragged);
    EXPECT_EQ(sent.events.front().duration, 4.0);
    EXPECT_FALSE(sent.events.front().repeat);
    EXPECT_FALSE(fixture.driver.asset().effect().sceneGraph().at(test::groupId).repeat());
}

}
}
