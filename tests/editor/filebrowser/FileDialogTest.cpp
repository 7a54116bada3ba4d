/*
 * Drives the whole file dialog on a real context: a test sets a task with openFile() or
 * saveFile(), calls open(), then clicks, types or presses keys and reads the result, the chosen
 * paths and pixels. The dialog does its work while being drawn, and its listing comes from a
 * lister that has to be waited for, so input goes through body() and open() settles the listing
 * before a test goes on. One dialog serves several table rows, which therefore have to close it or
 * clear its result.
 */
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include "editor/platform/Glfw.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include "editor/assets/ImageImport.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserInterfaceSettings.h"
#include "tests/editor/filebrowser/FileBrowserFixture.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui {
namespace {

constexpr const char* framesFolder = "filebrowser-frames";

using Pixel = lumeditor::test::Rgba;


class FileDialogTest : public ::testing::Test {
protected:
    // The tests rely on these names: the scripts filter leaves "sub" and "a.lua", in that order,
    // and "c.txt" serves as a file of another kind. The folder is declared last but already exists
    // here, since members are built before the constructor's body runs.
    FileDialogTest() {
        folder.write("a.lua", "-- a");
        folder.write("c.txt", "text");
        folder.write("sub/inner.lua", "");
    }

    void draw() {
        dialog.display();
        cache.releaseResources();
    }
    std::function<void()> body() {
        return [this] { draw(); };
    }
    void frame() { screen.frame(body()); }
    void settle() {
        dialog.panel().directoryLister().waitUntilIdle();
        frame();
    }
    // Needs a task set beforehand by openFile() or saveFile(). The first frame shows the dialog,
    // then settle() waits for the lister and draws the frame that takes its answer.
    void open() {
        dialog.open();
        frame();
        settle();
        // A failed assertion here leaves this helper but not the calling test, which carries on;
        // the same holds for confirmTypedName().
        ASSERT_TRUE(dialog.isOpen());
    }
    // Enter in the file name field, at the bottom of the panel.
    void confirmTypedName(const std::string& name) {
        // The name is set directly on the panel, so the click merely has to give the field the
        // focus that Enter needs.
        dialog.panel().fileNameInput(name);
        ImGuiWindow* panel = test::FilePanelFixture::childWindow("file_panel");
        ASSERT_NE(panel, nullptr);
        // Half a frame height above the panel's lower edge: for a panel at y 100 that is 400 high,
        // with frames 20 high, the click goes to y 490.
        const ImVec2 field(panel->Pos.x + panel->Size.x * 0.5f, panel->Pos.y + panel->Size.y - ImGui::GetFrameHeight() * 0.5f);
        screen.pause(body());
        screen.click(field, body());
        screen.pressKey(GLFW_KEY_ENTER, body());
    }

    // The order of these members matters: the cache uses the device of the screen and the dialog
    // uses the cache, so each is built after what it needs and destroyed before it.
    lumeditor::test::ImGuiGlFrame screen{1000, 620};
    settings::UserInterfaceSettings settings;
    FilePreviewCache cache{*screen.gl.device, settings};
    FileDialog dialog{cache};
    emberlume::test::ScratchFolder folder{"file-dialog"};
};

TEST_F(FileDialogTest, EachUseListsItsOwnFilesFirstAndAllFilesSecond) {
    struct Case {
        const char* name;
        FileUse use;
        std::vector<std::string> extensions;
    };
    const Case cases[] = {
        {"effects", FileUse::effects, {".emfx"}},
        {"images", FileUse::images, {".bmp", ".jpeg", ".jpg", ".png"}},
        {"meshes", FileUse::meshes, {".obj", ".ply"}},
        {"vector fields", FileUse::vectorFields, {".fga"}},
        {"palettes", FileUse::palettes, {".gpl", ".pal", ".txt"}},
        {"materials", FileUse::materials, {".emmt"}},
        {"scripts", FileUse::scripts, {".lua"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        dialog.openFile(row.use, folder.path());
        // The filters are in place as soon as the task is set; the dialog need not be opened or
        // drawn for this.
        const std::vector<FileFilter>& filters = dialog.panel().filters();
        ASSERT_EQ(filters.size(), 2u);
        EXPECT_EQ(filters[0].extensions, row.extensions);
        // An empty list of extensions is how a filter lets all files through.
        EXPECT_TRUE(filters[1].extensions.empty());
    }
}

TEST_F(FileDialogTest, ADoubleClickOnAFileConfirmsAtOnce) {
    dialog.openFile(FileUse::scripts, folder.path());
    open();
    // The scripts filter hides "c.txt", leaving the folder and "a.lua".
    ASSERT_EQ(dialog.panel().shownEntries().size(), 2u);
    // Row 1 is a.lua, below the folder.
    screen.doubleClick(test::FilePanelFixture::tableRow(1), body());
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.filepaths(), std::vector<std::filesystem::path>{folder / "a.lua"});
    EXPECT_FALSE(dialog.isOpen());
}

TEST_F(FileDialogTest, EnterInTheNameFieldConfirmsAndEscapeCancels) {
    dialog.openFile(".*", false, folder.path());
    open();
    confirmTypedName("c.txt");
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.filepath(), folder / "c.txt");

    // The same dialog is used again without resetResult(), so the checks below also show that
    // "c.txt" from the first use does not survive a cancelled second one.
    dialog.openFile(".*", false, folder.path());
    open();
    screen.pressKey(GLFW_KEY_ESCAPE, body());
    // Results seen in these tests: 1 for a confirmed choice, 0 for a cancelled dialog and -1 while
    // nothing is decided.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.filepaths().empty());
    EXPECT_FALSE(dialog.isOpen());
}

TEST_F(FileDialogTest, SavingOverAnExistingFileAsksFirst) {
    struct Case {
        const char* name;
        std::string typed;
        bool asks;
        int answer;
        int result;
        std::filesystem::path saved;
    };
    // Typed names get the filter's extension before the check for an existing file: "a" becomes
    // "a.lua", which is there and asks, while "new" becomes "new.lua" and saves at once. The
    // answer -1 of the first row is not used.
    const Case cases[] = {
        {"a new name saves at once", "new", false, -1, 1, folder / "new.lua"},
        {"an existing name, replaced", "a", true, 1, 1, folder / "a.lua"},
        {"an existing name, not replaced", "a", true, 0, -1, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        dialog.saveFile(FileUse::scripts, folder.path());
        open();
        confirmTypedName(row.typed);
        EXPECT_EQ(dialog.replacePrompt().isOpen(), row.asks);
        if (row.asks) {
            EXPECT_FALSE(dialog.hasResult()) << "saved over the file without asking";
            frame();
            screen.writePng(std::filesystem::path(framesFolder) / "file-dialog-replace-prompt.png");
            // The prompt is drawn on top, its title bar in the active title colour.
            ImGuiWindow* prompt = test::FilePanelFixture::childWindow("title_replace");
            ASSERT_NE(prompt, nullptr);
            // Sampled 30 pixels from the right end of the title bar and at half its height. Style
            // colours run from 0 to 1, hence the factor 255 in the comparisons.
            const Pixel title = screen.at(static_cast<int>(prompt->Pos.x + prompt->Size.x - 30.0f),
                static_cast<int>(prompt->Pos.y + prompt->TitleBarHeight() * 0.5f));
            const ImVec4 active = ImGui::GetStyle().Colors[ImGuiCol_TitleBgActive];
            EXPECT_NEAR(title[2], active.z * 255.0f, 12.0f);
            EXPECT_NEAR(title[0], active.x * 255.0f, 12.0f);
            dialog.answerReplacePrompt(row.answer);
            frame();
            frame();
        }
        EXPECT_EQ(dialog.result(), row.result);
        if (row.result == 1) {
            EXPECT_EQ(dialog.filepath(), row.saved);
        } else {
            EXPECT_TRUE(dialog.isOpen()) << "the dialog closed although the user kept the file";
            EXPECT_TRUE(dialog.filepaths().empty());
            // Declining leaves the dialog open without a result, so it is closed by hand before
            // the next row sets a new task.
            dialog.close();
            frame();
        }
        // Without this a 1 from this row could be mistaken for an answer in the next, where
        // hasResult() has to be false while the prompt is open.
        dialog.resetResult();
    }
}

// A save to a folder's path opens that folder, typed with or without a separator at its end,
// by Enter or by the Save button; one to a folder that is not there is refused with a message.
// Neither becomes a file named after the extension alone: "sub/" used to be saved as the hidden
// "sub/.emfx.emfx", replacing one there unasked.
TEST_F(FileDialogTest, ASaveToAFoldersPathOpensTheFolderOrIsRefused) {
    folder.write("sub/.emfx.emfx", "old");
    struct Case {
        const char* name;
        std::string typed;
        bool byButton;
        std::filesystem::path shown;
        bool refused;
    };
    const Case cases[] = {
        {"a folder's name, Enter", "sub", false, folder / "sub", false},
        {"a folder's path ending in a separator, Save", (folder / "sub").string() + "/", true, folder / "sub", false},
        {"a folder that is not there, Enter", "gone/", false, folder.path(), true},
        {"a folder that is not there, Save", "gone/", true, folder.path(), true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Setting the task anew also brings the dialog back to the scratch folder after a row that
        // went into "sub".
        dialog.saveFile(FileUse::effects, folder.path());
        open();
        if (row.byButton) {
            dialog.panel().fileNameInput(row.typed);
            frame();
            // The first button, at the bottom left of the dialog.
            const ImGuiWindow* shown = test::FilePanelFixture::childWindow("file_panel")->RootWindow;
            const ImGuiStyle& style = ImGui::GetStyle();
            screen.click(ImVec2(shown->Pos.x + style.WindowPadding.x + 10.0f,
                             shown->Pos.y + shown->Size.y - style.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f),
                body());
        } else {
            confirmTypedName(row.typed);
        }
        frame();
        EXPECT_FALSE(dialog.hasResult()) << "accepted a folder as the file to save";
        EXPECT_TRUE(dialog.isOpen());
        EXPECT_FALSE(dialog.replacePrompt().isOpen());
        EXPECT_EQ(dialog.panel().currentDirectory(), row.shown);
        EXPECT_EQ(dialog.missingFolderMessage().isOpen(), row.refused);
        if (row.refused) {
            // The message names the full path with the separator that was typed.
            EXPECT_EQ(dialog.missingFolderMessage().details(), (folder / "gone/").generic_string());
        } else {
            EXPECT_EQ(dialog.panel().fileNameInput(), "") << "the folder's name stays as a file name";
        }
        dialog.close();
        frame();
    }
    EXPECT_EQ(emberlume::test::readFileBytes(folder / "sub/.emfx.emfx"), "old");
    // Only the top level is compared here: neither a "gone" folder nor a stray file was made by
    // the four attempts.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.lua", "c.txt", "sub"}));
}

TEST_F(FileDialogTest, TheTableViewAndTheLargestGridAreDrawnWithIconsAndThumbnails) {
    const std::filesystem::path images = folder / "images";
    std::filesystem::create_directories(images / "sprites");
    test::writeHalvesPng(images / "fire.png", 64, 32);
    test::writeHalvesPng(images / "smoke.png", 48, 48);
    folder.write("images/notes.txt", "text");
    dialog.openFile(FileUse::images, images);
    // Filter 1 is the one for all files, so "notes.txt" is listed beside the images.
    dialog.panel().filterIndex(1);
    open();

    // Table: the folder's row shows the white folder glyph of the dark theme.
    frame();
    screen.writePng(std::filesystem::path(framesFolder) / "file-dialog-table.png");
    ImGuiWindow* listing = test::FilePanelFixture::childWindow("directory_panel");
    ASSERT_NE(listing, nullptr);
    const ImVec2 row0 = test::FilePanelFixture::tableRow(0);
    int white = 0;
    const float fontSize = ImGui::GetFontSize();
    // The box scanned is one font size high around the middle of the row and a little wider than a
    // glyph, which keeps most of the name's text out of the count.
    for (int y = static_cast<int>(row0.y - fontSize * 0.5f); y < static_cast<int>(row0.y + fontSize * 0.5f); ++y) {
        for (int x = static_cast<int>(listing->Pos.x); x < static_cast<int>(listing->Pos.x + fontSize + 8.0f); ++x) {
            const Pixel pixel = screen.at(x, y);
            white += pixel[0] > 150 && pixel[1] > 150 && pixel[2] > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 10) << "no folder icon in the first row";

    // Below a zoom of 4 the grid shows the file icon, though the thumbnail is loaded already.
    dialog.panel().searchText("fire");
    dialog.panel().zoom(3.0f);
    // Frames alternate with waits so that work asked for while drawing can finish and a later
    // frame can pick it up; the state is checked below.
    for (int attempt = 0; attempt < 20; ++attempt) {
        frame();
        cache.waitUntilIdle();
    }
    frame();
    listing = test::FilePanelFixture::childWindow("directory_panel");
    const float smallSide = FilePanel::gridCellSide(3.0f);
    int reddish = 0;
    for (int y = static_cast<int>(listing->Pos.y); y < static_cast<int>(listing->Pos.y + smallSide); ++y) {
        for (int x = static_cast<int>(listing->Pos.x); x < static_cast<int>(listing->Pos.x + smallSide); ++x) {
            const Pixel pixel = screen.at(x, y);
            reddish += pixel[0] > 200 && pixel[1] < 60 ? 1 : 0;
        }
    }
    // Guards the next check: with the thumbnail not loaded, a count of zero red pixels would prove
    // nothing.
    EXPECT_EQ(cache.state(images / "fire.png"), FilePreviewCache::State::shown);
    EXPECT_EQ(reddish, 0) << "a thumbnail drawn below a zoom of 4";

    // The largest zoom: the thumbnail of the one image found stretched over the icon square.
    dialog.panel().zoom(FilePanel::maxZoom);
    frame();
    screen.writePng(std::filesystem::path(framesFolder) / "file-dialog-grid-largest.png");
    listing = test::FilePanelFixture::childWindow("directory_panel");
    const float side = FilePanel::gridCellSide(FilePanel::maxZoom);
    // Two text lines below the icon are taken off the cell. For a side of 200 and a font size of
    // 13 the icon is 174 wide and starts 13 pixels in; the samples at a quarter and three quarters
    // of it fall into the red and the blue half.
    const float iconSide = side - 2.0f * fontSize;
    const float left = listing->Pos.x + (side - iconSide) * 0.5f;
    const int y = static_cast<int>(listing->Pos.y + 40.0f);
    const Pixel red = screen.at(static_cast<int>(left + iconSide * 0.25f), y);
    const Pixel blue = screen.at(static_cast<int>(left + iconSide * 0.75f), y);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 60);
    EXPECT_LT(blue[0], 60);
    EXPECT_GT(blue[2], 200);
}

}
}
