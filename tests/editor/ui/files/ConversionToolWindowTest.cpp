/*
 * Drives the conversion window through drawn ImGui frames and checks what it queues, what it
 * stores and what it paints. A test usually lists a folder first, then sets the directories, calls
 * convert() and draws more frames so that the prompt can open and its answer can take effect.
 * Queued requests are read through a subscriber that dispatches the channel on demand. One test
 * puts a real controller and task queue in its place, and the results come back into the window
 * through a callback.
 */
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/controller/ConversionController.h"
#include "editor/events/ConversionEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserInterfaceSettings.h"
#include "editor/task/AsyncTaskQueue.h"
#include "editor/ui/files/ConversionToolWindow.h"
#include "tests/editor/ui/files/FilesTestSupport.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::ui {
namespace {

using conversion::ConversionResult;
namespace fs = std::filesystem;
using test::FreshBus;
using test::framesFolder;

// The conversion requests the window queues.
struct QueuedConversions {
    // The channel is given this object's address, so the object has to stay where it is until the
    // destructor withdraws it.
    QueuedConversions() { events::EventChannel::subscribe<ConversionEvent>(this); }
    ~QueuedConversions() { events::EventChannel::withdraw<ConversionEvent>(this); }
    // A copy would not have subscribed, yet its destructor would still withdraw, so copying is
    // ruled out.
    QueuedConversions(const QueuedConversions&) = delete;
    QueuedConversions& operator=(const QueuedConversions&) = delete;
    void onEvent(const ConversionEvent& event) { seen.push_back(event); }
    // Dispatching calls onEvent for whatever is waiting, which fills the list. Each call hands
    // over only the events since the previous drain, so one table row cannot see the events of
    // another.
    std::vector<ConversionEvent> drain() {
        events::EventChannel::dispatch<ConversionEvent>();
        std::vector<ConversionEvent> taken = std::move(seen);
        // A moved-from vector has no guaranteed content; clearing it makes the next drain start
        // from empty.
        seen.clear();
        return taken;
    }
    std::vector<ConversionEvent> seen;
};

// FreshBus is a base class because bases are built before members: the bus is reset first, and
// only then does the queued member subscribe to it.
class ConversionToolWindowTest : public ::testing::Test, private FreshBus {
protected:
    static void SetUpTestSuite() { lumeditor::test::loadEffectCatalogues(); }
    ConversionToolWindowTest() { window.open(); }
    // The destructor body runs before the members are destroyed, so the registry is reset while
    // the queued member is still subscribed, and its withdrawal follows the reset.
    ~ConversionToolWindowTest() override { events::EventQueueRegistry::resetAll(); }

    // Position and size are forced on every frame, which keeps the pixel positions read by the
    // tests repeatable. The cache releases its resources after the window has been displayed,
    // inside the same frame.
    std::function<void()> drawer() {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
            ImGui::SetNextWindowSize(ImVec2(560.0f, 360.0f));
            window.display();
            cache.releaseResources();
        };
    }
    void frame() { screen.frame(drawer()); }
    // Listing runs apart from the drawing, so the helper waits for the lister and then draws one
    // frame in which the window can take over the result. The ASSERT leaves only this helper when
    // it fails; the calling test goes on.
    void discover(const fs::path& directory) {
        window.discoverEffectFiles(directory);
        window.directoryLister().waitUntilIdle();
        frame();
        ASSERT_FALSE(window.discovering());
    }
    // The names keep the window's own order, so comparing them also checks the sorting.
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (const fs::path& file : window.effectFiles()) {
            names.push_back(file.filename().string());
        }
        return names;
    }

    // The order of these members matters: the cache needs the device of the screen, and the window
    // needs the cache. Destruction runs the other way round, so the window goes before what it
    // refers to.
    lumeditor::test::ImGuiGlFrame screen{600, 400};
    settings::UserInterfaceSettings settings;
    FilePreviewCache cache{*screen.gl.device, settings};
    ConversionToolWindow window{cache};
    emberlume::test::ScratchFolder folder{"conversion-tool"};
    QueuedConversions queued;
};

// Fitted to its contents on first use, the window gave its stretching folder fields no width.
TEST_F(ConversionToolWindowTest, WithoutASavedSizeTheWindowOpensWithRoomForTheFolders) {
    // Uses its own frame body instead of drawer(), because that one would impose a size and hide
    // the one the window picks. Several frames give ImGui time to settle the layout.
    for (int index = 0; index < 3; ++index) {
        screen.frame([this] {
            window.display();
            cache.releaseResources();
        });
    }
    ImGuiWindow* shown = ImGui::FindWindowByName(window.name().c_str());
    ASSERT_NE(shown, nullptr);
    // The label column, and a field for a path of some thirty characters.
    const float needed = 8.0f * ImGui::GetFontSize() + ImGui::CalcTextSize("/home/artist/effects/fire/old").x;
    EXPECT_GE(shown->Size.x, needed);
    EXPECT_GE(shown->Size.y, 12.0f * ImGui::GetFrameHeightWithSpacing());
}

// The folder mixes files that count with near misses: a wrong extension, a file one level down, a
// directory with the right extension and a link without a target. A link to a regular file counts
// as a file.
TEST_F(ConversionToolWindowTest, EffectFilesDirectlyInTheFolderAreListedInAnyLetterCase) {
    folder.write("source/a.emfx", "");
    folder.write("source/B.EMFX", "");
    folder.write("source/c.Emfx", "");
    folder.write("source/notes.txt", "");
    folder.write("source/deeper/d.emfx", "");
    fs::create_directories(folder / "source/folder.emfx");
    fs::create_symlink(folder / "source/a.emfx", folder / "source/linked.emfx");
    fs::create_symlink(folder / "source/missing.emfx", folder / "source/dangling.emfx");
    discover(folder / "source");
    // The order ignores case as well. A plain byte comparison would put B.EMFX first, since 'B' is
    // 66 and 'a' is 97.
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a.emfx", "B.EMFX", "c.Emfx", "linked.emfx"}));

    // Results are keyed by the source path in generic form. One is planted here so that the next
    // discovery has something to clear.
    window.applyConversionResults({{(folder / "source/a.emfx").generic_string(), ConversionResult::converted}});
    discover(folder / "source");
    EXPECT_TRUE(window.conversionResults().empty()) << "a discovery keeps the last conversion's results";

    // A folder that does not exist gives an empty list, and the files listed before do not linger.
    discover(folder / "nothing here");
    EXPECT_TRUE(window.effectFiles().empty());
}

// Every asking row names the same folder by a different spelling, so comparing the two texts would
// catch only the first of them.
TEST_F(ConversionToolWindowTest, ConvertingIntoTheSourceFolderAsksFirstHoweverItIsWritten) {
    folder.write("source/a.emfx", "");
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink(folder / "source", folder / "link");
    struct Case {
        const char* name;
        std::string destination;
        bool asks;
    };
    const Case cases[] = {
        {"the same text", (folder / "source").string(), true},
        {"a trailing slash", (folder / "source").string() + "/", true},
        {"through a link", (folder / "link").string(), true},
        {"with a dot", (folder / "source/.").string(), true},
        {"another folder", (folder / "elsewhere").string(), false},
        {"a folder still to be made", (folder / "new").string(), false},
    };
    window.sourceDirectory((folder / "source").string());
    discover(folder / "source");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        window.destinationDirectory(row.destination);
        window.convert();
        frame();
        EXPECT_EQ(window.replacePrompt().isOpen(), row.asks);
        if (row.asks) {
            EXPECT_TRUE(queued.drain().empty()) << "queued before the user agreed";
            // Answer 0 cancels. The request is dropped rather than postponed, which is why
            // convert() is called again before the other answer is tried.
            window.answerReplacePrompt(0);
            frame();
            EXPECT_TRUE(queued.drain().empty()) << "Cancel still converted";
            window.convert();
            frame();
            window.answerReplacePrompt(1);
            frame();
            frame();
        }
        // Rows that ask arrive here after answer 1, the others straight from convert(). Both must
        // have queued exactly one event.
        const std::vector<ConversionEvent> events = queued.drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].files, std::vector<fs::path>{folder / "source/a.emfx"});
        // The destination is passed on as it was typed: for the link row the event holds the
        // link's path, not the folder it leads to.
        EXPECT_EQ(events[0].destination, fs::path(row.destination));
    }
}

// Takes one legacy effect and one damaged file through the real controller, so that a success and
// a failure appear side by side in the same list.
TEST_F(ConversionToolWindowTest, TheControllersResultsAreShownPerFile) {
    const fs::path source = folder / "old";
    const fs::path destination = folder / "new";
    fs::create_directories(source);
    fs::create_directories(destination);
    fs::copy_file(emberlume::test::testDataPath("legacy/effect_1p6_scene.emfx"), source / "a_legacy.emfx");
    folder.write("old/b_damaged.emfx", "not an effect");
    task::AsyncTaskQueue tasks;
    controller::ConversionController controller{
        tasks, [this](const conversion::ConversionResults& results) { window.applyConversionResults(results); }};

    window.sourceDirectory(source.string());
    window.destinationDirectory(destination.string());
    discover(source);
    ASSERT_EQ(listedNames(), (std::vector<std::string>{"a_legacy.emfx", "b_damaged.emfx"}));
    frame();
    screen.writePng(std::filesystem::path(framesFolder) / "conversion-tool-before.png");
    // Copied now, because the frames drawn later replace the pixels that the icons are compared
    // with.
    const std::vector<std::uint8_t> before = screen.pixels().bytes();
    window.convert();
    // Delivers the queued request to the controller. The loop below then runs the task queue until
    // it is empty, so the callback has filled the window's results before they are read.
    controller.dispatch();
    while (!tasks.empty()) {
        tasks.run();
    }
    EXPECT_EQ(window.conversionResults().at((source / "a_legacy.emfx").generic_string()), ConversionResult::converted);
    EXPECT_EQ(window.conversionResults().at((source / "b_damaged.emfx").generic_string()), ConversionResult::failed);
    EXPECT_TRUE(fs::is_regular_file(destination / "a_legacy.emfx"));
    frame();
    screen.writePng(std::filesystem::path(framesFolder) / "conversion-tool-results.png");

    // The result column (the last 2 font sizes of the list) gained an icon in both rows.
    ImGuiWindow* list = nullptr;
    // ImGui builds a child window's name from its parent's name and its own, so the panel is found
    // by a part of the name.
    for (ImGuiWindow* candidate : GImGui->Windows) {
        if (std::strstr(candidate->Name, "discovered_effect_list_panel") != nullptr) {
            list = candidate;
        }
    }
    ASSERT_NE(list, nullptr);
    const int rowHeight = static_cast<int>(ImGui::GetFrameHeight() + ImGui::GetStyle().CellPadding.y * 2.0f);
    // Starts half a font size left of the result column. With a font size of 16 that is 40 pixels
    // from the right edge of the list.
    const int columnLeft = static_cast<int>(list->Pos.x + list->Size.x - ImGui::GetFontSize() * 2.5f);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        int changed = 0;
        const int top = static_cast<int>(list->Pos.y) + 4 + row * rowHeight;
        for (int y = top; y < top + rowHeight; ++y) {
            for (int x = columnLeft; x < static_cast<int>(list->Pos.x + list->Size.x) - 4; ++x) {
                // Byte offset of a pixel's red value: 600 is the width of the screen and each
                // pixel takes 4 bytes. Pixel (10, 2) is at (2 * 600 + 10) * 4 = 4840.
                const std::size_t at = (static_cast<std::size_t>(y) * 600 + static_cast<std::size_t>(x)) * 4;
                changed += screen.at(x, y)[0] != before[at] ? 1 : 0;
            }
        }
        EXPECT_GT(changed, 10) << "no result icon";
    }
}

// The argument true picks the source side, so the destination has to stay empty throughout.
TEST_F(ConversionToolWindowTest, AFolderChosenInTheDialogBecomesTheSourceAndIsListed) {
    folder.write("chosen/one.emfx", "");
    window.chooseDirectory(true);
    frame();
    ASSERT_TRUE(window.directoryChooser().isOpen());
    window.directoryChooser().panel().switchDirectory(folder / "chosen", true);
    window.directoryChooser().closeWithResult(1);
    frame();
    // Appending an empty component adds a trailing separator, which is how the chosen folder is
    // stored.
    EXPECT_EQ(window.sourceDirectory(), (folder / "chosen" / "").generic_string());
    // The test never starts a discovery itself; accepting the folder has already begun one.
    window.directoryLister().waitUntilIdle();
    frame();
    EXPECT_EQ(listedNames(), std::vector<std::string>{"one.emfx"});
    EXPECT_TRUE(window.destinationDirectory().empty());

    window.reset();
    EXPECT_TRUE(window.sourceDirectory().empty());
    EXPECT_TRUE(window.effectFiles().empty());
}

// Only a destination equal to the source folder once asked: same-named files elsewhere were
// replaced silently, and so were the sources when the source field was edited after listing.
TEST_F(ConversionToolWindowTest, ExistingTargetsAreListedAndReplacedOnlyAsTheAnswerSays) {
    // The targets for a and c exist and the one for b does not, so the three answers give
    // different results: nothing, b alone, or all three. No controller runs here, so no file is
    // written and every row meets the same folders.
    folder.write("source/a.emfx", "");
    folder.write("source/b.emfx", "");
    folder.write("source/c.emfx", "");
    folder.write("target/a.emfx", "keep");
    folder.write("target/c.emfx", "keep");
    discover(folder / "source");
    struct Row {
        const char* name;
        std::string destination;
        int answer;
        std::vector<std::string> converted;
    };
    const std::vector<Row> rows = {
        {"cancel", (folder / "target").string(), 0, {}},
        {"skip existing", (folder / "target").string(), ConversionToolWindow::skipExisting, {"b.emfx"}},
        {"replace all", (folder / "target").string(), ConversionToolWindow::replaceAll,
         {"a.emfx", "b.emfx", "c.emfx"}},
        // The source field no longer names the listed folder; the sources are still its targets.
        {"the sources, the source field edited", (folder / "source").string(), 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Points the source field away from the listed folder. What gets converted and checked for
        // existing targets has to come from the listing, not from this text.
        window.sourceDirectory((folder / "elsewhere").string());
        window.destinationDirectory(row.destination);
        window.convert();
        frame();
        ASSERT_TRUE(window.replacePrompt().isOpen());
        EXPECT_TRUE(queued.drain().empty()) << "queued before the user answered";
        const bool inTarget = row.destination == (folder / "target").string();
        // The prompt names only files already present in the destination, one per line. In the
        // source folder itself that is all three.
        EXPECT_EQ(window.replacePrompt().details(), inTarget ? "a.emfx\nc.emfx" : "a.emfx\nb.emfx\nc.emfx");
        window.answerReplacePrompt(row.answer);
        frame();
        frame();
        std::vector<std::string> converted;
        for (const ConversionEvent& event : queued.drain()) {
            EXPECT_EQ(event.destination, fs::path(row.destination));
            for (const fs::path& file : event.files) {
                converted.push_back(file.filename().string());
            }
        }
        // After a cancel there are no events at all, so the collected list stays empty.
        EXPECT_EQ(converted, row.converted);
    }
}

}
}
