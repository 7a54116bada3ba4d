/*
 * Runs the image and mesh import dialogs with simulated clicks and keys, then follows the chosen
 * file through to the project's resources. The fixture puts one image and one mesh in a scratch
 * folder, and each dialog is opened there with its listing finished before any click. After a
 * double click accepts a file, the test builds the load event from the dialog, queues it and lets
 * the resource controller dispatch it. Click positions are worked out from the ImGui style and
 * window rectangles, so they depend on the layout of the dialogs.
 */
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include "editor/platform/Glfw.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/controller/ResourceController.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/project/EffectProject.h"
#include "editor/project/EffectProjectState.h"
#include "editor/project/ResourceHash.h"
#include "editor/settings/UserInterfaceSettings.h"
#include "editor/ui/files/ImageImportDialog.h"
#include "editor/ui/files/MeshImportDialog.h"
#include "tests/editor/ui/files/FilesTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::ui {
namespace {

using assets::MeshNormalsAutoGeneration;
using test::FreshBus;
using test::framesFolder;

// Windows from earlier frames stay in ImGui's list, so only active ones are considered. The first
// match wins and the result is null when there is none; the helpers below use it unchecked, so the
// dialog must have been drawn already.
ImGuiWindow* windowNamed(const char* part) {
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && std::strstr(window->Name, part) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

// As a base class, FreshBus resets the bus before the controller member is built.
class ImportDialogTest : public ::testing::Test, private FreshBus {
protected:
    ImportDialogTest() {
        std::filesystem::copy_file(emberlume::test::testDataPath("assets/corners.png"), folder / "corners.png");
        // Both files share one folder. The mesh tests rely on the dialog's filter: cube.obj is in
        // the first row only because corners.png is not listed.
        std::filesystem::copy_file(emberlume::test::testDataPath("assets/cube_plain.obj"), folder / "cube.obj");
        // The controller adds loaded resources to this project, so it has to exist before anything
        // is dispatched.
        state.project = std::make_unique<project::EffectProject>();
    }
    ~ImportDialogTest() override { events::EventQueueRegistry::resetAll(); }

    // The dialog is captured by reference and has to outlive the returned function.
    std::function<void()> drawer(ImportDialog& dialog) {
        return [&dialog, this] {
            dialog.display();
            cache.releaseResources();
        };
    }
    void frame(ImportDialog& dialog) { screen.frame(drawer(dialog)); }
    // Opens the dialog in the scratch folder, as an owner does.
    void openInFolder(ImportDialog& dialog) {
        // The reset comes first because it takes the panel back to the dialog's remembered folder
        // and would undo the switch. The first frame after opening is followed by a wait for the
        // lister, and the second one shows the finished listing, so that a click meets a real row.
        dialog.reset();
        dialog.panel().switchDirectory(folder.path(), true);
        dialog.open();
        frame(dialog);
        dialog.panel().directoryLister().waitUntilIdle();
        frame(dialog);
        ASSERT_TRUE(dialog.isOpen());
    }
    // The middle of the first row of the listing's table.
    static ImVec2 firstRow() {
        ImGuiWindow* listing = windowNamed("directory_panel");
        const float rowHeight = ImGui::GetFontSize() + 2.0f * ImGui::GetStyle().CellPadding.y;
        // One and a half rows down skips the header and ends in the middle of the first entry.
        // With a row height of 20 that is 30 pixels below the top.
        return ImVec2(listing->Pos.x + 60.0f, listing->Pos.y + rowHeight * 1.5f);
    }
    // The control of the first row of the option table, right of the file panel.
    static ImVec2 firstOption(float optionWidth) {
        ImGuiWindow* panel = windowNamed("file_panel");
        const ImGuiStyle& style = ImGui::GetStyle();
        const float tableLeft = panel->Pos.x + panel->Size.x + 2.0f * style.ItemSpacing.x;
        // The width of the options is given in font sizes. With 12, a font size of 16 and a
        // spacing of 8, the table is 12 * 16 - 16 = 176 wide, and the control column starts at its
        // half, 88.
        const float tableWidth = optionWidth * ImGui::GetFontSize() - 2.0f * style.ItemSpacing.x;
        return ImVec2(tableLeft + tableWidth * 0.5f + style.ItemSpacing.x + ImGui::GetFrameHeight() * 0.5f,
            panel->Pos.y + style.ItemSpacing.y + ImGui::GetFrameHeight() * 0.5f);
    }

    // The cache uses the device of the screen and the controller refers to the state, so each is
    // declared after what it needs.
    lumeditor::test::ImGuiGlFrame screen{1000, 560};
    settings::UserInterfaceSettings settings;
    FilePreviewCache cache{*screen.gl.device, settings};
    emberlume::test::ScratchFolder folder{"import-dialog"};
    project::EffectProjectState state;
    controller::ResourceController resources{state};
};

TEST_F(ImportDialogTest, TheFiltersListTheSortedExtensionsOfEachKind) {
    ImageImportDialog image(cache);
    MeshImportDialog mesh(cache);
    // The extensions are in alphabetical order, which puts .jpeg before .jpg because 'e' comes
    // before 'g'.
    EXPECT_EQ(image.filterText(), "label_image (.bmp; .jpeg; .jpg; .png) {.bmp,.jpeg,.jpg,.png}");
    EXPECT_EQ(mesh.filterText(), "label_mesh (.obj; .ply) {.obj,.ply}");
}

TEST_F(ImportDialogTest, ResetBringsTheOptionsBackToTheirDefaults) {
    ImageImportDialog image(cache);
    MeshImportDialog mesh(cache);
    // Each option is first moved off its default, otherwise the checks after the reset would pass
    // without it.
    image.srgb(false);
    mesh.autoGenerateNormals(MeshNormalsAutoGeneration::flat);
    mesh.reverseNormals(true);
    image.reset();
    mesh.reset();
    EXPECT_TRUE(image.srgb());
    EXPECT_EQ(mesh.autoGenerateNormals(), MeshNormalsAutoGeneration::smooth);
    EXPECT_FALSE(mesh.reverseNormals());
}

TEST_F(ImportDialogTest, TheImageChosenWithItsColourSpaceLoadsUnderTheProjectsId) {
    struct Case {
        const char* name;
        bool clickSrgb;
        bool srgb;
    };
    const Case cases[] = {
        {"sRGB as it starts", false, true},
        {"linear after a click on the box", true, false},
    };
    // One dialog serves both rows, so it is also shown to work when opened a second time.
    ImageImportDialog dialog(cache);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        openInFolder(dialog);
        if (row.clickSrgb) {
            // The click toggles the box, so it gives linear only because the reset in
            // openInFolder() has just ticked it.
            screen.click(firstOption(12.0f), drawer(dialog));
        }
        EXPECT_EQ(dialog.srgb(), row.srgb);
        screen.writePng(std::filesystem::path(framesFolder) / (std::string("image-import-") + (row.srgb ? "srgb" : "linear") + ".png"));
        screen.doubleClick(firstRow(), drawer(dialog));
        ASSERT_EQ(dialog.result(), 1);
        // Clears only the result; the path, the folder and the options are still read from the
        // dialog afterwards.
        dialog.resetResult();
        EXPECT_EQ(dialog.filepath(), folder / "corners.png");
        EXPECT_EQ(dialog.directory(), folder.path()) << "the next opening does not start here";

        const ImageResourceLoadEvent event = dialog.loadEvent();
        // The id is the file name followed by a hash of the path and the colour space, so the
        // choice of colour space is part of the resource's identity.
        EXPECT_EQ(event.resourceId,
            "corners.png" + std::to_string(assets::ResourceHash(folder / "corners.png", row.srgb)()));
        events::EventChannel::queue(event);
        resources.dispatch();
        const auto& images = state.project->effectAsset().effect().resources().images();
        // Stops the test before at(), which would throw for a missing id.
        ASSERT_EQ(images.count(event.resourceId), 1u);
        EXPECT_EQ(images.at(event.resourceId).colorSpace(),
            row.srgb ? emberlume::ColorSpace::srgb : emberlume::ColorSpace::linear);
    }
}

TEST_F(ImportDialogTest, TheMeshOptionsReachTheLoadedMesh) {
    struct Case {
        const char* name;
        MeshNormalsAutoGeneration normals;
        bool reverse;
    };
    const Case cases[] = {
        {"smooth", MeshNormalsAutoGeneration::smooth, false},
        {"flat", MeshNormalsAutoGeneration::flat, false},
        {"smooth, reversed", MeshNormalsAutoGeneration::smooth, true},
    };
    MeshImportDialog dialog(cache);
    std::vector<std::string> ids;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        openInFolder(dialog);
        // Set after opening, because openInFolder() resets the dialog and would discard the
        // options.
        dialog.autoGenerateNormals(row.normals);
        dialog.reverseNormals(row.reverse);
        frame(dialog);
        screen.writePng(std::filesystem::path(framesFolder) / (std::string("mesh-import-") + row.name + ".png"));
        screen.doubleClick(firstRow(), drawer(dialog));
        ASSERT_EQ(dialog.result(), 1);
        dialog.resetResult();
        const MeshResourceLoadEvent event = dialog.loadEvent();
        EXPECT_EQ(event.filePath, folder / "cube.obj");
        EXPECT_EQ(event.normalsAutoGeneration, row.normals);
        EXPECT_EQ(event.reverseNormals, row.reverse);
        // Both normal options go into the hash along with the path, so the id has to be computed
        // from the same three values.
        EXPECT_EQ(event.resourceId,
            "cube.obj" + std::to_string(assets::ResourceHash(folder / "cube.obj", row.normals, row.reverse)()));
        events::EventChannel::queue(event);
        resources.dispatch();
        EXPECT_EQ(state.project->effectAsset().effect().resources().meshes().count(event.resourceId), 1u);
        ids.push_back(event.resourceId);
    }
    // The file is the same in all three rows, so only the options can make the ids differ. Equal
    // ids would let one variant stand in for another in the project.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
}

// Escape with a file selected in another folder: had it imported, the next opening would start
// in that folder (as the double click at the end shows); cancelled, it starts where it did.
TEST_F(ImportDialogTest, EscapeCancelsAndTheNextOpeningStartsWhereItDid) {
    ImageImportDialog dialog(cache);
    const std::filesystem::path start = dialog.directory();
    // If the dialog already started in the scratch folder, the comparisons with the start folder
    // below would prove nothing.
    ASSERT_NE(start, folder.path());
    openInFolder(dialog);
    // A single click only selects, so the dialog stays open with a file that could have been
    // imported.
    screen.click(firstRow(), drawer(dialog));
    ASSERT_TRUE(dialog.isOpen());
    ASSERT_EQ(dialog.panel().currentDirectory(), folder.path());
    screen.pressKey(GLFW_KEY_ESCAPE, drawer(dialog));
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(dialog.directory(), start);
    // The panel is still in the scratch folder after the cancel; the reset takes it back to the
    // folder the dialog remembers, which the cancel left alone.
    dialog.reset();
    EXPECT_EQ(dialog.panel().currentDirectory(), start);

    openInFolder(dialog);
    screen.doubleClick(firstRow(), drawer(dialog));
    ASSERT_EQ(dialog.result(), 1);
    // Accepting is what changes the remembered folder, and the reset that follows now leads to the
    // scratch folder.
    EXPECT_EQ(dialog.directory(), folder.path());
    dialog.reset();
    EXPECT_EQ(dialog.panel().currentDirectory(), folder.path());
}

TEST_F(ImportDialogTest, TheImageDialogIsDrawnWithItsPanelAndTheTickedBox) {
    ImageImportDialog dialog(cache);
    openInFolder(dialog);
    frame(dialog);
    screen.writePng(std::filesystem::path(framesFolder) / "image-import-dialog.png");
    // The box of the sRGB option is ticked: the check mark's colour inside it.
    const ImVec2 box = firstOption(12.0f);
    // Style colours run from 0 to 1 and are scaled by 255 to compare them with pixels. Red and
    // blue each have to be within 30, which leaves room for the blended edges of the mark.
    const ImVec4 mark = ImGui::GetStyle().Colors[ImGuiCol_CheckMark];
    int marked = 0;
    const float half = ImGui::GetFrameHeight() * 0.5f;
    // Scans a square one frame height wide around the centre of the box, the size ImGui gives a
    // checkbox.
    for (int y = static_cast<int>(box.y - half); y < static_cast<int>(box.y + half); ++y) {
        for (int x = static_cast<int>(box.x - half); x < static_cast<int>(box.x + half); ++x) {
            const auto pixel = screen.at(x, y);
            marked += std::abs(pixel[0] - static_cast<int>(mark.x * 255.0f)) < 30 &&
                              std::abs(pixel[2] - static_cast<int>(mark.z * 255.0f)) < 30
                          ? 1
                          : 0;
        }
    }
    // Asks for more than ten matching pixels, so a few stray ones of a similar colour do not pass
    // for a check mark.
    EXPECT_GT(marked, 10) << "no ticked box where the sRGB option is";
}

}
}
