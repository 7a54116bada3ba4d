/*
 * Drives the editor's title bar through a test harness and checks which menu items are present,
 * enabled and ticked, and which events they send. A test calls open() to build a bar for no
 * project, a 2D effect or a 3D one, then opens a menu and either scans its items or acts on one by
 * its label. Where events matter, an event log is created before the click, and most tests then
 * run a frame and drain the log before reading it. Most tests are tables of rows, with one scoped
 * trace per row naming the case that failed. Settings, selection and camera live in the harness,
 * so they are set after open() and last until the next open().
 */
#include "tests/editor/ui/MainBarHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/CameraEvents.h"
#include "editor/events/DialogEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/ProjectEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/events/TriggerEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/scene/DebugOverlay.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"
#include "tests/editor/ui/RecordingObjectMenus.h"

namespace lumeditor::ui {
namespace {

using test::ItemSpots;
using test::itemId;
using test::titleBarName;

using test::Project;
using test::effectFor;
using test::projectName;

// Holds one harness at a time for the test that is running. A test that needs a fresh bar for each
// row calls open() inside its loop, while one whose rows share state calls it once in front.
class MainTitleBarTest : public ::testing::Test {
protected:
    // The tests find items by their keys, such as "label_file", and a key is shown as it stands
    // only while no language is loaded. The reset keeps a language left over from an earlier test
    // from changing the labels.
    void SetUp() override { localization::LocalizedString::reset(); }

    // Replaces the bar, its driver and its settings in one go. Anything a test wrote to the
    // previous harness is gone afterwards, and pointers or references taken from it must not be
    // used again.
    void open(Project project) {
        current = project;
        // The old harness has to go first. In the assignment below, make_unique runs before the
        // old object is released, so without this line two harnesses would exist at once, while
        // ImGui keeps its current context in one global.
        bars.reset();
        bars = std::make_unique<test::MainBarHarness>(effectFor(project));
        // With Project::none the harness is still built, but the bar is told that there is no
        // project, which is the state the "no project" rows look at.
        bars->attach(project != Project::none);
        // ImGui creates a window when it is first drawn, so one frame has to run before bar() or a
        // scan can find the title bar.
        bars->frame();
    }

    // Needs an earlier open() in the same test, because the harness pointer is null until then.
    test::MainBarHarness& h() { return *bars; }
    // Looks the window up by name on each call instead of keeping the pointer, since open()
    // replaces the harness the window belongs to.
    ImGuiWindow* bar() { return test::MainBarHarness::window(titleBarName); }

    // The spots of a menu's items, with the menu opened from the bar.
    ItemSpots menuItems(const std::string& menu) {
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and this
        // method returns the spots. If the menu did not open, the failure is recorded and the scan
        // still runs.
        EXPECT_TRUE(h().openBarMenu(titleBarName, menu)) << menu;
        return h().scanMenu();
    }

    // Finds an item by the id ImGui would give it in the menu scanned last, so the spots passed in
    // must come from the latest scan. Items that share a label are told apart by pushed, the
    // number on the id stack around the item, and a null pushed means no such scope. An absent
    // item gives nullopt, which lets a test check that something is not offered.
    std::optional<test::ItemSpot> spot(const ItemSpots& spots, const std::string& label, const int* pushed = nullptr) {
        auto found = spots.find(itemId(h().scannedMenu, label, false, pushed));
        if (found == spots.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    Project current = Project::none;
    std::unique_ptr<test::MainBarHarness> bars;
};

// A menu counts as enabled when a project is open or when it is useful without one. For
// "label_edit" that gives disabled with Project::none and enabled for both the flat and the
// spatial effect, while "label_file" is enabled in all three passes.
TEST_F(MainTitleBarTest, TheMenusOfTheBarAreEnabledWhenTheyHaveSomethingToDo) {
    struct Row {
        std::string menu;
        // True for a menu that stays usable when no project is open.
        bool withoutProject;
    };
    const std::vector<Row> rows = {
        {"label_file", true}, {"label_edit", false}, {"label_simulation", false},
        {"label_view", true}, {"label_help", true},
    };
    for (Project project : {Project::none, Project::flat, Project::spatial}) {
        SCOPED_TRACE(projectName(project));
        open(project);
        ItemSpots spots = h().scanBar(titleBarName);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.menu);
            // The menus on the bar itself are looked up with the flag set to true, where spot()
            // passes false for the entries inside a menu.
            auto found = spots.find(itemId(bar(), row.menu, true));
            // This has to stop the test on failure, since the next line reads through the
            // iterator.
            ASSERT_NE(found, spots.end());
            EXPECT_EQ(!found->second.disabled, project != Project::none || row.withoutProject);
        }
    }
}

// What an item of a menu does: nothing to check (no event), or an event of one kind.
using TitleBarEvents =
    test::EventLog<NewProjectDialogOpenEvent, OpenProjectDialogOpenEvent, SaveProjectDialogOpenEvent,
                   RenderWindowOpenEvent, ConversionToolWindowOpenEvent, PreferenceDialogOpenEvent, CloseEvent,
                   RecentProjectOpenEvent, UndoEvent, RedoEvent, Effect3DEvent, ScenePlayEvent, SceneRestartEvent,
                   TriggerActivateEvent, ScenePlaybackDurationEvent, ScenePlaybackSpeedEvent, CameraResetEvent,
                   CameraAutoCropEvent, CameraZoomEvent, CameraPanEvent, CameraFieldOfViewEvent,
                   SceneResolutionEvent, SceneBackgroundColorEvent, SceneBackgroundEvent, SceneImageEffectsEvent,
                   SceneEnableGridEvent, RenderSettingsDialogOpenEvent, LayoutPresetEvent, AboutDialogOpenEvent,
                   ErrorEvent>;

// Covers the three things that decide the state of File items: an open project, a list of recent
// files and a path the project was saved to. Save needs both the project and the path, so it is
// disabled for the unsaved 2D project and also in the second row, which has a path but no project.
// Save as needs the project alone.
TEST_F(MainTitleBarTest, FileItemsNeedAProjectOnlyWhereTheyActOnIt) {
    struct Row {
        std::string name;
        Project project;
        bool recent;
        bool saved;
        // Enabled: new, open, open recent, add, save, save as, render, convert, preferences, close.
        std::vector<bool> enabled;
    };
    const std::vector<Row> rows = {
        {"no project, no recent files", Project::none, false, false,
         {true, true, false, false, false, false, false, true, true, true}},
        {"no project, recent files", Project::none, true, true,
         {true, true, true, false, false, false, false, true, true, true}},
        {"2D project never saved", Project::flat, false, false,
         {true, true, false, true, false, true, true, true, true, true}},
        {"3D project saved", Project::spatial, true, true,
         {true, true, true, true, true, true, true, true, true, true}},
    };
    // Entry i is checked against enabled[i] of the row, so a new item must be inserted at the same
    // position in this list and in each row. A row with fewer values would be read past its end,
    // as operator[] does not check bounds.
    const std::vector<std::string> labels = {"label_neweffect", "label_openeffect", "label_openrecent",
                                             "label_addeffect", "label_save",       "label_saveas",
                                             "label_rendereffect", "label_converteffects", "label_preferences",
                                             "label_close"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        // The settings are filled after open() because each harness brings its own. The third row
        // depends on that: it follows a row with recent files and still expects "label_openrecent"
        // to be disabled.
        if (row.recent) {
            h().driver.userSettings.projectSettings.recent = {"/effects/a/fire.emfx", "/effects/b/fire.emfx"};
        }
        if (row.saved) {
            h().driver.userSettings.projectSettings.active = "/effects/a/fire.emfx";
        }
        ItemSpots spots = menuItems("label_file");
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(labels[i]);
            auto found = spot(spots, labels[i]);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(!found->disabled, row.enabled[i]);
        }
    }
}

// Each row checks the content of the event it expects, and the total then shows that nothing else
// was sent. Open and add share one event type and differ only in openProject; save and save as
// share another and differ in saveAs.
TEST_F(MainTitleBarTest, EachFileItemSendsItsOneEvent) {
    struct Row {
        std::string label;
        // Tells whether the log holds exactly the event expected from this item, with its flags.
        std::function<bool(TitleBarEvents&)> sent;
    };
    const std::vector<Row> rows = {
        {"label_neweffect", [](TitleBarEvents& log) { return log.of<NewProjectDialogOpenEvent>().size() == 1; }},
        {"label_openeffect",
         [](TitleBarEvents& log) {
             auto& events = log.of<OpenProjectDialogOpenEvent>();
             return events.size() == 1 && events[0].openProject;
         }},
        {"label_addeffect",
         [](TitleBarEvents& log) {
             auto& events = log.of<OpenProjectDialogOpenEvent>();
             return events.size() == 1 && !events[0].openProject;
         }},
        {"label_save",
         [](TitleBarEvents& log) {
             auto& events = log.of<SaveProjectDialogOpenEvent>();
             return events.size() == 1 && !events[0].saveAs;
         }},
        {"label_saveas",
         [](TitleBarEvents& log) {
             auto& events = log.of<SaveProjectDialogOpenEvent>();
             return events.size() == 1 && events[0].saveAs;
         }},
        {"label_rendereffect", [](TitleBarEvents& log) { return log.of<RenderWindowOpenEvent>().size() == 1; }},
        {"label_converteffects",
         [](TitleBarEvents& log) { return log.of<ConversionToolWindowOpenEvent>().size() == 1; }},
        {"label_preferences", [](TitleBarEvents& log) { return log.of<PreferenceDialogOpenEvent>().size() == 1; }},
        {"label_close",
         [](TitleBarEvents& log) {
             auto& events = log.of<CloseEvent>();
             // The menu item only requests closing; the force flag has to stay false.
             return events.size() == 1 && !events[0].force;
         }},
    };
    // One harness serves all rows here. It has a project and a saved path, because without either
    // of them some of the clicked items, such as "label_save", would be disabled.
    open(Project::flat);
    h().driver.userSettings.projectSettings.active = "/effects/a/fire.emfx";
    TitleBarEvents log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The log outlives the row, so events of the item before would otherwise count in size()
        // and total().
        log.clear();
        // The menu is opened anew for each row because a click on an item closes it, which the
        // last check of the loop confirms.
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_file"));
        ASSERT_TRUE(h().clickMenuItem(row.label));
        h().frame();
        log.drain();
        EXPECT_TRUE(row.sent(log));
        EXPECT_EQ(log.total(), 1u);
        EXPECT_EQ(test::MainBarHarness::topPopup(), nullptr);
    }
}

// Recent files are listed by file name alone, so two projects from different folders can read the
// same. The test picks the second and checks that the full path of that entry is sent. It runs
// without a project, as recent files must be reachable then too.
TEST_F(MainTitleBarTest, ARecentProjectIsOpenedFromItsFileNameUnderItsFolder) {
    open(Project::none);
    h().driver.userSettings.projectSettings.recent = {"/effects/a/fire.emfx", "/effects/b/fire.emfx"};
    TitleBarEvents log;
    ASSERT_TRUE(h().openBarMenu(titleBarName, "label_file"));
    ASSERT_TRUE(h().openSubmenu("label_openrecent"));
    // Both items read "fire.emfx"; each has an id scope of its own, in list order.
    const int second = 1;
    // Index 1 is the second entry, counted from zero, so the path expected below is the one in
    // folder b.
    ASSERT_TRUE(h().clickMenuItem("fire.emfx", &second));
    h().frame();
    log.drain();
    // A request to the interface root, which asks first when work is unsaved.
    ASSERT_EQ(log.of<RecentProjectOpenEvent>().size(), 1u);
    EXPECT_EQ(log.of<RecentProjectOpenEvent>()[0].filePath, std::filesystem::path("/effects/b/fire.emfx"));
    EXPECT_EQ(log.total(), 1u);
}

// The item's label is the key, a tab and the name of the edit cut at its first '#'. "Rename
// node#12" therefore reads "label_undo\tRename node", and "Only##x" reads "Only". With nothing to
// undo or redo the item stays in the menu, disabled and with no name after the tab.
TEST_F(MainTitleBarTest, UndoAndRedoAreOfferedOnlyWhenPossibleAndNamedUpToTheHash) {
    struct Row {
        std::string name;
        std::vector<std::string> undoNames;
        // How many undo() calls follow once all the names are in the history. With First and
        // Second made and one undone, First is next to undo and Second next to redo.
        int undos;
        std::string undoLabel;
        bool undoEnabled;
        std::string redoLabel;
        bool redoEnabled;
    };
    const std::vector<Row> rows = {
        {"empty history", {}, 0, "label_undo\t", false, "label_redo\t", false},
        {"a name with a suffix", {"Rename node#12"}, 0, "label_undo\tRename node", true, "label_redo\t", false},
        {"a name without one", {"Move"}, 0, "label_undo\tMove", true, "label_redo\t", false},
        {"one undone of two", {"First#1", "Second#2"}, 1, "label_undo\tFirst", true, "label_redo\tSecond", true},
        {"all undone", {"Only##x"}, 1, "label_undo\t", false, "label_redo\tOnly", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(Project::flat);
        // Without a language the key is the name.
        for (const std::string& name : row.undoNames) {
            // The edit changes nothing in the project, yet it still makes an entry in the history,
            // and the name of that entry is all the rows need.
            h().driver.project().modify(name, {}, [](project::EffectProject&) {});
        }
        for (int i = 0; i < row.undos; ++i) {
            h().driver.project().undo();
        }
        ItemSpots spots = menuItems("label_edit");
        auto undo = spot(spots, row.undoLabel);
        auto redo = spot(spots, row.redoLabel);
        ASSERT_TRUE(undo.has_value());
        ASSERT_TRUE(redo.has_value());
        EXPECT_EQ(!undo->disabled, row.undoEnabled);
        EXPECT_EQ(!redo->disabled, row.redoEnabled);
        // A disabled item has no event to check, so such rows end with their labels and states.
        if (!row.undoEnabled) {
            continue;
        }
        TitleBarEvents log;
        // The menu opened by menuItems() is still open, so the scanned position can be clicked
        // directly.
        h().click(undo->centre());
        h().frame();
        log.drain();
        EXPECT_EQ(log.of<UndoEvent>().size(), 1u);
        EXPECT_EQ(log.total(), 1u);
    }
}

// The tick shows the present mode and the event carries the wanted one, so the two are opposites:
// a flat effect is unticked and asks for enable3d true, a spatial one is ticked and asks for
// false.
TEST_F(MainTitleBarTest, TheThreeDimensionalItemIsTickedForA3dEffectAndAsksForTheOtherMode) {
    for (Project project : {Project::flat, Project::spatial}) {
        SCOPED_TRACE(projectName(project));
        open(project);
        ItemSpots spots = menuItems("label_edit");
        auto item = spot(spots, "label_3deffect");
        ASSERT_TRUE(item.has_value());
        EXPECT_FALSE(item->disabled);
        // Read before the click, so that it describes the effect as it was when the menu opened.
        EXPECT_EQ(h().ticked(*item), project == Project::spatial);
        TitleBarEvents log;
        h().click(item->centre());
        h().frame();
        log.drain();
        ASSERT_EQ(log.of<Effect3DEvent>().size(), 1u);
        EXPECT_EQ(log.of<Effect3DEvent>()[0].enable3d, project != Project::spatial);
        EXPECT_EQ(log.total(), 1u);
    }
}

// The Edit menu leaves the entries for nodes and particle types to the object menus plugged into
// the bar. A recorder takes their place and writes down each call with the id it was given, so the
// test compares calls and not drawn items.
TEST_F(MainTitleBarTest, TheEditMenuAsksTheObjectMenusForTheSelectedObjectsEntries) {
    struct Row {
        std::string name;
        std::optional<unsigned int> node;
        std::optional<unsigned int> particleType;
        // The calls expected in one frame, in order: both add menus, then the edit menu of the
        // selected kind. With nothing selected, the edit call goes to the node menu with null.
        std::vector<std::string> calls;
    };
    const std::vector<Row> rows = {
        {"nothing selected", std::nullopt, std::nullopt,
         {"node add null", "particle type add null", "node edit null full"}},
        {"a node selected", 3u, std::nullopt, {"node add 3", "particle type add null", "node edit 3 full"}},
        {"a particle type selected", std::nullopt, 0u,
         {"node add null", "particle type add 0", "particle type edit 0 full"}},
    };
    open(Project::flat);
    std::vector<std::string> calls;
    // The recorder keeps appending to this vector for as long as it is plugged in, which is why
    // the vector is cleared before each frame whose calls are compared.
    h().titleBar.objectMenus(std::make_unique<test::RecordingObjectMenus>(calls));
    // Plugged in after the project was handed over, the menus are told it at once.
    EXPECT_EQ(calls, (std::vector<std::string>{"asset", "no effect presets 2d", "no effect presets 3d",
                                               "no emitter presets 2d", "no emitter presets 3d"}));
    // The menu stays open for all rows. Its entries are asked for again in each frame, so changing
    // the selection and running one frame is enough.
    ASSERT_TRUE(h().openBarMenu(titleBarName, "label_edit"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The selection lives in the harness and carries over from row to row, so it is dropped
        // before the row sets its own.
        h().selection.deselectObject();
        if (row.node) {
            h().selection.selectNode(*row.node);
        }
        if (row.particleType) {
            h().selection.selectParticleType(*row.particleType);
        }
        // Cleared after the selection has changed and right before the frame, so that only the
        // calls of that one frame remain.
        calls.clear();
        h().frame();
        EXPECT_EQ(calls, row.calls);
    }
    // Closed, the menu asks for nothing.
    h().closeMenus();
    calls.clear();
    h().frame();
    EXPECT_TRUE(calls.empty());
    // Taking the project away is reported to the object menus even while the menu is closed, and
    // as a single call.
    h().attach(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"no asset"}));
}

// The label names what a click will do and not the present state: while playing, the item reads
// "label_pause" and sends playing false. Restart is checked in both states and is expected to send
// the same event in each.
TEST_F(MainTitleBarTest, PlayShowsPauseWhilePlayingAndAsksForTheOppositeState) {
    struct Row {
        std::string name;
        bool playing;
        std::string label;
    };
    const std::vector<Row> rows = {
        {"paused", false, "label_play"},
        {"playing", true, "label_pause"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(Project::flat);
        h().driver.userSettings.sceneSettings.playing = row.playing;
        TitleBarEvents log;
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_simulation"));
        ASSERT_TRUE(h().clickMenuItem(row.label));
        h().frame();
        log.drain();
        ASSERT_EQ(log.of<ScenePlayEvent>().size(), 1u);
        EXPECT_EQ(log.of<ScenePlayEvent>()[0].playing, !row.playing);
        // Drops the play event, so that the total below counts the restart alone.
        log.clear();
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_simulation"));
        ASSERT_TRUE(h().clickMenuItem("label_restart"));
        h().frame();
        log.drain();
        EXPECT_EQ(log.of<SceneRestartEvent>().size(), 1u);
        EXPECT_EQ(log.total(), 1u);
    }
}

// The submenu has one entry for each id from 0 to 9, whether or not the effect uses it. The flat
// test effect has triggers 1 and 2, which appear by name and enabled; the others share the label
// "label_trigger" and are disabled.
TEST_F(MainTitleBarTest, TheTriggerMenuListsTenIdsAndEnablesThoseTheEffectHas) {
    struct Row {
        int id;
        std::string label;
        bool enabled;
    };
    const std::vector<Row> rows = {
        {0, "label_trigger", false}, {1, "Start", true},          {2, "Stop", true},
        {3, "label_trigger", false}, {4, "label_trigger", false}, {5, "label_trigger", false},
        {6, "label_trigger", false}, {7, "label_trigger", false}, {8, "label_trigger", false},
        {9, "label_trigger", false},
    };
    open(Project::flat);
    ASSERT_TRUE(h().openBarMenu(titleBarName, "label_simulation"));
    ASSERT_TRUE(h().openSubmenu("label_triggerevent"));
    ItemSpots spots = h().scanMenu();
    // Together with the lookups in the loop this shows that the submenu holds these ten entries
    // and no others.
    EXPECT_EQ(spots.size(), rows.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Eight entries have the same label, so the trigger id is passed as the pushed id to reach
        // the right one.
        auto found = spot(spots, row.label, &row.id);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(!found->disabled, row.enabled);
    }
    TitleBarEvents log;
    const int stop = 2;
    // The loop has already asserted that this spot exists, so the optional is read without another
    // check.
    h().click(spot(spots, "Stop", &stop)->centre());
    h().frame();
    log.drain();
    ASSERT_EQ(log.of<TriggerActivateEvent>().size(), 1u);
    EXPECT_EQ(log.of<TriggerActivateEvent>()[0].triggerId, emberlume::id_t(2u));
    EXPECT_EQ(log.total(), 1u);
}

// Typed values are clamped to the field's range before they are sent: -0.1 to 100 for the duration
// and 0.1 to 2 for the speed. Typing 500 as the duration sends 100 and typing 0 as the speed sends
// 0.1. Input that is not finite sends nothing at all: "1e999" overflows a double to infinity and
// is dropped, not clamped to 2.
TEST_F(MainTitleBarTest, DurationAndSpeedFieldsKeepTheirRanges) {
    struct Row {
        std::string name;
        std::string field;
        std::string typed;
        // The value the event should carry, or nullopt when no event may be sent.
        std::optional<double> sent;
    };
    const std::vector<Row> rows = {
        {"duration above the range", "##playback_duration", "500", 100.0},
        {"duration below the range", "##playback_duration", "-7", -0.1},
        {"duration inside the range", "##playback_duration", "2.5", 2.5},
        {"duration not a number", "##playback_duration", "nan", std::nullopt},
        {"speed above the range", "##playback_speed", "9", 2.0},
        {"speed below the range", "##playback_speed", "0", 0.1},
        {"speed infinite", "##playback_speed", "1e999", std::nullopt},
    };
    open(Project::flat);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TitleBarEvents log;
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_simulation"));
        auto field = h().menuField(row.field);
        ASSERT_TRUE(field.has_value());
        h().typeInto(*field, row.typed);
        log.drain();
        // Values of both event kinds go into one list, so a size of one also shows that the other
        // field stayed silent.
        std::vector<double> sent;
        for (const auto& event : log.of<ScenePlaybackDurationEvent>()) {
            sent.push_back(event.duration);
        }
        for (const auto& event : log.of<ScenePlaybackSpeedEvent>()) {
            sent.push_back(event.playbackSpeed);
        }
        if (row.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_DOUBLE_EQ(sent[0], *row.sent);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        // Typing into a field leaves the menu open, unlike a click on an item, so it is closed
        // before the next row opens it again.
        h().closeMenus();
    }
}

// Every form row inside a menu shows its whole caption: the field starts past the end of the
// widest caption of its form ("Playback speed" with its icon is wider than a field).
TEST_F(MainTitleBarTest, FormFieldsInMenusStartPastTheirCaptions) {
    struct Row {
        std::string name;
        Project project;
        // Empty for a field directly in the Simulation menu; otherwise the submenu of View that
        // holds the field.
        std::string submenu;
        std::string caption;
        std::string field;
    };
    // The captions are built before any harness is open, so the rows hold plain text only. Its
    // width is measured inside the loop, where open() has set up ImGui and its font. The icon and
    // the spaces belong to the caption and count towards its width.
    const std::vector<Row> rows = {
        {"duration", Project::flat, "", localization::LSPrefix(icons::clock, "label_duration", "   "),
         "##playback_duration"},
        {"playback speed", Project::flat, "", localization::LSPrefix(icons::speedometer, "label_playback", "   "),
         "##playback_speed"},
        {"pitch", Project::spatial, "label_camera", localization::LocalizedString("label_pitch").value(),
         "##camera_pitch"},
        {"field of view", Project::spatial, "label_camera", localization::LocalizedString("label_fov").value(), "##camera_fov"},
        {"2D zoom", Project::flat, "label_camera", localization::LocalizedString("label_zoom").value(), "##camera_zoom"},
        {"resolution width", Project::flat, "label_resolution", localization::LocalizedString("label_width").value(),
         "##resolution_width"},
        {"resolution preset", Project::flat, "label_resolution", localization::LocalizedString("label_preset").value(),
         "##resolution_preset"},
        {"background colour", Project::flat, "label_background", localization::LocalizedString("label_color").value(),
         "##background_color"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        ASSERT_TRUE(h().openBarMenu(titleBarName, row.submenu.empty() ? "label_simulation" : "label_view"));
        if (!row.submenu.empty()) {
            ASSERT_TRUE(h().openSubmenu(row.submenu));
        }
        // The popup on top is the innermost open menu, which is the submenu when the row names one
        // and the Simulation menu otherwise.
        ImGuiWindow* menu = test::MainBarHarness::topPopup();
        // The caption starts at the menu's left edge plus its padding. With a menu at x 100, a
        // padding of 8 and a caption 90 wide it ends at 198, and the field has to start to the
        // right of that.
        const float captionEnd =
            menu->Pos.x + ImGui::GetStyle().WindowPadding.x + ImGui::CalcTextSize(row.caption.c_str()).x;
        const std::optional<float> fieldLeft = h().menuFieldLeft(row.field);
        ASSERT_TRUE(fieldLeft.has_value());
        EXPECT_GT(*fieldLeft, captionEnd);
        // The field is whole inside the menu.
        auto centre = h().menuField(row.field);
        ASSERT_TRUE(centre.has_value());
        // The right edge is estimated as three font sizes from the centre, which is 39 pixels at a
        // font size of 13.
        EXPECT_LT(centre->x + 3.0f * ImGui::GetFontSize(), menu->Pos.x + menu->Size.x);
        h().closeMenus();
    }
}

// The camera's zoom value runs against the percentage shown: percent is 100 divided by zoom, so
// 10.0 is 10 % and 0.01 is 10000 %. At 10.0 a 2D effect can't zoom out further and at 0.01 it
// can't zoom in further. The last two rows use the same values on a 3D effect, where both items
// have to stay enabled.
TEST_F(MainTitleBarTest, ViewItemsFollowTheProjectAndThe2dZoomLimits) {
    struct Row {
        std::string name;
        Project project;
        // Left empty when no project is open, as there is no asset whose camera could be set.
        std::optional<double> cameraZoom;
        bool zoomIn;
        bool zoomOut;
    };
    const std::vector<Row> rows = {
        {"no project", Project::none, std::nullopt, false, false},
        {"2D at 100 %", Project::flat, 1.0, true, true},
        {"2D zoomed out to 10 %", Project::flat, 10.0, true, false},
        {"2D zoomed in to 10000 %", Project::flat, 0.01, false, true},
        {"3D at a 2D zoom of 10 %", Project::spatial, 10.0, true, true},
        {"3D at a 2D zoom of 10000 %", Project::spatial, 0.01, true, true},
    };
    // Items that act on the open project, and so are disabled together without one. Layout is
    // checked apart from them because it works in either case.
    const std::vector<std::string> projectItems = {"label_resetview",  "label_fittoframe", "label_camera",
                                                   "label_resolution", "label_background", "label_rendersettings",
                                                   "label_show"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        if (row.cameraZoom) {
            // The zoom is set by a queued event that the frame handles. The assertion makes sure
            // it has reached the asset before the menu is read; otherwise the row would test the
            // default zoom.
            events::EventChannel::queue(CameraZoomEvent{*row.cameraZoom});
            h().frame();
            ASSERT_EQ(h().driver.asset().cameraSettings().zoom, *row.cameraZoom);
        }
        ItemSpots spots = menuItems("label_view");
        auto zoomIn = spot(spots, "label_zoomin");
        auto zoomOut = spot(spots, "label_zoomout");
        ASSERT_TRUE(zoomIn && zoomOut);
        EXPECT_EQ(!zoomIn->disabled, row.zoomIn);
        EXPECT_EQ(!zoomOut->disabled, row.zoomOut);
        for (const std::string& label : projectItems) {
            SCOPED_TRACE(label);
            auto found = spot(spots, label);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(!found->disabled, row.project != Project::none);
        }
        auto layout = spot(spots, "label_layout");
        ASSERT_TRUE(layout.has_value());
        EXPECT_FALSE(layout->disabled);
    }
}

// A 2D step changes the percentage by a tenth: from 100 % zooming in gives 110 %, a zoom value of
// 1.0 / 1.1, and zooming out gives 90 %, a value of 1.0 / 0.9. A 3D step sends a pan event instead
// and leaves the 2D zoom value alone, so both 3D rows expect the same 1.5.
TEST_F(MainTitleBarTest, ZoomStepsMoveTheEditorCameraOfTheEffectsKind) {
    struct Row {
        std::string name;
        Project project;
        std::string label;
        double zoomAfter;
        // True when the step is expected to send a CameraPanEvent in place of a CameraZoomEvent.
        bool panned;
    };
    const std::vector<Row> rows = {
        {"2D zoom in", Project::flat, "label_zoomin", 1.0 / 1.1, false},
        {"2D zoom out", Project::flat, "label_zoomout", 1.0 / 0.9, false},
        {"3D zoom in", Project::spatial, "label_zoomin", 1.5, true},
        {"3D zoom out", Project::spatial, "label_zoomout", 1.5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        TitleBarEvents log;
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_view"));
        ASSERT_TRUE(h().clickMenuItem(row.label));
        h().frame();
        log.drain();
        EXPECT_EQ(log.of<CameraZoomEvent>().size(), row.panned ? 0u : 1u);
        EXPECT_EQ(log.of<CameraPanEvent>().size(), row.panned ? 1u : 0u);
        // Read from the asset after draining, so this checks that the event was applied and not
        // only that it was sent.
        EXPECT_NEAR(h().driver.asset().cameraSettings().zoom, row.zoomAfter, 1e-9);
    }
}

// A picked preset is only a draft until Apply is pressed. The test first throws a draft away by
// closing the menus, then applies one, using the event sent by Apply to see what the fields held
// each time.
TEST_F(MainTitleBarTest, TheResolutionSubmenuForgetsUnappliedEditsWhenItCloses) {
    open(Project::flat);
    // Taken before any pick, as the values the submenu must fall back to.
    const std::uint32_t width = h().driver.asset().previewSettings().frameWidth;
    const std::uint32_t height = h().driver.asset().previewSettings().frameHeight;
    TitleBarEvents log;
    // Opens the submenu and picks a preset from its combo, leaving the submenu open with the draft
    // in it. The index is the preset's position, used as the id scope of its entry. A failed
    // ASSERT in here leaves only the lambda, and the test goes on.
    auto pickPreset = [&](const std::string& name, int index) {
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_view"));
        ASSERT_TRUE(h().openSubmenu("label_resolution"));
        ImGuiWindow* menu = test::MainBarHarness::topPopup();
        auto combo = h().menuField("##resolution_preset");
        ASSERT_TRUE(combo.has_value());
        h().click(*combo);
        // A new popup takes a frame to find its size.
        h().frames(2);
        // The combo's list is a popup of its own, so the popup on top must no longer be the
        // submenu.
        ASSERT_NE(test::MainBarHarness::topPopup(), menu);
        ASSERT_TRUE(h().clickMenuItem(name, &index));
    };
    // Presses Apply in the popup on top, so the resolution submenu must already be open and its
    // combo closed. It also drains the log, so callers can read the events at once.
    auto apply = [&] {
        ImGuiWindow* menu = test::MainBarHarness::topPopup();
        ItemSpots spots = h().scanMenu();
        auto button = spots.find(itemId(menu, "label_apply"));
        ASSERT_NE(button, spots.end());
        h().click(button->second.centre());
        h().frame();
        log.drain();
    };

    // Picked, then closed without Apply: nothing is sent, and the submenu shows the preview's
    // resolution again.
    pickPreset("512 x 512", 5);
    h().closeMenus();
    log.drain();
    EXPECT_EQ(log.total(), 0u);
    ASSERT_TRUE(h().openBarMenu(titleBarName, "label_view"));
    ASSERT_TRUE(h().openSubmenu("label_resolution"));
    // Nothing was edited since the submenu was reopened, so Apply sends what the fields show. Had
    // the dropped pick survived, this event would carry 512 x 512 and not the preview's own size.
    apply();
    ASSERT_EQ(log.of<SceneResolutionEvent>().size(), 1u);
    EXPECT_EQ(log.of<SceneResolutionEvent>()[0].frameWidth, width);
    EXPECT_EQ(log.of<SceneResolutionEvent>()[0].frameHeight, height);
    EXPECT_EQ(test::MainBarHarness::topPopup(), nullptr);

    // Picked and applied: the preset's size, once.
    log.clear();
    pickPreset("1024 x 1024", 6);
    apply();
    ASSERT_EQ(log.of<SceneResolutionEvent>().size(), 1u);
    EXPECT_EQ(log.of<SceneResolutionEvent>()[0].frameWidth, 1024u);
    EXPECT_EQ(log.of<SceneResolutionEvent>()[0].frameHeight, 1024u);
    EXPECT_EQ(log.total(), 1u);
    // The size has also reached the asset, so the event was handled and not just logged.
    EXPECT_EQ(h().driver.asset().previewSettings().frameWidth, 1024u);
}

// Runs the same steps once for each answer to the dialog. The row's sent is the number of events
// expected, which serves both as the count and as the condition for looking at the colour.
TEST_F(MainTitleBarTest, TheBackgroundColourDialogSendsOneEventOnOkAndNoneOnCancel) {
    for (const test::DialogAnswer& row : test::okAndCancel()) {
        SCOPED_TRACE(row.name);
        open(Project::flat);
        TitleBarEvents log;
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_view"));
        ASSERT_TRUE(h().openSubmenu("label_background"));
        auto button = h().menuField("##background_color");
        ASSERT_TRUE(button.has_value());
        h().click(*button);
        // As with the combo list, a new popup needs a frame to find its size before its buttons
        // can be hit.
        h().frames(2);
        ImGuiWindow* dialog = test::MainBarHarness::topPopup();
        ASSERT_NE(dialog, nullptr);
        // The dialog alone: opening it closed the menus.
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);
        ASSERT_TRUE(h().pressDialogButton(dialog, row.button, row.index));
        h().frames(2);
        log.drain();
        EXPECT_EQ(log.of<SceneBackgroundColorEvent>().size(), row.sent);
        EXPECT_EQ(log.total(), row.sent);
        // After Cancel the log is empty and there is no first event to read. After OK with no
        // colour picked, the event carries the colour the preview already has.
        if (row.sent == 1) {
            EXPECT_EQ(log.of<SceneBackgroundColorEvent>()[0].backgroundColor,
                      h().driver.asset().previewSettings().backgroundColor);
        }
    }
}

// The ticks come from two places: background and image effects from the effect's preview settings,
// the grid from the user's scene settings. The grid item is left out for a 2D effect even when the
// setting is on, as the first row shows.
TEST_F(MainTitleBarTest, ShowItemsTickWhatThePreviewShowsAndGridIsOnlyFor3d) {
    struct Row {
        std::string name;
        Project project;
        bool grid;
    };
    const std::vector<Row> rows = {
        {"2D, grid on", Project::flat, true},
        {"3D, grid on", Project::spatial, true},
        {"3D, grid off", Project::spatial, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        h().driver.userSettings.sceneSettings.gridEnabled = row.grid;
        // A reference into the current harness, valid only until the next row calls open().
        const emberlume::RenderSettings& preview = h().driver.asset().previewSettings();
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_view"));
        ASSERT_TRUE(h().openSubmenu("label_show"));
        ItemSpots spots = h().scanMenu();
        auto background = spot(spots, "label_background");
        auto imageEffects = spot(spots, "label_imageeffects");
        auto grid = spot(spots, "label_grid");
        auto debug = spot(spots, "label_debuginfo");
        // The grid is missing from this check because its absence is a valid result, tested on its
        // own below.
        ASSERT_TRUE(background && imageEffects && debug);
        EXPECT_EQ(h().ticked(*background), preview.backgroundEnabled);
        EXPECT_EQ(h().ticked(*imageEffects), preview.postProcessingEnabled);
        EXPECT_FALSE(h().ticked(*debug));
        EXPECT_EQ(grid.has_value(), row.project == Project::spatial);
        // Without the item there is no tick to compare and nothing to click.
        if (!grid) {
            continue;
        }
        EXPECT_EQ(h().ticked(*grid), row.grid);
        TitleBarEvents log;
        h().click(grid->centre());
        h().frame();
        log.drain();
        ASSERT_EQ(log.of<SceneEnableGridEvent>().size(), 1u);
        EXPECT_EQ(log.of<SceneEnableGridEvent>()[0].gridEnabled, !row.grid);
    }
}

// This item switches the overlay object directly, so no event may appear in the log. The harness
// is shared by both passes and the order matters: the first switches the overlay on, the second
// finds it on and switches it off.
TEST_F(MainTitleBarTest, DebugInfoSwitchesTheSceneWindowsDebugOverlay) {
    open(Project::spatial);
    DebugOverlay* overlay = h().sceneWindow.overlay<DebugOverlay>();
    ASSERT_NE(overlay, nullptr);
    for (bool expected : {true, false}) {
        SCOPED_TRACE(expected ? "switched on" : "switched off");
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_view"));
        ASSERT_TRUE(h().openSubmenu("label_show"));
        ItemSpots spots = h().scanMenu();
        auto debug = spot(spots, "label_debuginfo");
        ASSERT_TRUE(debug.has_value());
        // Read before the click, so the tick still shows the state opposite to the one the click
        // will bring.
        EXPECT_EQ(h().ticked(*debug), !expected);
        TitleBarEvents log;
        h().click(debug->centre());
        h().frame();
        log.drain();
        EXPECT_EQ(overlay->enabled(), expected);
        EXPECT_EQ(log.total(), 0u);
    }
}

TEST_F(MainTitleBarTest, LayoutAndShowTogglesSendTheirEvents) {
    struct Row {
        std::string name;
        // The way to the item from the View menu: submenus first, and the item to click last.
        std::vector<std::string> path;
        // Gets the settings from before the click as well, since the toggles are expected to send
        // the opposite of what they were.
        std::function<bool(TitleBarEvents&, const emberlume::RenderSettings&)> sent;
    };
    const std::vector<Row> rows = {
        {"two columns", {"label_layout", "layout_twocolumns"},
         [](TitleBarEvents& log, const emberlume::RenderSettings&) {
             auto& events = log.of<LayoutPresetEvent>();
             return events.size() == 1 && events[0].preset == settings::LayoutPreset::twoColumns;
         }},
        {"three columns", {"label_layout", "layout_threecolumns"},
         [](TitleBarEvents& log, const emberlume::RenderSettings&) {
             auto& events = log.of<LayoutPresetEvent>();
             return events.size() == 1 && events[0].preset == settings::LayoutPreset::threeColumns;
         }},
        {"background", {"label_show", "label_background"},
         [](TitleBarEvents& log, const emberlume::RenderSettings& preview) {
             auto& events = log.of<SceneBackgroundEvent>();
             return events.size() == 1 && events[0].backgroundEnabled == !preview.backgroundEnabled;
         }},
        {"image effects", {"label_show", "label_imageeffects"},
         [](TitleBarEvents& log, const emberlume::RenderSettings& preview) {
             auto& events = log.of<SceneImageEffectsEvent>();
             return events.size() == 1 && events[0].postProcessingEnabled == !preview.postProcessingEnabled;
         }},
        {"reset view", {"label_resetview"},
         [](TitleBarEvents& log, const emberlume::RenderSettings&) {
             return log.of<CameraResetEvent>().size() == 1;
         }},
        {"fit to frame", {"label_fittoframe"},
         [](TitleBarEvents& log, const emberlume::RenderSettings&) {
             return log.of<CameraAutoCropEvent>().size() == 1;
         }},
        {"render settings", {"label_rendersettings"},
         [](TitleBarEvents& log, const emberlume::RenderSettings&) {
             return log.of<RenderSettingsDialogOpenEvent>().size() == 1;
         }},
    };
    open(Project::flat);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy and not a reference: handling the event may change the asset, and the expected
        // value must come from the state before the click. All rows share one harness, so each
        // takes its own snapshot.
        const emberlume::RenderSettings preview = h().driver.asset().previewSettings();
        TitleBarEvents log;
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_view"));
        // Opens all but the last entry of the path. {"label_show", "label_background"} opens one
        // submenu, and a path of one entry opens none. Adding 1 on the left avoids subtracting
        // from an unsigned size.
        for (std::size_t i = 0; i + 1 < row.path.size(); ++i) {
            ASSERT_TRUE(h().openSubmenu(row.path[i]));
        }
        ASSERT_TRUE(h().clickMenuItem(row.path.back()));
        h().frame();
        log.drain();
        EXPECT_TRUE(row.sent(log, preview));
        EXPECT_EQ(log.total(), 1u);
    }
}

// The log is read here without draining, so both events have to reach it while the click is
// handled.
TEST_F(MainTitleBarTest, HelpOpensAboutAndReportsADocumentationLinkThatCannotOpen) {
    open(Project::none);
    TitleBarEvents log;
    ASSERT_TRUE(h().openBarMenu(titleBarName, "label_help"));
    ASSERT_TRUE(h().clickMenuItem("label_about"));
    EXPECT_EQ(log.of<AboutDialogOpenEvent>().size(), 1u);

    // Without an opener on the search path the link fails, and says so.
    log.clear();
    const char* path = std::getenv("PATH");
    // Copied into a string at once, because setenv may invalidate the pointer getenv returned.
    const std::string savedPath = path != nullptr ? path : "";
    // A folder with nothing in it as the whole search path makes sure that no opener is found,
    // even on a machine that has one. It also keeps the test from starting a browser.
    lumeditor::test::ScratchFolder emptyFolder;
    ::setenv("PATH", emptyFolder.path().c_str(), 1);
    ASSERT_TRUE(h().openBarMenu(titleBarName, "label_help"));
    // The result is kept and asserted only after PATH is restored. An ASSERT here would leave the
    // test on failure with the empty search path still set for the whole process.
    const bool clicked = h().clickMenuItem("label_documentation");
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(clicked);
    ASSERT_EQ(log.of<ErrorEvent>().size(), 1u);
    EXPECT_EQ(log.of<ErrorEvent>()[0].title, "Failed to open link");
    // The message has to name the program that could not be started.
    EXPECT_NE(log.of<ErrorEvent>()[0].message.find("xdg-open"), std::string::npos);
    EXPECT_EQ(log.total(), 1u);
}

// Yaw and pitch travel together with the position in one event, so editing one must leave the
// others as they were. Yaw 500 is clamped to 180, pitch -120 to -89 and a field of view of 0 to 1.
// The 2D zoom is typed in percent and sent as 100 divided by it: 5 is clamped to 10 % and sent as
// 10.0, and 250 is sent as 0.4.
TEST_F(MainTitleBarTest, CameraFieldsSendTheCameraWithTheEditedValueClamped) {
    struct Row {
        std::string name;
        Project project;
        std::string field;
        std::string typed;
        std::function<bool(TitleBarEvents&, const emberlume::CameraSettings&)> sent;
    };
    const std::vector<Row> rows = {
        {"yaw above the range", Project::spatial, "##camera_yaw", "500",
         [](TitleBarEvents& log, const emberlume::CameraSettings& before) {
             auto& events = log.of<CameraPanEvent>();
             return events.size() == 1 && events[0].yaw == 180.0 && events[0].pitch == before.pitch &&
                    events[0].position == before.position;
         }},
        {"pitch below the range", Project::spatial, "##camera_pitch", "-120",
         [](TitleBarEvents& log, const emberlume::CameraSettings& before) {
             auto& events = log.of<CameraPanEvent>();
             return events.size() == 1 && events[0].pitch == -89.0 && events[0].yaw == before.yaw &&
                    events[0].position == before.position;
         }},
        {"field of view below the range", Project::spatial, "##camera_fov", "0",
         [](TitleBarEvents& log, const emberlume::CameraSettings&) {
             auto& events = log.of<CameraFieldOfViewEvent>();
             return events.size() == 1 && events[0].fieldOfView == 1.0;
         }},
        {"field of view not a number", Project::spatial, "##camera_fov", "nan",
         [](TitleBarEvents&, const emberlume::CameraSettings&) { return true; }},
        {"2D zoom below the range", Project::flat, "##camera_zoom", "5",
         [](TitleBarEvents& log, const emberlume::CameraSettings&) {
             auto& events = log.of<CameraZoomEvent>();
             // Compared with a tolerance, since the value is converted from a percentage.
             return events.size() == 1 && std::fabs(events[0].zoom - 10.0) < 1e-9;
         }},
        {"2D zoom inside the range", Project::flat, "##camera_zoom", "250",
         [](TitleBarEvents& log, const emberlume::CameraSettings&) {
             auto& events = log.of<CameraZoomEvent>();
             return events.size() == 1 && std::fabs(events[0].zoom - 0.4) < 1e-9;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        // Copied before typing, because the edit may change the camera of the asset.
        const emberlume::CameraSettings before = h().driver.asset().cameraSettings();
        TitleBarEvents log;
        ASSERT_TRUE(h().openBarMenu(titleBarName, "label_view"));
        ASSERT_TRUE(h().openSubmenu("label_camera"));
        auto field = h().menuField(row.field);
        ASSERT_TRUE(field.has_value());
        h().typeInto(*field, row.typed);
        log.drain();
        EXPECT_TRUE(row.sent(log, before));
        // Allows zero as well as one, because the row that is not a number shares this line. For
        // the other rows their own check already demands one event of the right kind.
        EXPECT_LE(log.total(), 1u);
        if (row.typed == "nan") {
            EXPECT_EQ(log.total(), 0u);
        }
    }
}

}
}
