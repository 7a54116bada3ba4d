/*
 * Drives the object browser through real ImGui frames with simulated mouse and keyboard input,
 * then checks the effect, the selection, the events and the undo history that come out. Browser
 * builds the scene and draws the window on each frame; a test takes its click points from
 * RowLayout, sends input through the driver and reads the outcome afterwards, often one frame
 * later. The table-driven tests build a new Browser for each row, so no selection, focus or undo
 * entry carries over. Edits are often checked twice: by what they changed, and by undoing them and
 * comparing the JSON text with the one taken before.
 */
#include "tests/editor/ui/BrowserScene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/ui/ObjectBrowserWindow.h"
#include "editor/ui/SelectionState.h"

namespace lumeditor::ui {
namespace {

using test::BrowserIds;
using test::RowLayout;

// The browser at the origin, 400 x 460, over a real project, with a second window beside it
// that can take the focus and that offers a drag of a foreign payload named "node".
class Browser {
public:
    // The draw lambda captures this and runs on later frames, and the window is given the address
    // of the driver's own asset, the one that edits and undo work on. A Browser therefore has to
    // stay at the address where it was built.
    explicit Browser(const emberlume::EffectAsset& asset = test::browserAsset()) : scene(asset) {
        window.open();
        window.effectAsset(&scene.driver.asset());
        scene.driver.draw([this] {
            // Both windows are placed again on every frame, with no condition flag, so nothing a
            // test does can move them away from the fixed points below.
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(400.0f, 460.0f));
            window.display();
            ImGui::SetNextWindowPos(ImVec2(420.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(200.0f, 120.0f));
            ImGui::Begin("other");
            ImGui::Button("foreign", ImVec2(120.0f, 40.0f));
            // The button just above becomes the drag source. Its payload has the type name "node"
            // but is eight bytes long, so a drop target that compared the name alone would take it
            // for one of its own.
            if (ImGui::BeginDragDropSource()) {
                std::uint64_t wide = BrowserIds::wind;
                ImGui::SetDragDropPayload("node", &wide, sizeof(wide));
                ImGui::TextUnformatted("foreign");
                ImGui::EndDragDropSource();
            }
            ImGui::End();
        });
        // ImGui places much of a frame by sizes measured in the frame before, so two frames pass
        // before a test asks for positions.
        scene.driver.frame();
        scene.driver.frame();
    }

    test::EditorDriver& driver() { return scene.driver; }
    const emberlume::Effect& effect() { return scene.driver.asset().effect(); }
    std::string json() { return test::assetJson(scene.driver.asset()); }
    ImGuiWindow* imguiWindow() { return ImGui::FindWindowByName(window.name().c_str()); }
    // Computed from the live window: 40 pixels in from the right edge, and half a frame height
    // below the start of the content, which is the middle of the first line.
    ImVec2 filterField() {
        ImGuiWindow* browser = imguiWindow();
        return ImVec2(browser->Pos.x + browser->Size.x - 40.0f,
                      browser->DC.CursorStartPos.y + 0.5f * RowLayout::frameHeight());
    }
    // Both points rely on the second window's place, x 420 to 620 and y 0 to 120. This one is in
    // the empty area under the button, so a click moves the focus without pressing anything.
    static ImVec2 otherWindow() { return ImVec2(500.0f, 90.0f); }
    static ImVec2 foreignSource() { return ImVec2(470.0f, 50.0f); }

    // The order of these members matters: they are built from top to bottom, and window is
    // constructed from selection and from parts of scene. It is also destroyed first, while both
    // still exist.
    test::BrowserScene scene;
    SelectionState selection;
    ObjectBrowserWindow window{selection, *scene.gl.device, *scene.resources, scene.effects};
};

// Every node and type of the scene and whether it passes the filter.
TEST(ObjectBrowserFilterTest, MatchesKeepTheirAncestorsAndHideTheirNonMatchingSiblings) {
    struct Row {
        std::string name;
        std::string filter;
        std::vector<std::string> nodes;
        std::vector<std::string> types;
        // Rows the node list should lay out; 0 skips the height check.
        int nodeRows;
    };
    // In the last row "-o" rejects every name with an o in it: Group, Smoke, Floor and Glow. Group
    // is listed all the same, because its children Fire and Wind pass, which leaves three node
    // rows.
    const std::vector<Row> rows = {
        {"empty filter shows all", "", {"Group", "Fire", "Wind", "Smoke", "Floor"}, {"Sparks", "Embers", "Glow"}, 5},
        {"a child emitter keeps its group, not its sibling", "fire", {"Group", "Fire"}, {}, 2},
        {"letter case does not matter", "FiRe", {"Group", "Fire"}, {}, 2},
        {"comma separated terms", "wind,floor", {"Group", "Wind", "Floor"}, {}, 3},
        {"a child type keeps its parent type", "glow", {}, {"Embers", "Glow"}, 0},
        {"an excluding term keeps the ancestors of what passes", "-o", {"Group", "Fire", "Wind"}, {"Sparks", "Embers"}, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Browser browser;
        // The click gives the filter field the keyboard; without it the typed text would not reach
        // the filter.
        browser.driver().click(browser.filterField());
        browser.driver().type(row.filter);
        browser.driver().key(GLFW_KEY_ENTER);
        browser.driver().frame();
        std::vector<std::string> nodes;
        // Names are collected in the order the effect holds them, and the vectors are compared in
        // order too, so the expected lists above must follow that order.
        for (const auto& node : browser.effect().sceneGraph().nodes()) {
            if (browser.window.passFilter(*node)) {
                nodes.push_back(node->name());
            }
        }
        std::vector<std::string> types;
        for (const auto& type : browser.effect().particleTypes()) {
            if (browser.window.passFilter(type)) {
                types.push_back(type.name());
            }
        }
        EXPECT_EQ(nodes, row.nodes);
        EXPECT_EQ(types, row.types);
        // Only the rows that pass are laid out.
        if (row.nodeRows > 0) {
            // The content height counts the rows that were really laid out: with "fire" it must be
            // two frame heights, Group and Fire. The tolerance of one pixel leaves no room for
            // spacing between rows or for a hidden row that still takes up space.
            ImGuiWindow* list = RowLayout::child("/node_list_");
            float height = list->DC.CursorMaxPos.y - list->DC.CursorStartPos.y;
            EXPECT_NEAR(height, RowLayout::frameHeight() * static_cast<float>(row.nodeRows), 1.0f);
        }
    }
}

// One Browser serves both loops, so each click also has to replace the selection left by the click
// before it.
TEST(ObjectBrowserRowsTest, ClicksSelectTheRowsInTreeOrder) {
    Browser browser;
    // The position in this vector is the row number on screen. Children follow their parent, so
    // Fire and Wind come after Group.
    const std::vector<unsigned int> nodes = {BrowserIds::group, BrowserIds::fire, BrowserIds::wind, BrowserIds::smoke,
                                             BrowserIds::floor};
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        SCOPED_TRACE(row);
        browser.driver().click(RowLayout::nodeRow(static_cast<int>(row)));
        EXPECT_EQ(browser.selection.selectedNode(), emberlume::id_t(nodes[row]));
    }
    // The types have a list of their own, so their row numbers start again at 0.
    const std::vector<unsigned int> types = {BrowserIds::sparks, BrowserIds::embers, BrowserIds::glow};
    for (std::size_t row = 0; row < types.size(); ++row) {
        SCOPED_TRACE(row);
        browser.driver().click(RowLayout::particleRow(static_cast<int>(row)));
        EXPECT_EQ(browser.selection.selectedParticleType(), emberlume::id_t(types[row]));
    }
}

TEST(ObjectBrowserRowsTest, AnEmitterListsItsTypesThatStillExistAfterItsName) {
    Browser browser;
    const auto& scene = browser.effect().sceneGraph();
    // The emitter also names type 42, which the effect does not hold: looking it up would throw.
    EXPECT_EQ(browser.window.secondaryText(scene.at(BrowserIds::fire)), "Sparks, Embers");
    // Smoke is an emitter as well, but it names no types, so its text is empty.
    EXPECT_EQ(browser.window.secondaryText(scene.at(BrowserIds::smoke)), "");
    EXPECT_EQ(browser.window.secondaryText(scene.at(BrowserIds::group)), "");
    // A failed lookup must not be reported as an error either; the text alone would not show that.
    EXPECT_TRUE(browser.driver().errors.empty());
}

// A double click, the new name typed over the selected old one, Enter.
TEST(ObjectBrowserRowsTest, RenamesInPlaceAreOneUndoEntryAndEmptyNamesAreNeverSent) {
    struct Row {
        std::string name;
        bool particleList;
        // Row numbers as in the unfiltered lists: node row 1 is Fire and particle row 2 is Glow,
        // the two objects whose names are read back below.
        int row;
        std::string typed;
        std::string expected;
        // Expected name events, and equally the expected undo entries, since an accepted rename
        // makes exactly one of each.
        std::size_t events;
    };
    const std::vector<Row> rows = {
        {"node", false, 1, "Blaze", "Blaze", 1},
        {"node emptied", false, 1, "", "Fire", 0},
        {"particle type", true, 2, "Halo", "Halo", 1},
        {"particle type emptied", true, 2, "", "Glow", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Browser browser;
        // The recorders start before the double click, so an event sent merely by opening the
        // field would be counted too.
        test::EventRecorder<NodeNameEvent> nodeNames;
        test::EventRecorder<ParticleTypeNameEvent> typeNames;
        const std::string before = browser.json();
        browser.driver().doubleClick(row.particleList ? RowLayout::particleRow(row.row) : RowLayout::nodeRow(row.row));
        // The double click leaves the whole old name selected, so a single Backspace empties the
        // field, while typed text replaces the name without any deleting.
        if (row.typed.empty()) {
            browser.driver().key(GLFW_KEY_BACKSPACE);
        } else {
            browser.driver().type(row.typed);
        }
        browser.driver().key(GLFW_KEY_ENTER);
        browser.driver().frame();

        const std::string name = row.particleList ? browser.effect().particleTypes().at(BrowserIds::glow).name()
                                                  : browser.effect().sceneGraph().at(BrowserIds::fire).name();
        EXPECT_EQ(name, row.expected);
        // The sum covers both kinds of event, so a rename that also sent an event of the other
        // kind would give 2 and fail.
        EXPECT_EQ(nodeNames.events.size() + typeNames.events.size(), row.events);
        // An assertion that ends the test, since the undo below needs an entry to take back.
        ASSERT_EQ(browser.driver().undoNames().size(), row.events);
        if (row.events > 0) {
            browser.driver().project().undo();
            EXPECT_TRUE(browser.json() == before);
        }
    }
}

// Keys act on the selected row once per press, only while the list has the focus and no text
// field takes the keys. ImGui repeats a held key after a while: each key here is held for 40
// frames, two thirds of a second.
TEST(ObjectBrowserKeysTest, DeleteDuplicateAndVisibilityActOncePerPressWhileTheListHasTheFocus) {
    enum class Focus { list, filterField, otherWindow };
    struct Row {
        std::string name;
        bool particleType;
        Focus focus;
        int key;
        bool ctrl;
        // From here on, the state after the key press. The scene starts with 5 nodes and 3 types,
        // so 4 nodes means one was removed and 6 means one was added.
        std::size_t nodes;
        std::size_t types;
        bool visible;
        // Whether the selection is empty afterwards. Removing the selected object clears it;
        // duplicating, hiding or an ignored key keeps a valid one.
        bool deselected;
        std::size_t undoEntries;
    };
    const std::vector<Row> rows = {
        {"Delete removes the node", false, Focus::list, GLFW_KEY_DELETE, false, 4, 3, true, true, 1},
        {"Ctrl+D duplicates the node once", false, Focus::list, GLFW_KEY_D, true, 6, 3, true, false, 1},
        {"Ctrl+I is for types only", false, Focus::list, GLFW_KEY_I, true, 5, 3, true, false, 0},
        {"Delete in the filter field edits the text", false, Focus::filterField, GLFW_KEY_DELETE, false, 5, 3, true, false, 0},
        {"Ctrl+D in the filter field", false, Focus::filterField, GLFW_KEY_D, true, 5, 3, true, false, 0},
        {"Delete with another window focused", false, Focus::otherWindow, GLFW_KEY_DELETE, false, 5, 3, true, false, 0},
        {"Delete removes the type", true, Focus::list, GLFW_KEY_DELETE, false, 5, 2, true, true, 1},
        {"Ctrl+D duplicates the type once", true, Focus::list, GLFW_KEY_D, true, 5, 4, true, false, 1},
        {"Ctrl+I hides the type once", true, Focus::list, GLFW_KEY_I, true, 5, 3, false, false, 1},
        {"Ctrl+I in the filter field", true, Focus::filterField, GLFW_KEY_I, true, 5, 3, true, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Browser browser;
        const std::string before = browser.json();
        // Selects Fire or Sparks and gives the list the focus. The clicks below then move the
        // focus but leave the selection, so an ignored key is ignored because of the focus and not
        // for want of a selected row.
        browser.driver().click(row.particleType ? RowLayout::particleRow(0) : RowLayout::nodeRow(1));
        if (row.focus == Focus::filterField) {
            browser.driver().click(browser.filterField());
        } else if (row.focus == Focus::otherWindow) {
            browser.driver().click(Browser::otherWindow());
        }
        // Held for 40 frames so that ImGui's key repeat sets in. A handler that accepted repeats
        // would add several copies, or flip the visibility back and forth and leave more than one
        // undo entry.
        browser.driver().key(row.key, row.ctrl, 40);
        browser.driver().frame();

        EXPECT_EQ(browser.effect().sceneGraph().count(), row.nodes);
        EXPECT_EQ(browser.effect().particleTypes().count(), row.types);
        // Sparks is gone after the row that deletes it, and at() must not be asked for it then;
        // the visible value of that row is not used.
        if (browser.effect().particleTypes().contains(BrowserIds::sparks)) {
            EXPECT_EQ(browser.effect().particleTypes().at(BrowserIds::sparks).visible(), row.visible);
        }
        EXPECT_EQ(!browser.selection.selectedObject().id.valid(), row.deselected);
        EXPECT_EQ(browser.driver().undoNames().size(), row.undoEntries);
        EXPECT_TRUE(browser.driver().errors.empty());
        if (row.undoEntries > 0) {
            browser.driver().project().undo();
            EXPECT_TRUE(browser.json() == before);
        }
    }
}

TEST(ObjectBrowserRowsTest, TheEyeButtonTogglesVisibilityAsOneUndoEntry) {
    Browser browser;
    test::EventRecorder<ParticleTypeVisibilityEvent> visibility;
    const std::string before = browser.json();
    browser.driver().click(RowLayout::eyeButton(1));
    browser.driver().frame();
    // Ends the test if no event came, because the next lines index into the recorder.
    ASSERT_EQ(visibility.events.size(), 1u);
    EXPECT_EQ(visibility.events[0].particleTypeId, emberlume::id_t(BrowserIds::embers));
    EXPECT_FALSE(visibility.events[0].visible);
    EXPECT_FALSE(browser.effect().particleTypes().at(BrowserIds::embers).visible());
    // The click on the button does not select the row beneath it.
    EXPECT_FALSE(browser.selection.selectedObject().id.valid());
    ASSERT_EQ(browser.driver().undoNames().size(), 1u);
    // Toggled back a second later, a separate entry.
    for (int i = 0; i < 60; ++i) {
        browser.driver().frame();
    }
    browser.driver().click(RowLayout::eyeButton(1));
    browser.driver().frame();
    // The recorder keeps the first event, so the new one is at index 1.
    ASSERT_EQ(visibility.events.size(), 2u);
    EXPECT_TRUE(visibility.events[1].visible);
    EXPECT_TRUE(browser.effect().particleTypes().at(BrowserIds::embers).visible());
    EXPECT_EQ(browser.driver().undoNames().size(), 2u);
    // Two entries need two undos: the first hides Embers again, the second brings back the state
    // from before the first click.
    browser.driver().project().undo();
    browser.driver().project().undo();
    EXPECT_TRUE(browser.json() == before);
}

// Drags from a row to a row or to the empty part of a list; each accepted drop is one undo
// entry and undo brings the file back as it was.
TEST(ObjectBrowserDragTest, DropsReparentAttachOrAreRefused) {
    struct Row {
        std::string name;
        // Functions instead of points, because a row's place can be computed only once a Browser
        // has been drawn, and the table is built before any exists.
        ImVec2 (*from)();
        ImVec2 (*to)();
        // What the project holds afterwards.
        std::function<bool(const emberlume::Effect&)> changed;
        std::size_t undoEntries;
    };
    // A list with 5 nodes ends at row 4 and one with 3 types at row 2, so the heights of node row
    // 8 and particle row 5 lie in the empty part. Dropping there makes the object a root, which
    // shows as a parent id that is not valid. Rows whose check just returns true rely on the JSON
    // comparison in the loop, which must find the project unchanged.
    const std::vector<Row> rows = {
        {"a node onto another node", [] { return RowLayout::nodeRow(2); }, [] { return RowLayout::nodeRow(3); },
         [](const emberlume::Effect& effect) {
             return effect.sceneGraph().parentId(BrowserIds::wind) == emberlume::id_t(BrowserIds::smoke);
         },
         1},
        {"a node onto the empty part of the list", [] { return RowLayout::nodeRow(1); },
         [] { return ImVec2(RowLayout::nodeRow(0).x, RowLayout::nodeRow(8).y); },
         [](const emberlume::Effect& effect) { return !effect.sceneGraph().parentId(BrowserIds::fire).valid(); }, 1},
        {"a node onto its own descendant is refused", [] { return RowLayout::nodeRow(0); },
         [] { return RowLayout::nodeRow(1); },
         [](const emberlume::Effect& effect) { return !effect.sceneGraph().parentId(BrowserIds::group).valid(); }, 0},
        {"a type onto its own descendant is refused", [] { return RowLayout::particleRow(1); },
         [] { return RowLayout::particleRow(2); },
         [](const emberlume::Effect& effect) { return !effect.particleTypes().parentId(BrowserIds::embers).valid(); },
         0},
        {"a type onto an emitter attaches it", [] { return RowLayout::particleRow(2); },
         [] { return RowLayout::nodeRow(3); },
         [](const emberlume::Effect& effect) {
             // The cast to a reference throws if Smoke is not an emitter. The comparison is with
             // the whole list, so Glow must be attached once and alone.
             const auto& smoke = dynamic_cast<const emberlume::ParticleEmitter&>(effect.sceneGraph().at(BrowserIds::smoke));
             return smoke.particleTypes() == std::vector<emberlume::id_t>{BrowserIds::glow};
         },
         1},
        {"a type onto a collider does nothing", [] { return RowLayout::particleRow(0); },
         [] { return RowLayout::nodeRow(4); }, [](const emberlume::Effect&) { return true; }, 0},
        {"a type onto a force field does nothing", [] { return RowLayout::particleRow(0); },
         [] { return RowLayout::nodeRow(2); }, [](const emberlume::Effect&) { return true; }, 0},
        {"a type onto another type", [] { return RowLayout::particleRow(0); }, [] { return RowLayout::particleRow(2); },
         [](const emberlume::Effect& effect) {
             return effect.particleTypes().parentId(BrowserIds::sparks) == emberlume::id_t(BrowserIds::glow);
         },
         1},
        {"a type onto the empty part of its list", [] { return RowLayout::particleRow(2); },
         [] { return ImVec2(RowLayout::particleRow(0).x, RowLayout::particleRow(5).y); },
         [](const emberlume::Effect& effect) { return !effect.particleTypes().parentId(BrowserIds::glow).valid(); }, 1},
        {"a foreign payload of another size is not read", [] { return Browser::foreignSource(); },
         [] { return RowLayout::nodeRow(3); }, [](const emberlume::Effect&) { return true; }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Browser browser;
        test::EventRecorder<NodeParentEvent> parents;
        const std::string before = browser.json();
        ImVec2 from = row.from();
        ImVec2 to = row.to();
        // The first step moves 12 pixels sideways, more than ImGui's default drag threshold of 6,
        // so the drag begins while the pointer is still near its source. The path then comes to
        // just above the target and stays on it for two steps, so the target is hovered before the
        // button is released.
        browser.driver().drag(from, {ImVec2(from.x + 12.0f, from.y + 2.0f), ImVec2(to.x, to.y - 2.0f), to, to});
        browser.driver().frame();

        EXPECT_TRUE(row.changed(browser.effect()));
        EXPECT_EQ(browser.driver().undoNames().size(), row.undoEntries);
        if (row.undoEntries > 0) {
            browser.driver().project().undo();
        }
        // Covers both outcomes: an accepted drop has been undone by now, and a refused one must
        // not have changed anything in the first place.
        EXPECT_TRUE(browser.json() == before);
        if (row.undoEntries == 0) {
            // A refused drop must not even send the request to change a parent.
            EXPECT_TRUE(parents.events.empty());
        }
    }
}

// The popup ids as the browser opens them: a row's under the row's id, the list's under the
// list alone.
// A row is open (leaves too), so its tree node's id is on the stack as well.
ImGuiID rowMenuId(ImGuiWindow* list, unsigned int objectId, const char* name) {
    // Has to follow the browser's own id scheme step by step, since ImGui ids are hashes seeded
    // with the id of the enclosing level: list window, row number, tree node, popup name. The row
    // number is the object id plus one, so object 4 hashes the int 5. A change to any level in the
    // browser needs the same change here.
    int rowId = static_cast<int>(objectId + 1u);
    ImGuiID row = ImHashData(&rowId, sizeof(rowId), list->ID);
    return ImHashStr(name, 0, ImHashStr("##node", 0, row));
}

TEST(ObjectBrowserMenuTest, ARightClickOpensTheRowsMenuOrElseTheListsMenu) {
    struct Row {
        std::string name;
        ImVec2 (*at)();
        const char* list;
        // Used for rows alone; the two cases on the empty list area leave it 0.
        unsigned int objectId;
        const char* popup;
        bool row;
    };
    // Node rows and the node list use the same popup name, so the ids differ only through the
    // levels hashed in before it. Node row 7 and particle row 5 lie below the last row of their
    // lists.
    const std::vector<Row> rows = {
        {"node row", [] { return RowLayout::nodeRow(3); }, "/node_list_", BrowserIds::smoke, "node_list_menu", true},
        {"node list", [] { return RowLayout::nodeRow(7); }, "/node_list_", 0, "node_list_menu", false},
        {"type row", [] { return RowLayout::particleRow(1); }, "/particle_list_", BrowserIds::embers,
         "particletype_list_menu", true},
        {"type list", [] { return RowLayout::particleRow(5); }, "/particle_list_", 0, "particle_list_menu", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Browser browser;
        // Button 1 is the right mouse button in ImGui.
        browser.driver().click(row.at(), 1);
        browser.driver().frame();
        ImGuiWindow* list = RowLayout::child(row.list);
        // Exactly one popup: a click on a row must not open the list's menu as well.
        ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
        ImGuiID expected = row.row ? rowMenuId(list, row.objectId, row.popup) : ImHashStr(row.popup, 0, list->ID);
        EXPECT_EQ(GImGui->OpenPopupStack[0].PopupId, expected);
    }
}

// The row's menu renames through its field and removes through its entry.
TEST(ObjectBrowserMenuTest, TheRowMenuRenamesAndRemovesItsNode) {
    Browser browser;
    // Node row 2 is Wind.
    browser.driver().click(RowLayout::nodeRow(2), 1);
    browser.driver().frame();
    ImGuiWindow* menu = RowLayout::topPopup();
    ASSERT_NE(menu, nullptr);
    // The field holds the node's name; Ctrl+A is not needed, the text is replaced by typing
    // after emptying it.
    ImVec2 field(menu->DC.CursorStartPos.x + 20.0f, menu->DC.CursorStartPos.y + 0.5f * RowLayout::frameHeight());
    browser.driver().click(field);
    browser.driver().key(GLFW_KEY_END);
    // Four presses from the end of the text, one for each letter of "Wind"; another name in the
    // scene would need another count.
    for (int i = 0; i < 4; ++i) {
        browser.driver().key(GLFW_KEY_BACKSPACE);
    }
    browser.driver().type("Gust");
    // A click on the menu's empty corner ends the typing, as the pointer leaves the field.
    browser.driver().click(ImVec2(menu->Pos.x + 2.0f, menu->Pos.y + menu->Size.y - 2.0f));
    ASSERT_TRUE(test::MenuProbe::click(browser.driver(), menu,
                                       test::MenuProbe::labelId(menu, test::MenuProbe::text("label_apply"))));
    EXPECT_EQ(browser.effect().sceneGraph().at(BrowserIds::wind).name(), "Gust");
    // Applying has to close the menu too, otherwise the next right click would start with a popup
    // still open.
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);

    browser.driver().click(RowLayout::nodeRow(2), 1);
    browser.driver().frame();
    // The menu was closed and opened again, so its window is looked up anew.
    menu = RowLayout::topPopup();
    ASSERT_TRUE(test::MenuProbe::click(browser.driver(), menu,
                                       test::MenuProbe::labelId(menu, test::MenuProbe::text("label_remove"))));
    EXPECT_FALSE(browser.effect().sceneGraph().contains(BrowserIds::wind));
    // The rename and the removal are one entry each.
    EXPECT_EQ(browser.driver().undoNames().size(), 2u);
}

TEST(ObjectBrowserWindowTest, WithoutAProjectNothingIsDrawn) {
    Browser browser;
    // The window has already been drawn with a project, so this covers a project being taken away
    // and not just a browser that never had one.
    browser.window.effectAsset(nullptr);
    browser.driver().frame();
    browser.driver().frame();
    // ImGui keeps a window it has once created, so a null here depends on child() passing over
    // windows that are no longer drawn.
    EXPECT_EQ(RowLayout::child("/node_list_"), nullptr);
    EXPECT_EQ(RowLayout::child("/particle_list_"), nullptr);
    browser.driver().click(ImVec2(100.0f, 100.0f), 1);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

}
}
