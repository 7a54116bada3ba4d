/*
 * Draws the about dialog in a scene with an OpenGL device, clicks its licence links and checks
 * what reaches the desktop opener and the error channel. FakeOpener supplies a script named
 * xdg-open, so a click leaves a record in a file instead of opening a viewer. The fixture collects
 * ErrorEvents in errors and works out where a link lies from ImGui's table layout. One test needs
 * no clicks and compares the licence list with the files in the build folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/AboutDialog.h"
#include "editor/ui/Icons.h"
#include "tests/editor/ui/GlInterfaceScene.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui {
namespace {

struct Errors {
    std::vector<ErrorEvent> seen;
    void onEvent(const ErrorEvent& event) { seen.push_back(event); }
};

// A desktop opener of our own first on PATH: it writes down its arguments, one per line after
// their count, and exits with the given code.
class FakeOpener {
public:
    explicit FakeOpener(int exitCode) : previousPath(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "") {
        const auto script = folder.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << calls().string() << "'\nexit "
                              << exitCode << "\n";
        chmod(script.c_str(), 0755);
        setenv("PATH", (folder.path().string() + ":" + previousPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", previousPath.c_str(), 1); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    std::filesystem::path calls() const { return folder.path() / "calls.txt"; }
    std::vector<std::string> lines() const {
        std::ifstream file(calls());
        std::vector<std::string> result;
        for (std::string line; std::getline(file, line);) {
            result.push_back(line);
        }
        return result;
    }

private:
    emberlume::test::ScratchFolder folder;
    std::string previousPath;
};

class AboutDialogGlTest : public ::testing::Test {
public:
    AboutDialogGlTest() {
        localization::LocalizedString::reset();
        events::EventQueueRegistry::resetAll();
        events::EventChannel::subscribe<ErrorEvent>(&errors);
        dialog = std::make_unique<AboutDialog>(*scene.gl.device);
        scene.ui.windowed = false;
    }
    ~AboutDialogGlTest() override {
        // The dialog was built on the scene's device, so it goes while the scene still exists, and
        // before the event queues are reset.
        dialog.reset();
        events::EventQueueRegistry::resetAll();
    }

    test::WidgetHarness::Body drawn() {
        return [this] { dialog->display(); };
    }

    ImGuiWindow* popup() const { return test::WidgetHarness::popupNamed(icons::informationVariantCircle); }

    // The "LICENSE" link of a table row; rows below the table's visible part are scrolled to.
    ImVec2 link(int row) {
        ImGuiTable* table = test::WidgetHarness::activeTable(popup());
        const float rowHeight = ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
        // ImGui applies the scroll in a later frame and limits it to the table's end, so the
        // position is read only after the two frames below.
        ImGui::SetScrollY(table->InnerWindow, rowHeight * static_cast<float>(row));
        scene.ui.frames(2, drawn());
        // The header takes the first row height, so row 0 has its centre at 1.5 heights and row 9
        // at 10.5. CursorStartPos already moves with the scroll, so the offset is not subtracted
        // again.
        float y = table->InnerWindow->DC.CursorStartPos.y + rowHeight * (static_cast<float>(row) + 1.5f);
        return ImVec2(table->Columns[1].WorkMinX + 10.0f, y);
    }

    static std::filesystem::path builtLicenses() {
        return std::filesystem::path(EMBERLUME_EDITOR_BINARY_DIR) / "licenses";
    }

    test::GlInterfaceScene scene;
    Errors errors;
    std::unique_ptr<AboutDialog> dialog;
};

TEST_F(AboutDialogGlTest, EveryRowNamesALicenceTheBuildCopiedAndOnlyWhatTheProgramUses) {
    std::vector<std::string> names;
    for (const auto& [name, file] : AboutDialog::thirdPartyLicenses) {
        SCOPED_TRACE(name);
        names.push_back(name);
        // An empty name would turn the path below into the folder itself.
        ASSERT_FALSE(file.empty());
        const auto path = builtLicenses() / file;
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        EXPECT_GT(std::filesystem::file_size(path), 100u);
    }
    // Matches any part of a name, with case, so an entry may carry more words than the library's
    // name.
    auto credited = [&](const std::string& part) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return name.find(part) != std::string::npos; });
    };
    // What MP4 export and the interface really link.
    for (const char* used : {"FFmpeg", "x264", "libvpx", "libtheora", "libogg", "Dear ImGui", "GLFW", "Lua", "Open Sans",
                             "Noto Sans CJK", "Inconsolata", "Material Design Icons"}) {
        SCOPED_TRACE(used);
        EXPECT_TRUE(credited(used));
    }
    // Layers the editor writes itself, or libraries it never links.
    for (const char* unused : {"ImNodes", "ImGuizmo", "ImFileDialog", "ImGuiColorTextEdit", "tinyply", "libwebm", "gif-h"}) {
        SCOPED_TRACE(unused);
        EXPECT_FALSE(credited(unused));
    }
}

TEST_F(AboutDialogGlTest, LinksOpenTheLicenceWithTheDesktopOpenerAsOneArgument) {
    FakeOpener opener(0);
    dialog->licenseFolder(builtLicenses());
    dialog->open();
    scene.ui.frames(3, drawn());
    ASSERT_NE(popup(), nullptr);
    struct Case {
        const char* name;
        int row;
    };
    // The numbers index both the drawn table and thirdPartyLicenses, so the dialog has to draw the
    // list in its own order; the names here serve only as trace labels.
    const Case cases[] = {{"first row", 0}, {"stb_image", 9}, {"stb_image_write", 10}, {"last row", 20}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(opener.calls());
        scene.ui.click(link(row.row), drawn());
        const auto& file = AboutDialog::thirdPartyLicenses[static_cast<std::size_t>(row.row)].second;
        // The count line is what proves a single argument: a path split at a space would be
        // recorded as 2 or more.
        EXPECT_EQ(opener.lines(), (std::vector<std::string>{"1", (builtLicenses() / file).string()}));
    }
    EXPECT_TRUE(errors.seen.empty());
    EXPECT_NE(popup(), nullptr);
}

TEST_F(AboutDialogGlTest, ALicenceThatCanNotBeOpenedIsReportedAndTheDialogStays) {
    emberlume::test::ScratchFolder empty;
    struct Case {
        const char* name;
        std::filesystem::path folder;
        int openerExit;
        bool openerCalled;
    };
    const Case cases[] = {
        {"missing file", empty.path(), 0, false},
        {"opener fails", builtLicenses(), 4, true},
    };
    dialog->open();
    scene.ui.frames(3, drawn());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FakeOpener opener(row.openerExit);
        errors.seen.clear();
        dialog->licenseFolder(row.folder);
        scene.ui.click(link(0), drawn());
        ASSERT_EQ(errors.seen.size(), 1u);
        EXPECT_EQ(errors.seen[0].title, "Failed to open file");
        EXPECT_FALSE(errors.seen[0].message.empty());
        // With the missing file the script must not run, so there are no lines; with exit code 4
        // it runs, writes its lines and then fails.
        EXPECT_EQ(!opener.lines().empty(), row.openerCalled);
        EXPECT_NE(popup(), nullptr);
    }
    // OK closes it.
    scene.ui.click(test::WidgetHarness::actionButton(popup(), {"label_ok"}, 0), drawn());
    scene.ui.frame(drawn());
    EXPECT_EQ(popup(), nullptr);
}

}
}
