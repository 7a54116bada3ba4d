/*
 * Puts the main title bar in a harness with no project, a 2D one or a 3D one, and checks which of
 * its menus are enabled in each case. A test calls open() first, because h() dereferences the
 * harness created there. It then scans the bar or an opened menu into a map of item spots and
 * finds entries by the id that itemId() builds from window and label.
 */
#include "tests/ui/MainBarHarness.h"

#include <gtest/gtest.h>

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
#include "editor/ui/scene/DebugOverlay.h"
#include "support/EffectFileTestSupport.h"
#include "support/TestDataFiles.h"

namespace lumeditor::ui {
namespace {

using test::ItemSpots;
using test::itemId;

constexpr char titleBarName[] = "main_title_bar";

enum class Project { none, flat, spatial };

const char* projectName(Project project) {
    switch (project) {
    case Project::none:
        return "no project";
    case Project::flat:
        return "2D project";
    default:
        return "3D project";
    }
}

// The 2D file has the triggers "Start" (1) and "Stop" (2); the 3D file none.
emberlume::EffectAsset effectFor(Project project) {
    lumeditor::test::loadEffectCatalogues();
    // Project::none also takes the 2D file; what sets it apart is the false that open() passes to
    // attach().
    const char* file = project == Project::spatial ? "valid/particles_resources_3d.emfx" : "valid/scene_all_nodes.emfx";
    return emberlume::deserializeEffectAsset(emberlume::test::readTestDataFile(file));
}

class MainTitleBarTest : public ::testing::Test {
protected:
    // The reset is a static call, so it clears state shared by the tests of this process rather
    // than a member of the fixture.
    void SetUp() override { localization::LocalizedString::reset(); }

    void open(Project project) {
        current = project;
        // Destroys the old harness before the next one is built; assigning directly would have
        // both alive at once.
        bars.reset();
        bars = std::make_unique<test::MainBarHarness>(effectFor(project));
        bars->attach(project != Project::none);
        bars->frame();
    }

    test::MainBarHarness& h() { return *bars; }
    ImGuiWindow* bar() { return test::MainBarHarness::window(titleBarName); }

    // The spots of a menu's items, with the menu opened from the bar.
    ItemSpots menuItems(const std::string& menu) {
        EXPECT_TRUE(h().openBarMenu(titleBarName, menu)) << menu;
        return h().scanMenu();
    }

    // Gives nullopt for a label that the scan did not find. The id is built from the popup on top
    // at the time of the call, so the menu scanned by menuItems() must still be open.
    std::optional<test::ItemSpot> spot(const ItemSpots& spots, const std::string& label, const int* pushed = nullptr) {
        auto found = spots.find(itemId(test::MainBarHarness::topPopup(), label, false, pushed));
        if (found == spots.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    Project current = Project::none;
    std::unique_ptr<test::MainBarHarness> bars;
};

TEST_F(MainTitleBarTest, TheMenusOfTheBarAreEnabledWhenTheyHaveSomethingToDo) {
    struct Row {
        std::string menu;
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
            auto found = spots.find(itemId(bar(), row.menu, true));
            // The iterator is dereferenced next, so a missing menu has to end the test here.
            ASSERT_NE(found, spots.end());
            // Without a project, "label_file" gives false || true and must be enabled, while
            // "label_edit" gives false || false and must be disabled. With either project the left
            // side is true, so all five must be enabled.
            EXPECT_EQ(!found->second.disabled, project != Project::none || row.withoutProject);
        }
    }
}

}
}
