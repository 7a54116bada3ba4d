/*
 * Exercises the file panel, mostly without the dialog around it: filters, sorting, history, the
 * folder tree, choosing, creating and deleting, and very large or looping folders. A test points
 * the panel at a scratch folder, calls settle() so that the background listing arrives and is
 * taken in a frame, then either calls the panel's methods or sends mouse and keys through the
 * screen. Filter, search and sort changes work on the listing already in memory, while a change of
 * folder needs another settle(). Counts and row numbers depend on the files that SetUp() writes.
 */
#include "tests/editor/filebrowser/FileBrowserFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "editor/platform/Glfw.h"

#include "editor/filebrowser/FileFilter.h"
#include "tests/support/UnprivilegedCheck.h"

namespace lumeditor::ui {
namespace {

using Names = std::vector<std::string>;

// Joins the test framework's base with the shared panel fixture. A new object is made for each
// test, so folder, panel and cache start fresh, but the process environment is shared, which
// openWithHome() has to respect.
class FilePanelTest : public ::testing::Test, public test::FilePanelFixture {
protected:
    // Starts the panel with HOME naming that folder, as for a user whose home it is.
    void openWithHome(const std::filesystem::path& home) {
        const char* savedHome = std::getenv("HOME");
        // Copied into a string at once, because the setenv() below may invalidate the text that
        // getenv() pointed to.
        const std::string restore = savedHome != nullptr ? savedHome : "";
        setenv("HOME", home.c_str(), 1);
        // HOME is changed just around this call, so the panel has to read it here and not in a
        // later frame.
        panel.openFile("", false, folder.path());
        if (savedHome != nullptr) {
            setenv("HOME", restore.c_str(), 1);
        } else {
            // A variable that was not set is removed again; setting it to an empty text would
            // leave later tests with a different environment.
            unsetenv("HOME");
        }
    }

    // Each entry has a part to play: "b.LUA" differs from "a.lua" in case, "c.txt" falls outside
    // the Lua filter, and the two names with a leading dot, a file and a folder, are hidden by
    // default. That makes six entries at the top level, four of them normally shown.
    void SetUp() override {
        folder.write("a.lua", "-- a");
        folder.write("b.LUA", "-- b");
        folder.write("c.txt", "some text");
        folder.write(".hidden.lua", "");
        folder.write("sub/inner.lua", "");
        std::filesystem::create_directories(folder / ".config");
    }
};

// Filters ---------------------------------------------------------------------------------

TEST(FileFilterTest, FilterTextsGiveTheirNamesAndExtensions) {
    struct Case {
        const char* name;
        std::string text;
        Names names;
        std::vector<std::vector<std::string>> extensions;
    };
    // Commas outside braces separate filters, commas inside separate extensions. The name is all
    // the text before the brace, so "Image (.bmp; .png) {" keeps its trailing space. A text
    // without braces still makes one filter, with no extensions, while an empty text makes none.
    const Case cases[] = {
        {"one named filter and all files", "Lua (.lua){.lua},.*", {"Lua (.lua)", "label_allfiles (*.*)"}, {{".lua"}, {}}},
        {"several extensions", "Image (.bmp; .png) {.bmp,.png}", {"Image (.bmp; .png) "}, {{".bmp", ".png"}}},
        {"all files in braces", ".*{}", {"label_allfiles (*.*)"}, {{}}},
        {"a name without braces", "Anything", {"Anything"}, {{}}},
        {"empty", "", {}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::vector<FileFilter> filters = parseFileFilters(row.text);
        Names names;
        std::vector<std::vector<std::string>> extensions;
        for (const FileFilter& filter : filters) {
            names.push_back(filter.name);
            extensions.push_back(filter.extensions);
        }
        EXPECT_EQ(names, row.names);
        EXPECT_EQ(extensions, row.extensions);
    }
    // The text written has a space before the brace; read back by the parser it would give a name
    // ending in that space, as in the second row above.
    EXPECT_EQ(fileFilterText("Mesh", {".obj", ".ply"}), "Mesh (.obj; .ply) {.obj,.ply}");
}

TEST_F(FilePanelTest, TheListingFollowsTheTaskFilterSearchAndHiddenFiles) {
    struct Case {
        const char* name;
        FilePanel::Type type;
        std::string filter;
        int filterIndex;
        std::string search;
        bool hidden;
        Names shown;
    };
    // The exact comparison leaves "b.LUA" out of the Lua filter, yet the search for "LUA" finds
    // both files. The search for "file-panel" matches no name, but it is part of the scratch
    // folder's path and so keeps all entries.
    const Case cases[] = {
        {"the Lua filter compares extensions exactly", FilePanel::Type::fileOpen, "Lua (.lua){.lua},.*", 0, "", false,
         {"sub", "a.lua"}},
        {"all files", FilePanel::Type::fileOpen, "Lua (.lua){.lua},.*", 1, "", false, {"sub", "a.lua", "b.LUA", "c.txt"}},
        {"no filter lists everything", FilePanel::Type::fileOpen, "", 0, "", false, {"sub", "a.lua", "b.LUA", "c.txt"}},
        {"hidden files shown", FilePanel::Type::fileOpen, "", 0, "", true,
         {".config", "sub", ".hidden.lua", "a.lua", "b.LUA", "c.txt"}},
        {"a search ignores case", FilePanel::Type::fileOpen, "", 0, "LUA", false, {"a.lua", "b.LUA"}},
        {"a search sees the whole path", FilePanel::Type::fileOpen, "", 0, "file-panel", false,
         {"sub", "a.lua", "b.LUA", "c.txt"}},
        {"folders only when choosing a folder", FilePanel::Type::directoryOpen, "", 0, "", false, {"sub"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.type == FilePanel::Type::directoryOpen) {
            panel.openDirectory(false, folder.path());
        } else {
            panel.openFile(row.filter, false, folder.path());
        }
        settle();
        // Taken after settle(), when the listing is in. Filter, search and hidden files are
        // changed afterwards, and an unchanged number shows that none of them asked for the folder
        // again.
        const std::uint64_t generation = panel.listingGeneration();
        panel.filterIndex(row.filterIndex);
        panel.searchText(row.search);
        panel.showHiddenFiles(row.hidden);
        frame();
        EXPECT_EQ(shownNames(), row.shown);
        EXPECT_EQ(panel.listingGeneration(), generation) << "the folder was listed again for an in-memory change";
        // The setting stays with the panel across tasks, so it is put back for the next row.
        panel.showHiddenFiles(false);
    }
}

TEST_F(FilePanelTest, EntriesSortWithFoldersFirstByNameTimeOrSize) {
    folder.write("big.bin", std::string(3000, 'x'));
    folder.write("Medium.bin", std::string(2000, 'x'));
    folder.write("small.bin", "x");
    // The filter keeps the files of SetUp() out, leaving the three sizes 3000, 2000 and 1 and the
    // folder.
    panel.openFile("Binary{.bin}", false, folder.path());
    settle();
    struct Case {
        const char* name;
        SortOrder order;
        Names shown;
    };
    // An order is a column, 0 for the name and 2 for the size, and whether it ascends. "sub" stays
    // in front in both directions. The capital in "Medium.bin" matters: compared by bytes it would
    // come before "big.bin".
    const Case cases[] = {
        {"name ascending ignores case", {0, true}, {"sub", "big.bin", "Medium.bin", "small.bin"}},
        {"name descending", {0, false}, {"sub", "small.bin", "Medium.bin", "big.bin"}},
        {"size ascending", {2, true}, {"sub", "small.bin", "Medium.bin", "big.bin"}},
        {"size descending", {2, false}, {"sub", "big.bin", "Medium.bin", "small.bin"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        panel.sortOrder(row.order);
        EXPECT_EQ(shownNames(), row.shown);
    }
}

// Navigation -------------------------------------------------------------------------------

TEST_F(FilePanelTest, BackForwardAndUpKeepTheirHistories) {
    panel.openFile("", false, folder.path());
    settle();
    panel.switchDirectory(folder / "sub", true);
    panel.switchDirectory(folder / ".config", true);
    // Two steps were recorded, the scratch folder and "sub", so going back leads to "sub" and puts
    // ".config" into the forward history.
    panel.back();
    EXPECT_EQ(panel.currentDirectory(), folder / "sub");
    EXPECT_EQ(panel.forwardHistory().size(), 1u);
    panel.switchDirectory(folder.path(), true);
    EXPECT_EQ(panel.forwardHistory().size(), 1u) << "navigating with history emptied the forward history";
    // Goes to the remembered ".config", although the scratch folder was visited in between.
    panel.forward();
    EXPECT_EQ(panel.currentDirectory(), folder / ".config");
    panel.switchDirectory("/", true);
    // The root has no folder above it, so the panel stays where it is.
    panel.up();
    EXPECT_EQ(panel.currentDirectory(), std::filesystem::path("/"));
    settle();
    EXPECT_TRUE(panel.listingReady());
}

TEST_F(FilePanelTest, ADoubleClickOnAFolderRowEntersItAndOnAFileChoosesIt) {
    panel.openFile("", false, folder.path());
    settle();
    ASSERT_EQ(shownNames(), (Names{"sub", "a.lua", "b.LUA", "c.txt"}));
    screen.doubleClick(tableRow(0), [this] { draw(); });
    EXPECT_EQ(panel.currentDirectory(), folder / "sub");
    // Entering by double click records the folder left behind, so back() can return to it.
    EXPECT_EQ(panel.backHistory().back(), folder.path());
    settle();
    ASSERT_EQ(shownNames(), Names{"inner.lua"});
    bool choiceSeen = false;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = tableRow(0);
    screen.pause([this] { draw(); });
    // The double click is made by hand, with a frame for each press and release, because the
    // choice shows in a single frame and has to be looked for right after each press.
    for (int press = 0; press < 2; ++press) {
        io.MouseDown[0] = true;
        frame();
        choiceSeen = choiceSeen || panel.selected();
        io.MouseDown[0] = false;
        frame();
    }
    EXPECT_FALSE(panel.selected()) << "the choice is reported in one frame only";
    EXPECT_TRUE(choiceSeen);
    EXPECT_EQ(panel.filepaths(), std::vector<std::filesystem::path>{folder / "sub" / "inner.lua"});
}

TEST_F(FilePanelTest, TheWheelWithControlHeldZoomsTheListingWithinItsRange) {
    panel.openFile("", false, folder.path());
    settle();
    struct Case {
        const char* name;
        bool control;
        float wheel;
        float zoom;
    };
    // The rows build on each other, as the zoom is kept: 1 stays 1, 1 + 2 gives 3, 3 - 5 is held
    // at 1, and 1 + 40 is held at 20. Reordering them changes the expected values.
    const Case cases[] = {
        {"the wheel alone scrolls", false, 1.0f, 1.0f},
        {"control and the wheel zoom in", true, 2.0f, 3.0f},
        {"zooming out stops at 1", true, -5.0f, 1.0f},
        {"zooming in stops at 20", true, 40.0f, 20.0f},
    };
    ImGuiIO& io = ImGui::GetIO();
    // The pointer has to be over the listing for the wheel to act on it.
    io.MousePos = tableRow(3);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        frame();
        io.KeyCtrl = row.control;
        io.MouseWheel = row.wheel;
        frame();
        // ImGui clears the wheel itself at the end of a frame, but the control flag would stay set
        // for the next row.
        io.KeyCtrl = false;
        EXPECT_FLOAT_EQ(panel.zoom(), row.zoom);
    }
}

TEST_F(FilePanelTest, AStartFolderThatIsGoneGivesTheNearestFolderAboveItThatExists) {
    // After a failed "Save as" into a folder that does not exist, the next dialog is started
    // there; it must open where the user can go on, not in a listing of nothing.
    struct Row {
        const char* name;
        std::filesystem::path start;
        std::filesystem::path expected;
    };
    // The last row has a parent that exists but is a file, so the search upwards must look for a
    // folder and not merely for something that exists.
    const std::vector<Row> rows = {
        {"existing folder", folder / "sub", folder / "sub"},
        {"missing folder", folder / "gone", folder.path()},
        {"missing folder below a missing one", folder / "gone" / "deeper", folder.path()},
        {"a file in place of a folder", folder / "c.txt" / "below", folder.path()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel.openFile("", false, row.start);
        settle();
        EXPECT_EQ(panel.currentDirectory(), row.expected);
        EXPECT_TRUE(panel.listingReady());
    }
}

TEST_F(FilePanelTest, TheTreeStartsWithTheHomeFoldersThatExist) {
    emberlume::test::ScratchFolder home("panel-home");
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(home / "Pictures");
    openWithHome(home.path());
    std::vector<std::filesystem::path> roots;
    for (const auto& root : panel.treeRoots()) {
        roots.push_back(root->path);
    }
    // The home folder comes first, then those of its folders that were made above; missing ones
    // leave no entry.
    EXPECT_EQ(roots, (std::vector<std::filesystem::path>{home.path(), home / "Documents", home / "Pictures"}));
}

TEST_F(FilePanelTest, TreeFoldersReadTheirSubfoldersWhenOpenedAndShowTheirContentWhenPressed) {
    emberlume::test::ScratchFolder home("panel-tree");
    std::filesystem::create_directories(home / "art");
    // The link leads back to its own parent, so a tree that read all levels at once would not come
    // to an end.
    std::filesystem::create_directory_symlink(home.path(), home / "loop");
    openWithHome(home.path());
    settle();
    ImGuiWindow* tree = childWindow("tree_panel");
    ASSERT_NE(tree, nullptr);
    const float rowHeight = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    // Middle of a tree row, counting from 0, where a row is a frame height plus the item spacing;
    // x is measured from the tree's left edge.
    auto treeRow = [&](int row, float x) { return ImVec2(tree->Pos.x + x, tree->Pos.y + 4.0f + rowHeight * static_cast<float>(row) + ImGui::GetFrameHeight() * 0.5f); };
    // The home folder's arrow, then its link back to itself, opened twice over.
    for (int level = 0; level < 3; ++level) {
        screen.pause([this] { draw(); });
        // Opening row 0 puts "art" in row 1 and "loop" in row 2; opening that puts its own pair in
        // rows 3 and 4. The arrows clicked are therefore in rows 0, 2 and 4, each 18 pixels
        // further right than the one before: at 4, 22 and 40.
        screen.click(treeRow(level == 0 ? 0 : 2 * level, 4.0f + 18.0f * static_cast<float>(level)), [this] { draw(); });
        // An opened folder asks for its subfolders in the background; settle() takes the answer,
        // and the extra frame draws the new rows before the next click aims at them.
        settle();
        frame();
    }
    const FileTreeNode& root = *panel.treeRoots().front();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->path, home / "art");
    EXPECT_EQ(root.children[1]->path, home / "loop");
    EXPECT_EQ(root.children[1]->children.size(), 2u) << "the link to the home folder was not read";
    // Pressing a folder's name shows it.
    screen.pause([this] { draw(); });
    // Row 1 is "art", and 60 pixels is well past its arrow, so the click falls on the name and
    // does not open the node.
    screen.click(treeRow(1, 60.0f), [this] { draw(); });
    EXPECT_EQ(panel.currentDirectory(), home / "art");
}

// The words a window's draw list holds, read back from the font atlas: a glyph quad is known by
// the texture corners of its glyph. Glyphs of one text line share the line's origin; a gap wider
// than half the font size starts a new word (names here hold no spaces).
std::vector<std::string> drawnWords(const ImGuiWindow* window) {
    const ImFont* font = ImGui::GetFont();
    std::map<std::pair<float, float>, const ImFontGlyph*> glyphsByCorner;
    for (const ImFontGlyph& glyph : font->Glyphs) {
        // Glyphs without a visible shape, such as the space, have no quad to look for.
        if (glyph.Visible != 0) {
            glyphsByCorner[{glyph.U0, glyph.V0}] = &glyph;
        }
    }
    struct Drawn {
        float line;
        float left;
        float right;
        unsigned int codepoint;
    };
    std::vector<Drawn> drawn;
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    // Steps by single vertices rather than by four, since other shapes in the list can shift where
    // a quad starts. The bound keeps all four corners of a candidate inside the buffer.
    for (int i = 0; i + 3 < vertices.Size; ++i) {
        const auto found = glyphsByCorner.find({vertices[i].uv.x, vertices[i].uv.y});
        if (found == glyphsByCorner.end()) {
            continue;
        }
        const ImFontGlyph& glyph = *found->second;
        // ImGui writes a glyph's top left corner first and its bottom right one third. Both have
        // to match the glyph, which drops vertices that merely share one corner's texture
        // position. Glyphs without height are left out as they would make the division below fail.
        if (vertices[i + 2].uv.x != glyph.U1 || vertices[i + 2].uv.y != glyph.V1 || glyph.Y1 <= glyph.Y0) {
            continue;
        }
        const float scale = (vertices[i + 2].pos.y - vertices[i].pos.y) / (glyph.Y1 - glyph.Y0);
        drawn.push_back({std::round(vertices[i].pos.y - glyph.Y0 * scale), vertices[i].pos.x, vertices[i + 2].pos.x,
                         glyph.Codepoint});
    }
    // Reading order, top to bottom and left to right, is what the joining below relies on, because
    // it compares each glyph just with the one before it.
    std::sort(drawn.begin(), drawn.end(),
              [](const Drawn& a, const Drawn& b) { return a.line != b.line ? a.line < b.line : a.left < b.left; });
    std::vector<std::string> words;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // At a font size of 13, a gap below 6.5 pixels on the same line continues the word.
        const bool joined = i > 0 && drawn[i].line == drawn[i - 1].line &&
                            drawn[i].left - drawn[i - 1].right < 0.5f * ImGui::GetFontSize();
        if (!joined) {
            words.emplace_back();
        }
        // Room for the four bytes a UTF-8 character can take and the closing zero.
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, drawn[i].codepoint);
        words.back() += utf8;
    }
    return words;
}

// Folders are named in full, dots and all, in the tree and in the tiles; a file tile shows a
// name holding "##" whole.
TEST_F(FilePanelTest, TreeAndTilesShowWholeNames) {
    emberlume::test::ScratchFolder home("panel-names");
    std::filesystem::create_directories(home / "v1.2");
    home.write("notes##draft.emfx", "{}");
    openWithHome(home.path());
    panel.switchDirectory(home.path(), true);
    // Large enough for the listing to be drawn as tiles instead of a table.
    panel.zoom(8.0f);
    settle();
    frame();
    ImGuiWindow* tree = childWindow("tree_panel");
    ASSERT_NE(tree, nullptr);
    // Opens the home folder by its arrow.
    const ImVec2 arrow(tree->Pos.x + 4.0f, tree->Pos.y + 4.0f + ImGui::GetFrameHeight() * 0.5f);
    screen.pause([this] { draw(); });
    screen.click(arrow, [this] { draw(); });
    settle();
    frame();
    // The tree holds folders alone, so the file in the home folder does not count.
    ASSERT_EQ(panel.treeRoots().front()->children.size(), 1u);

    struct Row {
        const char* name;
        const char* window;
        std::vector<std::string> shown;
        std::vector<std::string> cut;
    };
    // "cut" lists what would be drawn if a name were taken to end at its dot or at "##". Whole
    // words are compared, so "v1.2" does not count as a "v1".
    const Row rows[] = {
        {"tree", "tree_panel", {"v1.2"}, {"v1"}},
        {"tiles", "directory_panel", {"v1.2", "notes##draft.emfx"}, {"v1", "notes"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImGuiWindow* window = childWindow(row.window);
        ASSERT_NE(window, nullptr);
        const std::vector<std::string> words = drawnWords(window);
        for (const std::string& name : row.shown) {
            EXPECT_EQ(std::count(words.begin(), words.end(), name), 1) << name << " not drawn";
        }
        for (const std::string& name : row.cut) {
            EXPECT_EQ(std::count(words.begin(), words.end(), name), 0) << name << " drawn cut short";
        }
    }
}

// Choosing ---------------------------------------------------------------------------------

TEST_F(FilePanelTest, TypedNamesBecomeResultsAsTheTaskSays) {
    struct Case {
        const char* name;
        FilePanel::Type type;
        std::string filter;
        std::string typed;
        std::vector<std::filesystem::path> results;
    };
    // The extension is added just when the typed name has none: "script" becomes "script.lua", but
    // "script.txt" is kept although the filter is for Lua. A name that does not exist gives one
    // empty path, not an empty list. The last result, a folder joined with an empty name, ends in
    // a separator, and path comparison takes that into account.
    const Case cases[] = {
        {"saving gets the filter's extension", FilePanel::Type::fileSave, "Lua (.lua){.lua},.*", "script",
         {folder / "script.lua"}},
        {"saving keeps an extension that was typed", FilePanel::Type::fileSave, "Lua (.lua){.lua},.*", "script.txt",
         {folder / "script.txt"}},
        {"opening a name that exists", FilePanel::Type::fileOpen, "", "c.txt", {folder / "c.txt"}},
        {"opening a name that does not exist", FilePanel::Type::fileOpen, "", "nothing.txt", {""}},
        {"an empty folder choice is the current folder", FilePanel::Type::directoryOpen, "", "", {folder / ""}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.type == FilePanel::Type::fileSave) {
            panel.saveFile(row.filter, folder.path());
        } else if (row.type == FilePanel::Type::fileOpen) {
            panel.openFile(row.filter, false, folder.path());
        } else {
            panel.openDirectory(false, folder.path());
        }
        settle();
        panel.fileNameInput(row.typed);
        panel.applyInput();
        EXPECT_EQ(panel.filepaths(), row.results);
    }
}

TEST_F(FilePanelTest, ControlClicksCollectSeveralFilesInTheOrderChosen) {
    panel.openFile("", true, folder.path());
    settle();
    panel.selectFile(folder / "c.txt", true);
    panel.selectFile(folder / "a.lua", true);
    panel.selectFile(folder / "b.LUA", true);
    EXPECT_EQ(panel.fileNameInput(), "\"c.txt\", \"a.lua\", \"b.LUA\"");
    // Choosing a file a second time takes it out again, and the others keep their order.
    panel.selectFile(folder / "a.lua", true);
    EXPECT_EQ(panel.fileNameInput(), "\"c.txt\", \"b.LUA\"");
    panel.applyInput();
    EXPECT_EQ(panel.filepaths(), (std::vector<std::filesystem::path>{folder / "c.txt", folder / "b.LUA"}));
    // Without adding, the new file replaces the whole selection.
    panel.selectFile(folder / "a.lua", false);
    EXPECT_EQ(panel.selection(), std::vector<std::filesystem::path>{folder / "a.lua"});
}

TEST(FilePanelSizeTest, SizesReadInBytesKilobytesOrMegabytes) {
    struct Case {
        std::uint64_t size;
        const char* text;
    };
    // Units go by thousands. The unit is picked before rounding, so 999999 is 999.999 kB and reads
    // "1000.00 kB", not "1.00 MB". Megabytes are the largest unit, as the last value shows.
    const Case cases[] = {{0, "0 bytes"}, {999, "999 bytes"}, {1000, "1.00 kB"}, {999999, "1000.00 kB"},
        {1000000, "1.00 MB"}, {2500000000ull, "2500.00 MB"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FilePanel::sizeText(row.size), row.text);
    }
}

// Creating and deleting ----------------------------------------------------------------------

TEST_F(FilePanelTest, NewFilesNeverReplaceAnExistingOneAndOddNamesAreRefused) {
    panel.openFile("", false, folder.path());
    settle();
    struct Case {
        const char* name;
        std::string typed;
        bool folderToo;
        bool created;
    };
    const Case cases[] = {
        {"a new name", "new.txt", false, true},
        {"a name that is taken", "c.txt", false, false},
        {"a slash", "sub/escape.txt", false, false},
        {"a dot", ".", false, false},
        {"two dots", "..", false, false},
        {"empty", "", false, false},
        {"a new folder", "folder", true, true},
        {"a folder name that is taken", "sub", true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so the count below belongs to one attempt: one error for a
        // refusal, none for a success.
        test::RaisedErrors errors;
        if (row.folderToo) {
            panel.createFolder(row.typed);
        } else {
            panel.createFile(row.typed);
        }
        EXPECT_EQ(errors.titles.size(), row.created ? 0u : 1u);
        settle();
    }
    std::ifstream kept(folder / "c.txt");
    // "c.txt" was asked for as a new file above; its old content shows that it was not emptied.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "some text");
    EXPECT_FALSE(std::filesystem::exists(folder / "sub" / "escape.txt"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "new.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder"));
    const Names shown = shownNames();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "new.txt"), shown.end()) << "not listed again";
}

TEST_F(FilePanelTest, TheContextMenuAsksForANameAndCreatesTheFile) {
    panel.openFile("", false, folder.path());
    settle();
    // The listing has four rows, so row 8 is below the last entry and the menu opens for the
    // folder rather than for a file.
    const ImVec2 emptyPlace = tableRow(8);
    screen.pause([this] { draw(); });
    // Button 1 is the right one in ImGui.
    screen.click(emptyPlace, [this] { draw(); }, 1);
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    ImGuiWindow* menu = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(menu, nullptr);
    // The first item, "label_newfile".
    const ImVec2 firstItem(menu->Pos.x + 20.0f, menu->Pos.y + ImGui::GetStyle().WindowPadding.y + ImGui::GetFontSize() * 0.5f);
    screen.click(firstItem, [this] { draw(); });
    frame();
    ImGuiWindow* prompt = childWindow("title_enterfilename");
    ASSERT_NE(prompt, nullptr);
    // A window found by name may be left over from an earlier frame; Active tells that it was
    // drawn in the latest one.
    ASSERT_TRUE(prompt->Active);
    // No click goes to the field first, so this also needs the prompt to give its field the focus
    // by itself.
    for (char c : std::string("made.txt")) {
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(c));
    }
    frame();
    screen.pressKey(GLFW_KEY_ENTER, [this] { draw(); });
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "made.txt"));
    settle();
    const Names shown = shownNames();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "made.txt"), shown.end());
    EXPECT_FALSE(prompt->Active);
}

TEST_F(FilePanelTest, ADeletionThatFailsRaisesAnError) {
    folder.write("locked/inside.txt", "x");
    ::chmod((folder / "locked").c_str(), 0555);
    // The check may run in a child process that has none of the lister's threads: they are idle,
    // holding no lock the child would wait for.
    panel.openFile("", false, folder / "locked");
    settle();
    panel.directoryLister().waitUntilIdle();
    // The outcome comes back as one bool because a failed expectation inside a child process would
    // not reach this test. Taking a file out of a folder needs write permission on the folder,
    // which mode 0555 withholds, though not from a privileged user.
    const bool refused = emberlume::test::passesWithoutPrivileges([this] {
        test::RaisedErrors errors;
        panel.deleteEntry(folder / "locked" / "inside.txt");
        return errors.titles == std::vector<std::string>{"Failed to delete file"} &&
               std::filesystem::exists(folder / "locked" / "inside.txt");
    });
    ::chmod((folder / "locked").c_str(), 0755);
    // Checked after the permissions are back, so the folder can be deleted below whatever the
    // outcome was.
    EXPECT_TRUE(refused);
    test::RaisedErrors errors;
    // With write permission restored, the folder goes together with the file still in it.
    panel.deleteEntry(folder / "locked");
    EXPECT_TRUE(errors.titles.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "locked"));
}

// Large and odd folders ----------------------------------------------------------------------

TEST_F(FilePanelTest, LinkLoopsAreListedWithoutBeingWalked) {
    // These three links never resolve: one names itself and two name each other. They have to be
    // listed as plain entries, without an error ending the listing.
    std::filesystem::create_symlink("self", folder / "self");
    std::filesystem::create_symlink("ping", folder / "pong");
    std::filesystem::create_symlink("pong", folder / "ping");
    std::filesystem::create_directory_symlink(folder.path(), folder / "sub" / "back");
    panel.openFile("", false, folder.path());
    settle();
    ASSERT_TRUE(panel.listingReady());
    EXPECT_EQ(shownNames(), (Names{"sub", "a.lua", "b.LUA", "c.txt", "ping", "pong", "self"}));
    // Each "back" leads to the scratch folder again, so this long path shows the same content as
    // the folder itself.
    panel.switchDirectory(folder / "sub" / "back" / "sub" / "back", true);
    settle();
    EXPECT_TRUE(panel.listingReady());
    // Hidden entries count here, unlike in the names shown: six from SetUp() and the three links.
    EXPECT_EQ(panel.listedEntries(), 9u);
}

TEST_F(FilePanelTest, AHundredThousandFilesAreListedOffTheFrameAndOnlyVisibleCellsAskForThumbnails) {
    constexpr int fileCount = 100000;
    const std::filesystem::path crowded = folder / "crowded";
    std::filesystem::create_directories(crowded);
    for (int index = 0; index < fileCount; ++index) {
        // Creates an empty file by system calls, which keeps the cost of a hundred thousand files
        // low.
        const std::string name = (crowded / ("image" + std::to_string(index) + ".png")).string();
        ::close(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    panel.openFile("", false, crowded);
    // Drawn without waiting for the lister, so a frame may pass while the listing is still
    // running.
    frame();
    settle();
    ASSERT_TRUE(panel.listingReady());
    EXPECT_EQ(panel.shownEntries().size(), static_cast<std::size_t>(fileCount));

    // A keystroke of a search works on the listing in memory.
    const std::uint64_t generation = panel.listingGeneration();
    panel.searchText("image9999");
    frame();
    EXPECT_EQ(panel.listingGeneration(), generation);
    // Eleven names hold the text: 9999 itself and 99990 to 99999.
    EXPECT_EQ(shownNames(), (Names{"image9999.png", "image99990.png", "image99991.png", "image99992.png",
                                "image99993.png", "image99994.png", "image99995.png", "image99996.png",
                                "image99997.png", "image99998.png", "image99999.png"}));
    panel.searchText("");

    // In the grid only the cells on screen ask for thumbnails.
    panel.zoom(4.0f);
    frame();
    frame();
    const float side = FilePanel::gridCellSide(4.0f);
    // A generous upper bound that treats the whole 900 by 520 display as listing and adds a column
    // and two rows for cells partly in view. With a side of 100 that is 10 * 7.2, so 72 cells out
    // of a hundred thousand files.
    const std::size_t visibleCells = static_cast<std::size_t>((900.0f / side + 1.0f) * (520.0f / side + 2.0f));
    EXPECT_GT(cache.entries(), 0u);
    EXPECT_LE(cache.entries(), visibleCells);

    // A newer request wins over a listing still running.
    panel.switchDirectory(crowded, false);
    // Asked for right after the first request, with no frame between, so the answer for the
    // crowded folder must not replace this one.
    panel.switchDirectory(folder.path(), true);
    settle();
    EXPECT_EQ(panel.currentDirectory(), folder.path());
    // The six entries of SetUp() and the "crowded" folder.
    EXPECT_EQ(panel.listedEntries(), 7u);
}

TEST(DirectoryListerTest, AStaleListingIsNeverTaken) {
    emberlume::test::ScratchFolder first("lister-first");
    emberlume::test::ScratchFolder second("lister-second");
    first.write("one.txt", "");
    second.write("two.txt", "");
    second.write("three.txt", "");
    DirectoryLister lister;
    const std::uint64_t old = lister.listFolder(first.path(), {});
    // The first listing is complete but deliberately not taken, so it is lying ready when the
    // second request is made.
    lister.waitUntilIdle();
    const std::uint64_t newer = lister.listFolder(second.path(), {});
    EXPECT_GT(newer, old);
    lister.waitUntilIdle();
    // Two entries and the newer number prove that the second folder's listing came out; the first
    // folder holds one file.
    std::optional<DirectoryLister::Listing> listing = lister.takeListing();
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->generation, newer);
    EXPECT_EQ(listing->directory, second.path());
    EXPECT_EQ(listing->entries.size(), 2u);
    EXPECT_FALSE(lister.takeListing()) << "a listing came out twice";
}

}
}
