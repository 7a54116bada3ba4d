/*
 * Checks edits of single fields from the gesture to the project and back through undo. The rows()
 * table describes an edit by functions that select the object, name the widget and check the
 * effect. One test runs every row and undoes it; another repeats the drags to see when undo
 * entries merge. TypedEditEnds sets the window beside a second one that changes the selection, to
 * check that a typed number reaches the object it was typed for. Each case builds a fixture of its
 * own, so undo entries and JSON snapshots do not carry over.
 */
#include "tests/editor/ui/property/PropertyWindowFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/effect/Collider.h"
#include "engine/effect/Node.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {
namespace {

using emberlume::Effect;
using test::PropertyWindowFixture;
using Tab = PropertyWindow::Tab;

// One edit through the property window, from the gesture to the project: what the JSON holds
// afterwards, the undo entry's name, and that undo puts the JSON back exactly.
struct Row {
    std::string name;
    bool is3d = false;
    // Runs on a fresh fixture before the JSON is recorded and before the widget is searched, so it
    // has to leave the page with the widget visible.
    std::function<void(PropertyWindowFixture&)> select;
    // The widget, as the page's id stack names it.
    ImGuiID (*widget)();
    // Typed text, or a drag of 40 pixels to the right over ten frames when empty.
    std::optional<std::string> typed;
    // The change the gesture makes; checked on the effect after it.
    std::function<void(const Effect&)> expect;
    // Empty when the gesture must leave the project as it was.
    std::optional<std::string> undoName;
};

// The reference points into the effect passed in, so use it before the next edit or undo.
const emberlume::Node& node(const Effect& effect, emberlume::id_t id) { return effect.sceneGraph().at(id); }

// A plain function with the signature of Row::select, so rows can name it directly.
void selectGroup(PropertyWindowFixture& fixture) { fixture.selectNode(test::groupId); }

// Returns a function because a row is built long before its fixture exists. The tab is captured by
// value, since the parameter is gone by the time the function runs.
std::function<void(PropertyWindowFixture&)> selectParticleType(PropertyWindow::Tab tab) {
    return [tab](PropertyWindowFixture& fixture) {
        fixture.selectParticleType(test::sparksId);
        // A fresh window already shows the general tab, so only another one needs a click.
        if (tab != PropertyWindow::Tab::general) {
            fixture.selectTab(tab);
        }
    };
}

// The counterpart for nodes, used for the emitter and the collider. Inside the returned function,
// the member selectNode of the fixture does the selecting.
std::function<void(PropertyWindowFixture&)> selectNode(emberlume::id_t id, PropertyWindow::Tab tab) {
    return [id, tab](PropertyWindowFixture& fixture) {
        fixture.selectNode(id);
        if (tab != PropertyWindow::Tab::general) {
            fixture.selectTab(tab);
        }
    };
}

const emberlume::ParticleType& sparks(const Effect& effect) { return effect.particleTypes().at(test::sparksId); }

// The cast is to a reference, so a node of another type throws std::bad_cast instead of giving a
// null pointer.
const emberlume::ParticleEmitter& emitter(const Effect& effect) {
    return dynamic_cast<const emberlume::ParticleEmitter&>(node(effect, test::emitterId));
}

// Cast to the base class, which is enough for bounce and friction.
const emberlume::Collider& collider(const Effect& effect) {
    return dynamic_cast<const emberlume::Collider&>(node(effect, test::lineColliderId));
}

// Builds the table anew for each caller. The widget functions are called only after the fixture
// has drawn the page, and they must capture nothing, because Row holds them as plain function
// pointers. A row with an undo name must change the JSON, and one without must leave it alone. The
// last row drags a disabled field and belongs to the second kind.
std::vector<Row> rows() {
    using F = PropertyWindowFixture;
    return {
        // Keyframed vectors: the first keyframe only, the components the dimension shows.
        {"position edits the first keyframe only", false, selectGroup,
         [] { return F::valueInput("##general", "property_node_position", 0); }, "1.5",
         [](const Effect& effect) {
             // Typing 1.5 for x has to change the first of three keyframes and nothing else: its y
             // and z stay at -0.25 and 2.0, and the later keyframes at 4 and -4.
             const auto& points = node(effect, test::groupId).position().keyframes().points();
             ASSERT_EQ(points.size(), 3u);
             EXPECT_EQ(points[0].value, glm::dvec3(1.5, -0.25, 2.0));
             EXPECT_EQ(points[1].value, glm::dvec3(4.0, 4.0, 4.0));
             EXPECT_EQ(points[2].value, glm::dvec3(-4.0, -4.0, -4.0));
             // The computed result has to follow the edit as well as the keyframes it is derived
             // from.
             EXPECT_EQ(node(effect, test::groupId).position().result().points()[0].value.x, 1.5);
         },
         "property_node_position"},
        {"second component of a 2D position keeps z", false, selectGroup,
         [] { return F::valueInput("##general", "property_node_position", 1); }, "-2",
         [](const Effect& effect) {
             // In 2D the z component is not shown. Its 2.0 has to survive an edit of y, which a
             // vector rebuilt from the two visible fields would lose.
             EXPECT_EQ(node(effect, test::groupId).position().keyframes().points()[0].value,
                       glm::dvec3(0.5, -2.0, 2.0));
         },
         "property_node_position"},
        {"third component of a 3D position", true, selectGroup,
         [] { return F::valueInput("##general", "property_node_position", 2); }, "3",
         [](const Effect& effect) {
             EXPECT_EQ(node(effect, test::groupId).position().keyframes().points()[0].value,
                       glm::dvec3(0.5, -0.25, 3.0));
         },
         "property_node_position"},
        // Angles are shown and stored in degrees.
        {"rotation angle in degrees", false, selectGroup,
         [] { return F::valueInput("##general", "property_node_rotation", 0); }, "45",
         [](const Effect& effect) {
             // No conversion takes place: in radians the stored value would be about 0.785.
             EXPECT_EQ(node(effect, test::groupId).rotation().keyframes().points()[0].value, glm::dvec3(45.0, 0, 0));
         },
         "property_node_rotation"},
        // Animated bounds: no negative keyframe where the metadata allows none.
        {"scale stops at zero", true, selectGroup,
         [] { return F::valueInput("##general", "property_node_scale", 1); }, "-3",
         [](const Effect& effect) {
             // The typed -3 is held at 0 for y alone; x and z keep their 1.0.
             EXPECT_EQ(node(effect, test::groupId).scale().keyframes().points()[0].value, glm::dvec3(1.0, 0.0, 1.0));
         },
         "property_node_scale"},
        {"position may go below its metadata range", false, selectGroup,
         [] { return F::valueInput("##general", "property_node_position", 0); }, "-40",
         [](const Effect& effect) {
             // Unlike the scale above, a position has no lower bound at zero, so -40 is stored as
             // typed.
             EXPECT_EQ(node(effect, test::groupId).position().keyframes().points()[0].value.x, -40.0);
         },
         "property_node_position"},
        {"a typed infinity is refused", false, selectGroup,
         [] { return F::valueInput("##general", "property_node_position", 0); }, "1e999", [](const Effect&) {},
         std::nullopt},
        {"a typed NaN is refused", false, selectGroup,
         [] { return F::valueInput("##general", "property_node_scale", 0); }, "nan", [](const Effect&) {},
         std::nullopt},
        // The time pair: static bounds of the metadata, 0 to 100 s.
        {"lifetime start typed past its maximum", false, selectGroup,
         [] { return F::inTable("##general", {"property_node_lifetime", "##input_start"}); }, "500",
         [](const Effect& effect) {
             // The typed 500 is held at 100. The duration shares the row and the event with the
             // start, so it is checked to have kept its 4.0.
             EXPECT_EQ(node(effect, test::groupId).start(), 100.0);
             EXPECT_EQ(node(effect, test::groupId).duration(), 4.0);
         },
         "property_node_lifetime"},
        {"lifetime duration dragged", false, selectGroup,
         [] { return F::inTable("##general", {"property_node_lifetime", "##input_duration"}); }, std::nullopt,
         [](const Effect& effect) {
             EXPECT_EQ(node(effect, test::groupId).start(), 1.0);
             // Dragged rows check a direction and not a number, because the distance in values
             // depends on the speed of the field.
             EXPECT_GT(node(effect, test::groupId).duration(), 4.0);
         },
         "property_node_lifetime"},
        {"position dragged", true, selectGroup,
         [] { return F::valueInput("##general", "property_node_position", 0); }, std::nullopt,
         [](const Effect& effect) {
             // Copied out, so both components are checked on the same keyframe: x grows from 0.5
             // and y stays.
             const glm::dvec3 first = node(effect, test::groupId).position().keyframes().points()[0].value;
             EXPECT_GT(first.x, 0.5);
             EXPECT_EQ(first.y, -0.25);
         },
         "property_node_position"},
        // Static rows edit the base value; a compute output keeps applying to it.
        {"static variance under a multiplying graph", false, selectParticleType(Tab::general),
         [] { return F::valueInput("##general", "property_particle_lifespan_variance"); }, "4",
         [](const Effect& effect) {
             // The graph multiplies by 3, so a base of 4 gives a result of 12. The edit goes to
             // the base and must leave the graph in place; writing the result directly would lose
             // this relation.
             EXPECT_EQ(sparks(effect).lifespanVariance().baseValue(), 4.0);
             EXPECT_EQ(sparks(effect).lifespanVariance().result(), 12.0);
             EXPECT_FALSE(sparks(effect).lifespanVariance().computeGraph().empty());
         },
         "property_particle_lifespan_variance"},
        {"static variance dragged", false, selectParticleType(Tab::general),
         [] { return F::valueInput("##general", "property_particle_lifespan_variance"); }, std::nullopt,
         [](const Effect& effect) {
             EXPECT_GT(sparks(effect).lifespanVariance().baseValue(), 2.0);
             // Holds for whatever base the drag arrived at, which is why no fixed number is needed
             // here.
             EXPECT_EQ(sparks(effect).lifespanVariance().result(), 3.0 * sparks(effect).lifespanVariance().baseValue());
         },
         "property_particle_lifespan_variance"},
        {"static pivot shows three components in 2D", false, selectParticleType(Tab::motion),
         [] { return F::valueInput("##motion", "property_particle_pivot", 2); }, "20",
         [](const Effect& effect) { EXPECT_EQ(sparks(effect).pivot().baseValue(), glm::dvec3(0.0, 0.0, 10.0)); },
         "property_particle_pivot"},
        {"particle rotation angle", true, selectParticleType(Tab::motion),
         [] { return F::valueInput("##motion", "property_particle_rotation", 1); }, "90",
         [](const Effect& effect) {
             // Component 1 is y, so the 90 degrees appear there alone.
             EXPECT_EQ(sparks(effect).rotation().keyframes().points()[0].value, glm::dvec3(0.0, 90.0, 0.0));
         },
         "property_particle_rotation"},
        {"particle weight dragged", false, selectParticleType(Tab::physics),
         [] { return F::valueInput("##physics", "property_particle_weight"); }, std::nullopt,
         [](const Effect& effect) { EXPECT_GT(sparks(effect).weight().keyframes().points()[0].value, 1.0); },
         "property_particle_weight"},
        {"particle number typed", false, selectParticleType(Tab::general),
         [] { return F::valueInput("##general", "property_particle_number"); }, "250",
         [](const Effect& effect) { EXPECT_EQ(sparks(effect).count().keyframes().points()[0].value, 250.0); },
         "property_particle_number"},
        // Every particle costs work in every frame: the number stays within its range.
        {"particle number typed past its maximum", false, selectParticleType(Tab::general),
         [] { return F::valueInput("##general", "property_particle_number"); }, "1e9",
         [](const Effect& effect) { EXPECT_EQ(sparks(effect).count().keyframes().points()[0].value, 1000.0); },
         "property_particle_number"},
        {"emitter spread, first of three keyframes", false, selectNode(test::emitterId, Tab::general),
         [] { return F::valueInput("##general", "property_emitter_spread"); }, "45",
         [](const Effect& effect) {
             // As with the position, only the first keyframe follows the typed 45; the last one
             // keeps its 90.
             const auto& points = emitter(effect).spread().keyframes().points();
             ASSERT_EQ(points.size(), 3u);
             EXPECT_EQ(points[0].value, 45.0);
             EXPECT_EQ(points[2].value, 90.0);
         },
         "property_emitter_spread"},
        {"emitter direction dragged", false, selectNode(test::emitterId, Tab::general),
         [] { return F::valueInput("##general", "property_emitter_direction", 0); }, std::nullopt,
         [](const Effect& effect) { EXPECT_GT(emitter(effect).direction().keyframes().points()[0].value.x, 0.0); },
         "property_emitter_direction"},
        {"collider bounce dragged", false, selectNode(test::lineColliderId, Tab::physics),
         [] { return F::valueInput("##physics", "property_collider_bounce"); }, std::nullopt,
         [](const Effect& effect) { EXPECT_GT(collider(effect).bounce().keyframes().points()[0].value, 0.5); },
         "property_collider_bounce"},
        {"collider friction typed below zero", false, selectNode(test::lineColliderId, Tab::physics),
         [] { return F::valueInput("##physics", "property_collider_friction"); }, "-1",
         [](const Effect& effect) { EXPECT_EQ(collider(effect).friction().keyframes().points()[0].value, 0.0); },
         "property_collider_friction"},
        // A curve without keyframes shows one disabled field.
        {"empty rotation curve is disabled", true, [](F& fixture) { fixture.selectNode(test::emptyGroupId); },
         [] { return F::valueInput("##general", "property_node_rotation"); }, std::nullopt,
         [](const Effect& effect) { EXPECT_TRUE(node(effect, test::emptyGroupId).rotation().keyframes().points().empty()); },
         std::nullopt},
    };
}

// A row with text is typed, one without is dragged. Both tests depend on this division, and the
// merge test repeats the same 40 pixels over ten frames.
void gesture(PropertyWindowFixture& fixture, const Row& row, ImVec2 at) {
    if (row.typed) {
        fixture.type(at, *row.typed);
    } else {
        fixture.drag(at, 40.0f, 10);
    }
}

TEST(PropertyRowEditTest, EditsReachTheProjectAsOneUndoEntryThatUndoReverts) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        PropertyWindowFixture fixture(test::propertyTestAsset(row.is3d));
        row.select(fixture);
        // Taken after the selection and before the gesture, so any difference found later was made
        // by the gesture.
        const std::string before = fixture.json();
        // The id is computed only now, when the page has been drawn. A field missing from the page
        // ends the test here and not in a gesture at a wrong place.
        std::optional<ImVec2> at = fixture.find(row.widget());
        ASSERT_TRUE(at.has_value());
        gesture(fixture, row, *at);
        // Errors are checked before the values, so a failed edit is reported by its own message.
        // The streamed text is evaluated only when the assertion fails, and then the list has a
        // first element.
        ASSERT_TRUE(fixture.driver.errors.empty()) << fixture.driver.errors.front().message;
        row.expect(fixture.driver.asset().effect());
        // A refused or disabled edit has to leave no trace at all: neither in the JSON nor as an
        // undo entry without effect.
        if (!row.undoName) {
            EXPECT_EQ(fixture.json(), before);
            EXPECT_TRUE(fixture.driver.undoNames().empty());
            continue;
        }
        // Proves that something changed before undo is tried; otherwise the final comparison could
        // hold without an edit.
        EXPECT_TRUE(fixture.json() != before);
        // Fatal, because the next check reads the first entry.
        ASSERT_EQ(fixture.driver.undoNames().size(), 1u);
        // The property's key only has to occur in the entry's name, so the rest of the text is
        // free to change.
        EXPECT_NE(fixture.driver.undoNames().front().find(*row.undoName), std::string::npos)
            << fixture.driver.undoNames().front();
        fixture.driver.project().undo();
        EXPECT_EQ(fixture.json(), before);
    }
}

// Ten frames of one drag merge into one entry; a second drag more than the merge time later
// makes a second one.
TEST(PropertyRowEditTest, DragsMergeWithinTheMergeTimeOnly) {
    for (const Row& row : rows()) {
        // Leaves the dragged rows that make an edit. Typed rows and the disabled field have no
        // series of frames that could merge.
        if (row.typed || !row.undoName) {
            continue;
        }
        SCOPED_TRACE(row.name);
        PropertyWindowFixture fixture(test::propertyTestAsset(row.is3d));
        row.select(fixture);
        std::optional<ImVec2> at = fixture.find(row.widget());
        ASSERT_TRUE(at.has_value());
        fixture.drag(*at, 40.0f, 10);
        // Each frame of the drag may send its own edit, and all of them must end in one entry.
        EXPECT_EQ(fixture.driver.undoNames().size(), 1u);
        const std::string afterFirst = fixture.json();
        // Moves the driver's clock past the merge time without any waiting. An advance shorter
        // than the merge time would let the second drag join the first entry.
        fixture.driver.clock.advance(1.5);
        // Starts from the same point as the first drag and must change the value again. A new row
        // therefore needs room for two drags before its bound; a value already held there would
        // make no second entry.
        fixture.drag(*at, 40.0f, 10);
        EXPECT_TRUE(fixture.json() != afterFirst);
        EXPECT_EQ(fixture.driver.undoNames().size(), 2u);
    }
}

// The property window beside a stand-in for the object browser, drawn before or after it, whose
// button selects the emitter on the press as the browser's rows do. A number typed into a field
// of the group's page is applied to the group however the edit ends but Escape.
class TypedEditEnds {
public:
    // Replaces what the driver draws in a frame, then selects the group and records where its
    // fields are. The drawing function captures this object's address, so an instance must not be
    // copied or moved.
    explicit TypedEditEnds(bool browserFirst) : fixture(test::propertyTestAsset(false)) {
        fixture.driver.draw([this, browserFirst] {
            // Drawn first, the browser changes the selection before the property window has seen
            // the press. The window then meets a new object while the edit of the old one is still
            // open.
            if (browserFirst) {
                browser();
            }
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(PropertyWindowFixture::width, PropertyWindowFixture::height));
            fixture.window.display();
            // Drawn last, the browser changes the selection after the property window has handled
            // the press for the old object. The new selection reaches the window in the next
            // frame.
            if (!browserFirst) {
                browser();
            }
        });
        fixture.selectNode(test::groupId);
        using F = PropertyWindowFixture;
        // The fields for x and y are found while the group's page is shown. A missing field makes
        // value() throw, so no gesture starts from a wrong position.
        for (int component = 0; component < 2; ++component) {
            position[component] = fixture.find(F::valueInput("##general", "property_node_position", component)).value();
            scale[component] = fixture.find(F::valueInput("##general", "property_node_scale", component)).value();
        }
        // Recorded before any edit; the test returns to it by undoing.
        before = fixture.json();
    }

    void browser() {
        ImGui::SetNextWindowPos(ImVec2(700.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(200.0f, 200.0f));
        ImGui::Begin("browser", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::Button("Emitter");
        // The rectangle functions refer to the item drawn last, so this has to follow the button
        // directly. It stores the button's centre anew in every frame.
        emitterRow = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                            (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        // True on the press, whereas the button's own return value would wait for the release. The
        // selection therefore changes while the text field is still being edited.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
            fixture.driver.selection.selectNode(test::emitterId);
        }
        ImGui::End();
    }

    // A double click on the field, Ctrl+A and Backspace, then the text.
    void edit(ImVec2 at, const std::string& text, bool keyByKey = false) {
        fixture.pause();
        // ImGui turns a drag field into a text field on a double click.
        fixture.driver.doubleClick(at);
        key(GLFW_KEY_A, true);
        // Empties the field, so the typed text does not mix with the old number.
        key(GLFW_KEY_BACKSPACE);
        type(text, keyByKey);
    }
    // Into the field that has the keyboard, its text selected as Tab leaves it.
    void type(const std::string& text, bool keyByKey = false) {
        // In one piece the field gets the whole text at once. Key by key it also passes through
        // every shorter text on the way.
        if (!keyByKey) {
            fixture.driver.type(text);
            return;
        }
        // For 1e999 this goes through 1, 1e9 and 1e99, which are finite numbers. None of them may
        // remain in the project once the complete text is refused.
        for (char character : text) {
            fixture.driver.type(std::string(1, character));
        }
    }
    // Runs frames of its own through the function it is given, so the key has taken effect when
    // this returns.
    void key(int glfwKey, bool ctrl = false, bool shift = false) {
        test::pressKey([this] { fixture.driver.frame(); }, glfwKey, ctrl, shift);
    }
    // The two extra frames let the edit that was ended and the new selection arrive before
    // anything is checked.
    void click(ImVec2 at) {
        fixture.driver.click(at);
        fixture.driver.frame();
        fixture.driver.frame();
    }

    PropertyWindowFixture fixture;
    // Screen positions of the x and y fields, valid as long as the group's page is shown.
    ImVec2 position[2];
    ImVec2 scale[2];
    ImVec2 emitterRow;
    std::string before;
};

// Runs each way of ending an edit and compares the group's position and scale, the emitter's scale
// and the number of undo entries with the row. Refused text and Escape leave everything as it was.
TEST(PropertyRowEditTest, TypedNumbersReachTheirObjectHoweverTheEditEndsButEscape) {
    struct EndRow {
        const char* name;
        bool browserFirst;
        std::function<void(TypedEditEnds&)> gesture;
        // The group's first position keyframe (x, y) and its scale (x, y) afterwards.
        glm::dvec2 position;
        glm::dvec2 scale;
        // Zero where the number is dropped, otherwise one, even for rows that edit both x and y.
        std::size_t undoEntries;
    };
    // The group's starting values. A row that names them expects that property to be unchanged.
    const glm::dvec2 position(0.5, -0.25);
    const glm::dvec2 scale(1.0, 1.0);
    const std::vector<EndRow> rows{
        {"position X, Tab, Y, Tab", false,
         [](TypedEditEnds& t) {
             // Tab applies 12.5 to x and moves the keyboard to y with its text selected, so -3.25
             // can be typed without a click. Both edits belong to the position and come close
             // together, which makes one undo entry.
             t.edit(t.position[0], "12.5");
             t.key(GLFW_KEY_TAB);
             t.type("-3.25");
             t.key(GLFW_KEY_TAB);
         },
         {12.5, -3.25}, scale, 1},
        {"position X, Tab, Y, Enter", false,
         [](TypedEditEnds& t) {
             t.edit(t.position[0], "12.5");
             t.key(GLFW_KEY_TAB);
             t.type("-3.25");
             t.key(GLFW_KEY_ENTER);
         },
         {12.5, -3.25}, scale, 1},
        {"key by key: position X, Tab, Y, Enter", false,
         [](TypedEditEnds& t) {
             // Typed in single characters, the field still has to end at 5.5 and 6.5 with one
             // entry, not one for each character.
             t.edit(t.position[0], "5.5", true);
             t.key(GLFW_KEY_TAB);
             t.type("6.5", true);
             t.key(GLFW_KEY_ENTER);
         },
         {5.5, 6.5}, scale, 1},
        {"position Y, Shift+Tab", false,
         [](TypedEditEnds& t) {
             // Shift+Tab applies y and goes back to x. Escape then gives up only the edit just
             // opened in x, not the y already applied.
             t.edit(t.position[1], "-3.25");
             t.key(GLFW_KEY_TAB, false, true);
             t.key(GLFW_KEY_ESCAPE);
         },
         {0.5, -3.25}, scale, 1},
        {"scale Y, a click on the position row above", false,
         [](TypedEditEnds& t) {
             // The click on another field takes the keyboard away, and this alone must apply the
             // number.
             t.edit(t.scale[1], "1.5");
             t.click(t.position[0]);
         },
         position, {1.0, 1.5}, 1},
        {"scale Y, Enter", false,
         [](TypedEditEnds& t) {
             t.edit(t.scale[1], "1.5");
             t.key(GLFW_KEY_ENTER);
         },
         position, {1.0, 1.5}, 1},
        {"scale Y, Escape", false,
         [](TypedEditEnds& t) {
             // Escape is the one ending that drops a valid number, so no undo entry may appear.
             t.edit(t.scale[1], "1.5");
             t.key(GLFW_KEY_ESCAPE);
         },
         position, scale, 0},
        {"scale Y 1e999 key by key, Tab", false,
         [](TypedEditEnds& t) {
             // Tab would apply a valid number; this one is infinite and refused. Escape then
             // leaves the field that Tab moved to.
             t.edit(t.scale[1], "1e999", true);
             t.key(GLFW_KEY_TAB);
             t.key(GLFW_KEY_ESCAPE);
         },
         position, scale, 0},
        {"scale Y nan, a click on the position row above", false,
         [](TypedEditEnds& t) {
             // The same refusal when a click ends the edit: a NaN must not get through on the path
             // that applies numbers on losing the keyboard.
             t.edit(t.scale[1], "nan", true);
             t.click(t.position[0]);
         },
         position, scale, 0},
        // The selection changes on the press, before the property window is drawn again.
        {"scale Y, the emitter selected in a window drawn before", true,
         [](TypedEditEnds& t) {
             // By the time the window could apply the 1.5, the emitter is already selected. The
             // number still has to go to the group's scale.
             t.edit(t.scale[1], "1.5");
             t.click(t.emitterRow);
         },
         position, {1.0, 1.5}, 1},
        {"scale Y, the emitter selected in a window drawn after", false,
         [](TypedEditEnds& t) {
             t.edit(t.scale[1], "1.5");
             t.click(t.emitterRow);
         },
         position, {1.0, 1.5}, 1},
        {"position X 1e999, the emitter selected in a window drawn before", true,
         [](TypedEditEnds& t) {
             // A refused number stays refused when the selection changes under it, for the group
             // as well as for the emitter.
             t.edit(t.position[0], "1e999", true);
             t.click(t.emitterRow);
         },
         position, scale, 0},
    };
    for (const EndRow& row : rows) {
        SCOPED_TRACE(row.name);
        TypedEditEnds t(row.browserFirst);
        // Fatal, because the first keyframe is read in the next statement.
        ASSERT_FALSE(emitter(t.fixture.driver.asset().effect()).scale().keyframes().points().empty());
        // A copy, since the effect may have changed by the time it is compared.
        const glm::dvec3 emitterScale = emitter(t.fixture.driver.asset().effect()).scale().keyframes().points()[0].value;
        row.gesture(t);
        t.fixture.pause();
        ASSERT_TRUE(t.fixture.driver.errors.empty()) << t.fixture.driver.errors.front().message;
        const Effect& effect = t.fixture.driver.asset().effect();
        const glm::dvec3 groupPosition = node(effect, test::groupId).position().keyframes().points()[0].value;
        const glm::dvec3 groupScale = node(effect, test::groupId).scale().keyframes().points()[0].value;
        // The conversion to two components drops z, so z is checked separately. It is not shown in
        // 2D and has to keep its 2.0.
        EXPECT_EQ(glm::dvec2(groupPosition), row.position);
        EXPECT_EQ(groupPosition.z, 2.0);
        EXPECT_EQ(glm::dvec2(groupScale), row.scale);
        // Never applied to the object selected meanwhile.
        EXPECT_EQ(emitter(effect).scale().keyframes().points()[0].value, emitterScale);
        // One entry per edit (X and Y of one property within the merge time make one); undoing
        // them puts the project back.
        const std::size_t entries = t.fixture.driver.undoNames().size();
        EXPECT_EQ(entries, row.undoEntries);
        // Uses the count taken before the loop, because undoing may itself change the list of
        // names.
        for (std::size_t entry = 0; entry < entries; ++entry) {
            t.fixture.driver.project().undo();
        }
        // Holds for rows without an entry as well: there the loop does nothing and the project
        // must already equal the snapshot.
        EXPECT_EQ(t.fixture.json(), t.before);
    }
}

}
}
