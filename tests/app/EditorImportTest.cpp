#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Before the X headers that EditorProgram.h includes: they define macros (Bool, None) that the
// engine's headers use as names.
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/PngFile.h"
#include "tests/support/ScratchFolder.h"

#include "tests/support/EditorProgram.h"
#include "tests/app/EditorWindowPlaces.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::Box;
using test::EditorProgram;
using test::Point;
using test::Screen;
using test::visualTab;

// A 3D effect with a vector force field without a field yet and two particle types, the
// second drawn as meshes without a mesh yet, in a built-in material whose first parameter is
// an image.
constexpr const char* projectText = R"({
    "version": 9,
    "effect": {
        "3d": true,
        "scene": [
            {"id": 0, "parent_id": null, "name": "Field", "node_type": "force_field", "force_field_type": "vector",
             "vector": {"resource_id": "", "filter": "none"}}
        ],
        "particles": [
            {"id": 0, "parent_id": null, "name": "Sprite", "renderer": "sprite",
             "material_instance": {"builtin_material": true, "material_id": "SpriteUnlitAlpha", "material_parameters": []}},
            {"id": 1, "parent_id": null, "name": "Mesh", "renderer": "mesh",
             "material_instance": {"builtin_material": true, "material_id": "MeshUnlitAlpha", "material_parameters": []},
             "mesh_renderer_settings": {"mesh_resource": "", "sort_criterion": "none"}}
        ]
    }
})";

// Where things sit in the editor's 1280x720 window with the default three-column layout
// (buildDockLayout: the object browser is the left quarter of the left 60 %, the property
// window the top 60 % of the right 40 %), Open Sans at 16 pixels: a menu bar and a tool bar
// of about 26 pixels each above the dock space. Object browser rows are a frame high plus the
// frame padding (30 pixels), the node list takes the upper 60 % of the browser and the
// particle list the rest (the mesh type is its second row). The property window's tab buttons are a column of icon buttons
// with half a font of padding (32 pixels, 40 apart), its table rows 35 pixels apart with the
// value column from x 1032 to 1180.
constexpr Point fieldRow{76, 130};
constexpr Point meshRow{79, 521};
constexpr Point physicsTab{798, 223};
// Second row of the force field's physics page: the vector field's file button.
constexpr Point vectorFieldButton{1106, 139};
// The tune buttons right of the first two rows of the particle type's visual page: the
// material's parameters and the renderer's settings.
constexpr Point materialTune{1232, 104};
constexpr Point rendererTune{1193, 139};

// The centre of the lowest flat run, at least 20 pixels wide, of one colour other than the
// dialog's own: the face of its button row below everything else (a collapsed header above it
// is as flat, anti-aliased text never is over three rows).
Point lowestButton(const Screen& screen, const Box& dialog) {
    const std::uint32_t background = screen.rgb(dialog.left + 3, dialog.bottom - 3);
    for (int y = dialog.bottom - 6; y > std::max(dialog.top, dialog.bottom - 60); --y) {
        int x = dialog.left + 3;
        while (x < dialog.right - 3) {
            const std::uint32_t value = screen.rgb(x, y);
            auto same = [&](int at) {
                return screen.rgb(at, y) == value && screen.rgb(at, y - 1) == value && screen.rgb(at, y - 2) == value;
            };
            int end = x + 1;
            while (same(x) && end < dialog.right - 3 && same(end)) {
                ++end;
            }
            if (same(x) && value != background && end - x >= 20) {
                return Point{(x + end) / 2, y - 4};
            }
            x = end;
        }
    }
    return Point{-1, -1};
}

// The tool bar's undo button, the first after the file buttons and the render button: its
// icon is light while there is something to undo and dim otherwise.
constexpr Box undoIcon{207, 28, 228, 49};

bool undoOffered(const Screen& screen) {
    for (int y = undoIcon.top; y < undoIcon.bottom; ++y) {
        for (int x = undoIcon.left; x < undoIcon.right; ++x) {
            if (screen.channel(x, y, 0) > 200 && screen.channel(x, y, 1) > 200 && screen.channel(x, y, 2) > 200) {
                return true;
            }
        }
    }
    return false;
}

// The label of the object browser's tab, left of every dialog: the modal dialogs darken
// everything behind them, and only the interface's own drawing (not the scene's, which may
// still be dark in the first frames) lies there.
constexpr Box browserLabel{30, 58, 130, 75};

int brightest(const Screen& screen, const Box& box) {
    int value = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            value = std::max(value, screen.channel(x, y, 0));
        }
    }
    return value;
}

bool behindModal(const Screen& now, const Screen& free) {
    return brightest(now, browserLabel) + 24 < brightest(free, browserLabel);
}

// The effect as the project's reader reads the saved file.
emberlume::EffectAsset savedEffect(const std::filesystem::path& path) {
    test::loadEffectCatalogues();
    return emberlume::deserializeEffectAsset(test::readFile(path));
}

// The resources of a collection whose id the import named after this file.
template <typename Collection>
std::vector<std::string> idsNamedAfter(const Collection& resources, const std::string& fileName) {
    std::vector<std::string> ids;
    for (const auto& [id, resource] : resources) {
        if (id.rfind(fileName, 0) == 0) {
            ids.push_back(id);
        }
    }
    return ids;
}

enum class Slot { vectorField, mesh, image };

struct ImportCase {
    const char* name;
    Slot slot;
    const char* fileName;
    std::string content;
    // For a file that imports: what the saved effect holds afterwards. Empty for a damaged one.
    std::function<void(const emberlume::ResourceCollection&, const std::string& fileName)> check;
};

void oneVectorField(const emberlume::ResourceCollection& resources, const std::string& fileName) {
    const auto ids = idsNamedAfter(resources.vectorFields(), fileName);
    ASSERT_EQ(ids.size(), 1u);
    const auto& field = resources.vectorFields().at(ids[0]).field();
    EXPECT_EQ(field.width(), 2u);
    EXPECT_EQ(field.height(), 1u);
    EXPECT_EQ(field.depth(), 1u);
}

std::function<void(const emberlume::ResourceCollection&, const std::string&)> oneMesh(std::size_t vertices) {
    return [vertices](const emberlume::ResourceCollection& resources, const std::string& fileName) {
        const auto ids = idsNamedAfter(resources.meshes(), fileName);
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(resources.meshes().at(ids[0]).positions().size(), vertices);
    };
}

void oneImage(const emberlume::ResourceCollection& resources, const std::string& fileName) {
    const auto ids = idsNamedAfter(resources.images(), fileName);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(resources.images().at(ids[0]).width(), 3u);
    EXPECT_EQ(resources.images().at(ids[0]).height(), 2u);
}

std::string smallPng() {
    test::ScratchFolder scratch;
    // Three by two, a red to green ramp, rows written bottom first.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 6; ++i) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(255 - 40 * i), static_cast<std::uint8_t>(40 * i), 0, 255});
    }
    emberlume::test::writeRgbaPng((scratch / "dot.png").string(), 3, 2, pixels);
    return test::readFile(scratch / "dot.png");
}

class EditorImportTest : public ::testing::Test {
protected:
    EditorImportTest() {
        test::copyEditorInto(folder.path());
        test::writeFile(folder / "import.emfx", projectText);
    }

    void step(EditorProgram& editor, const std::string& name) {
        editor.savePng(std::filesystem::path("editor-frames") / ("import-" + name + ".png"));
    }

    // Selects the object that holds the slot, shows its page and presses the slot's button.
    bool openImport(EditorProgram& editor, Slot slot) {
        const bool field = slot == Slot::vectorField;
        const Point row = field ? fieldRow : meshRow;
        const Point tab = field ? physicsTab : visualTab;
        // The page stays as it was after an import from it.
        if (!shownPage || *shownPage != field) {
            if (!editor.click(row.x, row.y) || !editor.click(tab.x, tab.y)) {
                return false;
            }
            shownPage = field;
            std::this_thread::sleep_for(1s);
        }
        selected = editor.capture();
        if (field) {
            return editor.click(vectorFieldButton.x, vectorFieldButton.y);
        }
        // The mesh button and the image button sit in popups that open beside their tune
        // button, where the screen has room: found as the box that got brighter.
        const Point tune = slot == Slot::mesh ? rendererTune : materialTune;
        const Screen before = editor.capture();
        if (!editor.click(tune.x, tune.y)) {
            return false;
        }
        const Box properties{770, 80, 1280, 450};
        editor.waitForScreen([&](const Screen& now) {
            popup = brightenedBox(before, now, properties);
            return popup.width() > 60;
        }, 30s);
        step(editor, std::string("popup-") + (slot == Slot::mesh ? "mesh" : "image"));
        if (popup.width() <= 60) {
            return false;
        }
        // Its first item, a window padding (8 pixels) in: the "Load from file" button a frame
        // high, or the image button of the material's first parameter, a frame square.
        return slot == Slot::mesh ? editor.click(popup.left + 40, popup.top + 16)
                                  : editor.click(popup.left + 20, popup.top + 20);
    }

    emberlume::test::ScratchFolder folder{"editor-import"};
    // The window with the slot's object selected and its page shown, before the import.
    Screen selected;
    // Whether the force field's page (true) or the particle type's (false) is shown.
    std::optional<bool> shownPage;
    // The last popup that held a slot.
    Box popup;
};

// The damaged files first, while the project is unmodified, so that the title shows whether
// they changed anything; then the sound ones, each of which marks it modified. The saved
// effect is read back at the end, and after each mesh, which the next one replaces.
TEST_F(EditorImportTest, SoundFilesAreImportedAndDamagedOnesChangeNothing) {
    const std::string png = smallPng();
    const std::vector<ImportCase> cases = {
        {"garbage-vector-field", Slot::vectorField, "broken.fga", "2, 1, 1\nwind, 0, 0\n0, 1, 0\n", {}},
        {"truncated-obj", Slot::mesh, "broken.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", {}},
        {"truncated-png", Slot::image, "broken.png", png.substr(0, png.size() / 2), {}},
        {"vector-field", Slot::vectorField, "wind.fga", "2, 1, 1\n0.5, 0, 0\n0, 0.5, 0\n", oneVectorField},
        {"obj-mesh", Slot::mesh, "quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n", oneMesh(4)},
        {"ply-mesh", Slot::mesh, "triangle.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         oneMesh(3)},
        {"png-image", Slot::image, "ramp.png", png, oneImage},
    };
    for (const auto& row : cases) {
        test::writeFile(folder / row.fileName, row.content);
    }

    EditorProgram editor(folder.path());
    editor.start({(folder / "import.emfx").string()});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    ASSERT_TRUE(editor.waitForInterface());
    ASSERT_TRUE(editor.waitForTitle("Emberlume - import.emfx")) << editor.title();
    step(editor, "0-opened");

    std::size_t errorsBefore = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Screen before = editor.capture();
        // A click that a busy frame swallowed (the busy popup holds the interface while a
        // resource goes to the graphics card) is lost, never handled late: the way to the
        // slot is taken again from the object's row.
        bool dimmed = false;
        for (int attempt = 0; attempt < 3 && !dimmed; ++attempt) {
            if (attempt > 0) {
                shownPage.reset();
            }
            dimmed = openImport(editor, row.slot) &&
                     editor.waitForScreen([&](const Screen& now) { return behindModal(now, before); }, 30s);
        }
        step(editor, std::string(row.name) + "-1-dialog");
        ASSERT_TRUE(dimmed) << "no file dialog dimmed the window";
        ASSERT_TRUE(editor.type((folder / row.fileName).string()));
        step(editor, std::string(row.name) + "-2-typed");
        ASSERT_TRUE(editor.key("Return"));
        if (row.check) {
            // The typed path reaches the field a character a frame, which takes a while when
            // frames are slow, and the title may show an earlier import already: the import is
            // given once the dialog has closed.
            ASSERT_TRUE(editor.waitForScreen([&](const Screen& now) { return !behindModal(now, before); }, 60s))
                << "the file dialog stayed";
            ASSERT_TRUE(editor.waitForTitle("Emberlume - import.emfx *")) << editor.title() << "\n" << editor.log();
            // From the frame after the edit on: Undo is offered, and the button shows what it
            // holds.
            EXPECT_TRUE(editor.waitForScreen(undoOffered, 30s)) << "the import left nothing to undo";
            if (row.slot == Slot::image) {
                // The image button shows the ramp: its red end and its green end.
                auto showsRamp = [&](const Screen& shown) {
                    bool red = false;
                    bool green = false;
                    for (int y = popup.top; y < popup.top + 60; ++y) {
                        for (int x = popup.left; x < popup.left + 60; ++x) {
                            red = red || (shown.channel(x, y, 0) > 150 && shown.channel(x, y, 1) < 80);
                            green = green || (shown.channel(x, y, 1) > 100 &&
                                              shown.channel(x, y, 1) > shown.channel(x, y, 0) + 40);
                        }
                    }
                    return red && green;
                };
                EXPECT_TRUE(editor.waitForScreen(showsRamp, 30s)) << "the image button shows no ramp";
            }
            step(editor, std::string(row.name) + "-3-imported");
            if (row.slot == Slot::mesh) {
                // The next mesh takes this one's place, and an unused mesh is not saved.
                ASSERT_TRUE(editor.key("ctrl+s"));
                ASSERT_TRUE(editor.waitForTitle("Emberlume - import.emfx")) << editor.title() << "\n" << editor.log();
                row.check(savedEffect(folder / "import.emfx").effect().resources(), row.fileName);
            }
            const std::vector<std::string> lines = test::logLines(editor.log());
            EXPECT_EQ(static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                          return line.rfind("[error]", 0) == 0;
                      })),
                      errorsBefore)
                << editor.log();
            continue;
        }
        // An error line in the log, and a modal over the dimmed window: centred in the window,
        // its left part over the scene window, brighter there than before the import (where
        // nothing else changes: the popups open over the property window).
        ASSERT_TRUE(editor.waitForScreen([&](const Screen&) {
            const std::vector<std::string> lines = test::logLines(editor.log());
            return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                       return line.rfind("[error]", 0) == 0;
                   })) > errorsBefore;
        }, 60s)) << editor.log();
        ++errorsBefore;
        Box dialog;
        ASSERT_TRUE(editor.waitForScreen([&](const Screen& now) {
            dialog = brightenedBox(selected, now, Box{200, 85, 760, 575});
            dialog.right = now.width - dialog.left;
            return dialog.width() > 100 && behindModal(now, before);
        }, 60s)) << "no error dialog";
        std::this_thread::sleep_for(500ms);
        step(editor, std::string(row.name) + "-3-error");
        const Screen error = editor.capture();
        const Point ok = lowestButton(error, dialog);
        ASSERT_GE(ok.x, 0) << "no button in the dialog at " << dialog.left << ", " << dialog.top << " - "
                           << dialog.right << ", " << dialog.bottom;
        ASSERT_TRUE(editor.click(ok.x, ok.y));
        ASSERT_TRUE(editor.waitForScreen([&](const Screen& now) { return !behindModal(now, before); }, 60s))
            << "the error dialog stayed";
        step(editor, std::string(row.name) + "-4-dismissed");
        EXPECT_EQ(editor.title(), "Emberlume - import.emfx") << "the failed import changed the project";
        EXPECT_FALSE(undoOffered(editor.capture())) << "the failed import left a step to undo";
    }

    ASSERT_TRUE(editor.key("ctrl+s"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - import.emfx")) << editor.title() << "\n" << editor.log();
    step(editor, "9-saved");

    const emberlume::EffectAsset saved = savedEffect(folder / "import.emfx");
    const auto& resources = saved.effect().resources();
    for (const char* broken : {"broken.fga", "broken.obj", "broken.png"}) {
        SCOPED_TRACE(broken);
        EXPECT_TRUE(idsNamedAfter(resources.vectorFields(), broken).empty());
        EXPECT_TRUE(idsNamedAfter(resources.meshes(), broken).empty());
        EXPECT_TRUE(idsNamedAfter(resources.images(), broken).empty());
    }
    for (const auto& row : cases) {
        if (row.check && row.slot != Slot::mesh) {
            SCOPED_TRACE(row.name);
            row.check(resources, row.fileName);
        }
    }
}

}
}
