/*
 * Checks the main tool bar by drawing it in a harness, looking up its buttons by ImGui id and
 * clicking them at the spots found. Tests run through tables of rows; where a row needs its own
 * kind of project, open() replaces the harness, so no state carries over from the row before. A
 * button's label leads through buttons() and button() to its position and disabled state. What a
 * click causes is read from an event log, which is drained before its events are counted. The zoom
 * text and zoom-in limit are also checked on a bare asset, without a harness.
 */
#include "tests/editor/ui/MainBarHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/events/CameraEvents.h"
#include "editor/events/DialogEvents.h"
#include "editor/events/ProjectEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"
#include "tests/editor/ui/RecordingObjectMenus.h"

namespace lumeditor::ui {
namespace {

using test::ItemSpots;
using test::itemId;

constexpr char toolBarName[] = "main_tool_bar";

using test::Project;

using ToolBarEvents =
    test::EventLog<NewProjectDialogOpenEvent, OpenProjectDialogOpenEvent, SaveProjectDialogOpenEvent,
                   RenderWindowOpenEvent, UndoEvent, RedoEvent, CameraZoomEvent, CameraPanEvent, CameraAutoCropEvent,
                   SceneResolutionEvent>;

class MainToolBarTest : public ::testing::Test {
protected:
    void SetUp() override { localization::LocalizedString::reset(); }

    // Can be called repeatedly within a test; references and window pointers taken from the former
    // harness are invalid afterwards.
    void open(Project project) {
        // Destroys the old harness first. With the assignment alone, the new one would be
        // constructed while the old one still existed.
        bars.reset();
        bars = std::make_unique<test::MainBarHarness>(test::effectFor(project));
        bars->attach(project != Project::none);
        // Draws the bar once, so that its window exists when bar() looks it up.
        bars->frame();
    }

    // Sends the zoom through the event channel as the controls do, and the frame delivers it. The
    // comparison is exact, so it suits only values the camera takes over unchanged; NaN could not
    // pass, being unequal to itself. A failed ASSERT leaves this helper only, and the calling test
    // goes on.
    void zoomTo(double cameraZoom) {
        events::EventChannel::queue(CameraZoomEvent{cameraZoom});
        h().frame();
        ASSERT_EQ(h().driver.asset().cameraSettings().zoom, cameraZoom);
    }

    ItemSpots buttons() { return h().scanBar(toolBarName, 700.0f); }
    ImGuiWindow* bar() { return test::MainBarHarness::window(toolBarName); }
    // The id is derived from the bar's window and the label, so the label must match the drawn
    // text exactly: "256 x 256" finds the resolution button only while the project has that size.
    // A missing button gives nullopt, which callers assert on before use.
    std::optional<test::ItemSpot> button(const ItemSpots& spots, const std::string& label) {
        auto found = spots.find(itemId(bar(), label, true));
        if (found == spots.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    test::MainBarHarness& h() { return *bars; }

    std::unique_ptr<test::MainBarHarness> bars;
};

TEST_F(MainToolBarTest, ButtonsThatActOnTheProjectWaitForOne) {
    struct Row {
        std::string name;
        Project project;
        // -1 leaves the history empty, 0 makes one edit, and 1 makes one edit and undoes it. The
        // last case turns undo off and redo on.
        int undone;
        // new, open, save, render, undo, redo, add, resolution, zoom out, zoom in, fit
        std::vector<bool> enabled;
        // Doubles as the label by which the resolution button is found, so a wrong size shows up
        // as a missing button.
        std::string resolution;
    };
    const std::vector<Row> rows = {
        {"no project", Project::none, -1,
         {true, true, false, false, false, false, false, false, false, false, false}, "1024 x 1024"},
        {"2D project, empty history", Project::flat, -1,
         {true, true, true, true, false, false, true, true, true, true, true}, "1 x 1"},
        {"2D project, one edit", Project::flat, 0,
         {true, true, true, true, true, false, true, true, true, true, true}, "1 x 1"},
        {"3D project, one edit undone", Project::spatial, 1,
         {true, true, true, true, false, true, true, true, true, true, true}, "256 x 256"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        if (row.undone >= 0) {
            // The edit changes nothing in the project, yet it counts as a history entry and is
            // enough to enable undo.
            h().driver.project().modify("Edit", {}, [](project::EffectProject&) {});
        }
        if (row.undone > 0) {
            h().driver.project().undo();
        }
        const std::vector<std::string> labels = {icons::file,         icons::folderOpen,   icons::contentSave,
                                                 icons::video,        icons::undo,         icons::redo,
                                                 icons::plusThick,    row.resolution,      icons::magnifyMinus,
                                                 icons::magnifyPlus,  icons::fitToScreen};
        ItemSpots spots = buttons();
        // A button must begin strictly right of where the previous one ended, so touching or
        // overlapping buttons fail too. The first has to begin beyond x = 0.
        float lastX = 0.0f;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(i);
            auto found = button(spots, labels[i]);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(!found->disabled, row.enabled[i]);
            // Left to right in the listed order.
            EXPECT_GT(found->min.x, lastX);
            lastX = found->max.x;
        }
    }
}

TEST_F(MainToolBarTest, TheZoomShowsItsPercentageIn2dAndStopsAtItsLimits) {
    struct Row {
        std::string name;
        Project project;
        double cameraZoom;
        // Without a value no percentage is expected, as in the 3D rows.
        std::optional<std::string> percentage;
        bool zoomOut;
        bool zoomIn;
    };
    // The percentage is 100 divided by the camera zoom: 10.0 shows 10%, 0.01 shows 10000%, and 1 /
    // 1.235 gives 123.5, shown as 124%. A larger camera zoom thus means a smaller picture, which
    // is why 10.0 disables zooming out and 0.01 disables zooming in. In 3D the same values disable
    // neither button.
    const std::vector<Row> rows = {
        {"2D at 100 %", Project::flat, 1.0, "100%", true, true},
        {"2D at the outer limit", Project::flat, 10.0, "10%", false, true},
        {"2D at the inner limit", Project::flat, 0.01, "10000%", true, false},
        {"2D rounded half away from zero", Project::flat, 1.0 / 1.235, "124%", true, true},
        {"3D at the outer limit", Project::spatial, 10.0, std::nullopt, true, true},
        {"3D at the inner limit", Project::spatial, 0.01, std::nullopt, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        zoomTo(row.cameraZoom);
        // The frame inside zoomTo() delivers the event; this one is drawn with the new zoom in
        // place from its start.
        h().frame();
        EXPECT_EQ(MainToolBar::zoomText(h().driver.asset()), row.percentage.value_or(""));
        ItemSpots spots = buttons();
        auto zoomOut = button(spots, icons::magnifyMinus);
        auto zoomIn = button(spots, icons::magnifyPlus);
        ASSERT_TRUE(zoomOut && zoomIn);
        EXPECT_EQ(!zoomOut->disabled, row.zoomOut);
        EXPECT_EQ(!zoomIn->disabled, row.zoomIn);
    }
}

// A file may hold a zoom the camera controller never sets.
TEST_F(MainToolBarTest, ADegenerateZoomFromAFileShowsWithoutAnIntegerConversion) {
    struct Row {
        std::string name;
        double cameraZoom;
        std::string shown;
        bool zoomIn;
    };
    // The texts follow from floating-point division: 100 / 0.0 is inf, 100 / -0.0 is -inf, and NaN
    // stays NaN. The zoom-in column fits a test of that quotient against an upper bound: -inf lies
    // below it, inf does not, and a comparison with NaN is false.
    const std::vector<Row> rows = {
        {"zero", 0.0, "inf%", false},
        {"negative zero", -0.0, "-inf%", true},
        {"not a number", std::nan(""), "nan%", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The zoom is written straight into the asset, since zoomTo() would compare NaN with
        // itself and fail.
        emberlume::EffectAsset asset;
        asset.cameraSettings().zoom = row.cameraZoom;
        EXPECT_EQ(MainToolBar::zoomText(asset), row.shown);
        EXPECT_EQ(mainbar::canZoomIn(&asset), row.zoomIn);
    }
}

TEST_F(MainToolBarTest, EachButtonSendsItsOneEvent) {
    struct Row {
        std::string name;
        Project project;
        std::string label;
        // Checks the type, and where it matters the content, of the event. That nothing else was
        // sent is checked separately through the log's total.
        std::function<bool(ToolBarEvents&)> sent;
    };
    // The zoom buttons depend on the project: in 2D they send a CameraZoomEvent, in 3D zooming in
    // sends a CameraPanEvent.
    const std::vector<Row> rows = {
        {"new", Project::none, icons::file,
         [](ToolBarEvents& log) { return log.of<NewProjectDialogOpenEvent>().size() == 1; }},
        {"open", Project::none, icons::folderOpen,
         [](ToolBarEvents& log) {
             // The size is tested first, so index 0 is not read from an empty list.
             return log.of<OpenProjectDialogOpenEvent>().size() == 1 && log.of<OpenProjectDialogOpenEvent>()[0].openProject;
         }},
        {"save", Project::flat, icons::contentSave,
         [](ToolBarEvents& log) {
             return log.of<SaveProjectDialogOpenEvent>().size() == 1 && !log.of<SaveProjectDialogOpenEvent>()[0].saveAs;
         }},
        {"render", Project::flat, icons::video,
         [](ToolBarEvents& log) { return log.of<RenderWindowOpenEvent>().size() == 1; }},
        {"undo", Project::flat, icons::undo, [](ToolBarEvents& log) { return log.of<UndoEvent>().size() == 1; }},
        {"2D zoom in", Project::flat, icons::magnifyPlus,
         [](ToolBarEvents& log) { return log.of<CameraZoomEvent>().size() == 1; }},
        {"2D zoom out", Project::flat, icons::magnifyMinus,
         [](ToolBarEvents& log) { return log.of<CameraZoomEvent>().size() == 1; }},
        {"3D zoom in", Project::spatial, icons::magnifyPlus,
         [](ToolBarEvents& log) { return log.of<CameraPanEvent>().size() == 1; }},
        {"fit", Project::spatial, icons::fitToScreen,
         [](ToolBarEvents& log) { return log.of<CameraAutoCropEvent>().size() == 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.project);
        if (row.project != Project::none) {
            // Without an edit in the history the undo button would be disabled and its row could
            // send nothing.
            h().driver.project().modify("Edit", {}, [](project::EffectProject&) {});
        }
        // Created after opening and editing but before the click, as the total is held to exactly
        // one event.
        ToolBarEvents log;
        auto found = button(buttons(), row.label);
        ASSERT_TRUE(found.has_value());
        h().click(found->centre());
        h().frame();
        log.drain();
        EXPECT_TRUE(row.sent(log));
        EXPECT_EQ(log.total(), 1u);
    }
}

TEST_F(MainToolBarTest, TheResolutionPopupSendsExactlyOneResolutionOnOk) {
    for (const test::DialogAnswer& row : test::okAndCancel()) {
        SCOPED_TRACE(row.name);
        open(Project::spatial);
        ToolBarEvents log;
        auto resolution = button(buttons(), "256 x 256");
        ASSERT_TRUE(resolution.has_value());
        h().click(resolution->centre());
        h().frames(2);
        ImGuiWindow* popup = test::MainBarHarness::topPopup();
        ASSERT_NE(popup, nullptr);
        // The dialog starts from the project's own size. Nothing is typed into it, so OK must send
        // back the same 256 x 256.
        EXPECT_EQ(h().toolBar.resolutionDialog().width(), 256u);
        ASSERT_TRUE(h().pressDialogButton(popup, row.button, row.index));
        log.drain();
        ASSERT_EQ(log.of<SceneResolutionEvent>().size(), row.sent);
        // The cancelled row has no event to look into.
        if (row.sent == 1) {
            EXPECT_EQ(log.of<SceneResolutionEvent>()[0].frameWidth, 256u);
            EXPECT_EQ(log.of<SceneResolutionEvent>()[0].frameHeight, 256u);
        }
        // Nothing more in the frames after.
        log.clear();
        // Either answer must also have closed the popup for good; a dialog that stayed open or
        // sent again would show up here.
        h().frames(3);
        log.drain();
        EXPECT_EQ(log.total(), 0u);
        EXPECT_EQ(test::MainBarHarness::topPopup(), nullptr);
    }
}

TEST_F(MainToolBarTest, TheEditIconsFollowTheSelectionAndTheAddEntriesWaitForTheirMenu) {
    open(Project::flat);
    std::vector<std::string> calls;
    // The menus write a line into calls whenever the bar asks them to draw, so the test sees which
    // object the bar passed on.
    h().toolBar.objectMenus(std::make_unique<test::RecordingObjectMenus>(calls));
    struct Row {
        std::string name;
        std::optional<unsigned int> node;
        std::optional<unsigned int> particleType;
        std::string call;
    };
    const std::vector<Row> rows = {
        {"nothing selected", std::nullopt, std::nullopt, "node edit null icons"},
        {"a node selected", 4u, std::nullopt, "node edit 4 icons"},
        {"a particle type selected", std::nullopt, 1u, "particle type edit 1 icons"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one harness, so the previous row's selection has to be dropped first.
        h().selection.deselectObject();
        if (row.node) {
            h().selection.selectNode(*row.node);
        }
        if (row.particleType) {
            h().selection.selectParticleType(*row.particleType);
        }
        // Cleared directly before the frame, so the comparison covers the calls of exactly one
        // frame.
        calls.clear();
        h().frame();
        EXPECT_EQ(calls, std::vector<std::string>{row.call});
    }
    // The add entries are drawn into the add submenu, once it is open.
    h().selection.selectNode(4u);
    auto add = button(buttons(), icons::plusThick);
    ASSERT_TRUE(add.has_value());
    h().click(add->centre());
    // Drops what was recorded while scanning and clicking. In the next frame the submenu entries
    // come before the edit icons, and with node 4 selected the particle type entry gets null.
    calls.clear();
    h().frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"node add 4", "particle type add null", "node edit 4 icons"}));
}

}
}
