// GLEW first: it refuses to follow the system OpenGL header.
#include "tests/support/PreviewCacheOnGl.h"

#include "editor/ui/property/MaterialParameterPanel.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/controller/ResourceController.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ResourceEvents.h"
#include "editor/project/ResourceHash.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "engine/shadergraph/ShaderGraph.h"
#include "tests/editor/ui/property/MaterialTestAssets.h"
#include "tests/support/EditorDriver.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::ui::test {
namespace {

using emberlume::id_t;
using Value = emberlume::VariantParameter::Value;
using lumeditor::test::assetWith;
using lumeditor::test::customMaterialId;
using lumeditor::test::typeId;

// The panel in a popup of its owner page: reset when opened, displayed every frame, its whole
// map sent when it reports a change, closed when its material has gone.
class MaterialParameterPanelTest : public ::testing::Test {
protected:
    // The default instance names a built-in material and has no parameter values, so the first
    // frame has defaults to fill in.
    explicit MaterialParameterPanelTest(const emberlume::MaterialInstance& instance = {"SpriteUnlitAlpha", true})
        : driver(assetWith(instance)) {
        // The driver calls this on each frame it draws. The callback holds the fixture's address
        // and reads shown and the panel, so open has to run before the first frame for the panel
        // to appear.
        driver.draw([this] { draw(); });
        open();
    }

    void open() {
        // No graphics resources are passed, so image rows have no texture; imageButton counts on
        // that when it rebuilds their ids.
        panel.reset(&driver.asset(), typeId, nullptr);
        shown = true;
    }

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(600.0f, 500.0f));
        ImGui::Begin("Owner", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        if (shown) {
            // Taken between Begin and End of the owner, because GetID mixes in the id of the
            // current window. panelWindow needs this value to find the panel's child window.
            panelWindowId = ImGui::GetID(panel.id().c_str());
            panel.size(ImVec2(560.0f, 460.0f));
            panel.display();
            // Counts frames that report a change, not changed values: filling in several defaults
            // at once adds 1.
            modifiedFrames += panel.modified() ? 1 : 0;
            if (panel.modified()) {
                // Queued and not written to the asset here, so the map takes the same way through
                // the controllers, with its undo handling, as an edit in the editor.
                events::EventChannel::queue(ParticleTypeMaterialParametersEvent{typeId, panel.materialParameters()});
            }
            if (panel.materialGone()) {
                // Stops the display from the next frame on; the panel shows again only after open.
                shown = false;
            }
        }
        ImGui::End();
    }

    ImGuiWindow* panelWindow() const {
        char name[256];
        // ImGui names a child window after its parent, its own label and its id in eight hex
        // digits. The lookup gives null until the panel has been drawn, so a frame must have run
        // before a helper that uses this window.
        std::snprintf(name, sizeof(name), "Owner/%s_%08X", panel.id().c_str(), panelWindowId);
        return ImGui::FindWindowByName(name);
    }

    // The ImGui id of a labelled input in the row of a parameter.
    ImGuiID rowItem(id_t parameter, const std::string& label) const {
        // The panel scopes a row by the parameter id pushed as an int, so the same four bytes have
        // to be hashed here; the label is then hashed inside that scope.
        const int scope = static_cast<int>(static_cast<unsigned int>(parameter));
        return ImHashStr(label.c_str(), 0, ImHashData(&scope, sizeof(scope), panelWindow()->ID));
    }

    ImGuiID imageButton(id_t parameter) const {
        const int scope = static_cast<int>(static_cast<unsigned int>(parameter));
        const ImGuiID row = ImHashData(&scope, sizeof(scope), panelWindow()->ID);
        const void* noTexture = nullptr;
        // The nesting is row, "##image", the texture pointer, and last the "#image" that ImGui's
        // image button appends itself. The pointer is hashed as null because the panel was reset
        // without textures.
        return ImHashStr("#image", 0, ImHashData(&noTexture, sizeof(noTexture), ImHashStr("##image", 0, row)));
    }

    // Moves the pointer down the left edge of the rows until it hovers the item, and clicks it.
    bool clickItem(ImGuiID item) {
        ImGuiWindow* window = panelWindow();
        // Steps of 2 pixels, 14 pixels in from the edge, so that an input or button at the start
        // of a row is met. An item further down than 400 pixels is not found and gives false.
        for (float y = window->Pos.y + 2.0f; y < window->Pos.y + 400.0f; y += 2.0f) {
            driver.moveTo(ImVec2(window->Pos.x + 14.0f, y));
            if (ImGui::GetCurrentContext()->HoveredId == item) {
                driver.click(ImVec2(window->Pos.x + 14.0f, y));
                return true;
            }
        }
        return false;
    }

    // What the pointer hovers, moving down the left edge of the rows; each item once.
    std::vector<ImGuiID> itemsTopToBottom() {
        std::vector<ImGuiID> items;
        ImGuiWindow* window = panelWindow();
        for (float y = window->Pos.y + 2.0f; y < window->Pos.y + 300.0f; y += 2.0f) {
            driver.moveTo(ImVec2(window->Pos.x + 14.0f, y));
            const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
            // Comparing with the last entry is enough while the pointer crosses an item in one
            // stretch. Places where nothing is hovered are skipped and do not make an item count
            // twice.
            if (hovered != 0 && (items.empty() || items.back() != hovered)) {
                items.push_back(hovered);
            }
        }
        return items;
    }

    const emberlume::MaterialInstance& storedInstance() {
        return driver.asset().effect().particleTypes().at(typeId).materialInstance();
    }

    rendering::BuiltInMaterialRepository builtInMaterials;
    // Declared before the panel, which is built with a reference to this cache and must be
    // destroyed first.
    lumeditor::test::PreviewCacheOnGl previews;
    EditorDriver driver;
    MaterialParameterPanel panel{previews.cache};
    ImGuiID panelWindowId = 0;
    bool shown = false;
    int modifiedFrames = 0;
};

class CustomMaterialPanelTest : public MaterialParameterPanelTest {
protected:
    // False goes with the id of a custom material, where the built-in names are passed with true.
    CustomMaterialPanelTest() : MaterialParameterPanelTest({customMaterialId, false}) {}
};

TEST(MaterialParameterLabel, ABlankGoesBeforeEveryCapitalButTheFirstByte) {
    struct Row {
        const char* name;
        std::string parameter;
        std::string label;
    };
    // The blank depends on single bytes: "ABC" gets one before B and C but none before its first
    // byte. The bytes of multi-byte characters are no ASCII capitals, so they stay together. Those
    // literals are split after \x9F because the following e is a hex digit and would be read as
    // part of the escape.
    const Row rows[] = {
        {"two words", "MainTexture", "Main Texture"},
        {"four words", "SpriteSheetRowNumber", "Sprite Sheet Row Number"},
        {"a run of capitals", "ABC", "A B C"},
        {"no capitals", "Roughness", "Roughness"},
        {"lower case first", "mainTexture", "main Texture"},
        {"digits and underscores", "uv_2Scale", "uv_2 Scale"},
        {"multi-byte characters", "Gr\xC3\xBC\xC3\x9F" "eFarbe", "Gr\xC3\xBC\xC3\x9F" "e Farbe"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MaterialParameterPanel::beautify(row.parameter), row.label);
    }
}

TEST_F(MaterialParameterPanelTest, AnIncompleteInstanceIsCompletedAtOnceWithoutAnUndoStep) {
    // The starting point that gives the test its meaning: values found later were put there by the
    // panel.
    ASSERT_TRUE(storedInstance().materialParameters().empty());
    driver.frame();
    driver.frame();
    driver.frame();
    const rendering::BuiltInMaterial& material = *builtInMaterials.find("SpriteUnlitAlpha");
    EXPECT_EQ(panel.materialParameters(), material.defaultValues()) << "every missing default is filled in";
    // Three frames ran, but the owner stored the completed map after the first, so nothing was
    // left to fill in.
    EXPECT_EQ(modifiedFrames, 1) << "the frame that filled them in reports a change, and no other";
    EXPECT_EQ(storedInstance().materialParameters(), material.defaultValues()) << "the owner stored them";
    EXPECT_TRUE(driver.undoNames().empty()) << "opening the panel is no edit";
    EXPECT_FALSE(driver.project().effectCommandStack().hasUnsavedChanges());

    // The first real edit is one undo step back to the defaults.
    const id_t loop = rendering::BuiltInMaterialRepository::builtInMaterialParameterIds.at("SpriteAnimationLoop");
    // The row is found by its shown label, "Sprite Animation Loop", which beautify makes from the
    // parameter name "SpriteAnimationLoop".
    ASSERT_TRUE(clickItem(rowItem(loop, "Sprite Animation Loop")));
    driver.frame();
    // One frame for the defaults and one for the click.
    EXPECT_EQ(modifiedFrames, 2);
    ASSERT_EQ(driver.undoNames().size(), 1u);
    EXPECT_TRUE(storedInstance().materialParameters().at(loop).valueBool());
    driver.project().undo();
    driver.frame();
    // The undo leads back to the defaults and not to the empty map of the start, since filling
    // them in left no undo entry.
    EXPECT_EQ(storedInstance().materialParameters(), material.defaultValues());
    EXPECT_EQ(panel.materialParameters(), material.defaultValues());
}

TEST_F(CustomMaterialPanelTest, RowsFollowTheParameterIdsAndNameUnnamedNodesByTheirType) {
    // Values the graph does not define stay in the map that is sent.
    panel.materialParameters().emplace(id_t(77), Value::FloatValue(0.5));
    driver.frame();
    // Needs the frame above: the panel's window has to exist before its rows can be hovered or
    // their ids computed.
    const std::vector<ImGuiID> hovered = itemsTopToBottom();
    const std::vector<ImGuiID> expected = {
        rowItem(1, "Glow Strength"),
        rowItem(3, "shader_node_bool"),
        rowItem(4, "Tint"),
        rowItem(5, "Fade"),
    };
    std::vector<ImGuiID> rows;
    // Keeps just the expected ids, in the order met. Other items on the way, such as the image
    // button of parameter 2, which has a different kind of id, are dropped.
    for (ImGuiID id : hovered) {
        if (std::find(expected.begin(), expected.end(), id) != expected.end()) {
            rows.push_back(id);
        }
    }
    EXPECT_EQ(rows, expected);
    // Parameters 1 to 5 get their defaults and 77 stays, which makes 6; dropping the value without
    // a node would leave 5.
    EXPECT_EQ(panel.materialParameters().size(), 6u) << "five defaults and the undefined value";
    EXPECT_EQ(panel.materialParameters().at(77), Value::FloatValue(0.5));
    EXPECT_EQ(modifiedFrames, 1) << "the frame that filled in the defaults";
}

TEST_F(CustomMaterialPanelTest, AnImportedImageIsNamedByFileAndHashAndLoaded) {
    struct Row {
        const char* name;
        bool srgb;
        int result;
    };
    // The first two rows import the same file and differ only in the colour space. The cancelled
    // one comes last, so there is an imported image that it could wrongly replace.
    const Row rows[] = {
        {"sRGB", true, 1},
        {"linear", false, 1},
        {"cancelled", true, 0},
    };
    const std::filesystem::path image = emberlume::test::testDataPath("assets/corners.png");
    // The parameter takes the image once it is loaded.
    controller::ResourceController resources(driver.state);
    EventRecorder<ImageResourceLoadEvent> loads;
    std::vector<std::string> ids;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        driver.frame();
        ASSERT_TRUE(clickItem(imageButton(2)));
        ASSERT_EQ(panel.editedParameter(), id_t(2));
        driver.frame();
        ASSERT_TRUE(panel.imageDialog().isOpen());
        const std::size_t sentBefore = loads.events.size();
        // A copy, since the cancelled row has to find the same value after the dialog has closed.
        const Value before = panel.materialParameters().at(2);

        panel.imageDialog().panel().switchDirectory(image.parent_path(), true);
        panel.imageDialog().panel().fileNameInput(image.filename().string());
        panel.imageDialog().srgb(row.srgb);
        // Directory, name and colour space are set before closing, because the panel reads them
        // once it sees the result: 1 takes the file, 0 drops it.
        panel.imageDialog().closeWithResult(row.result);
        driver.frame();
        // The load is delivered by hand between two frames: the first lets the panel see the
        // closed dialog and send the load, the second lets it take the image that is now in the
        // effect.
        events::EventChannel::dispatch<ImageResourceLoadEvent>();
        driver.frame();
        // Holds for a cancelled dialog as well: a parameter left in edit would tie the next result
        // to the wrong row.
        EXPECT_FALSE(panel.editedParameter().valid());
        if (row.result == 0) {
            EXPECT_EQ(loads.events.size(), sentBefore);
            EXPECT_EQ(panel.materialParameters().at(2), before);
            continue;
        }
        // The id is the file name followed directly by the hash, which covers the file and the
        // colour space flag.
        const std::string id = "corners.png" + std::to_string(assets::ResourceHash(image, row.srgb)());
        ASSERT_EQ(loads.events.size(), sentBefore + 1);
        EXPECT_EQ(loads.events.back().resourceId, id);
        EXPECT_EQ(loads.events.back().filePath, image);
        EXPECT_EQ(loads.events.back().srgb, row.srgb);
        EXPECT_EQ(storedInstance().materialParameters().at(2), Value::ImageResourceValue(id));
        ids.push_back(id);
    }
    // Two, since the cancelled row leaves the loop before it adds an id.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]) << "the colour space is part of the id";
}

TEST_F(CustomMaterialPanelTest, AnImageThatFailsToLoadLeavesTheParameterAsItWas) {
    emberlume::test::ScratchFolder folder;
    const std::string whole = emberlume::test::readTestDataFile("assets/corners.png");
    // Half of a real image: the file exists and begins like a PNG, so the failure comes from
    // decoding and not from a missing file.
    std::ofstream(folder / "broken.png", std::ios::binary) << whole.substr(0, whole.size() / 2);
    controller::ResourceController resources(driver.state);
    EventRecorder<ImageResourceLoadEvent> loads;
    // The first frame stores the defaults the instance lacked.
    driver.frame();
    // Created after the first frame on purpose. The event that stores the defaults would otherwise
    // be recorded and break the check that none was sent.
    EventRecorder<ParticleTypeMaterialParametersEvent> parameters;
    const Value before = panel.materialParameters().at(2);
    // auto copies the map here; a reference would follow the asset and compare it with itself.
    const auto storedBefore = storedInstance().materialParameters();
    ASSERT_TRUE(clickItem(imageButton(2)));
    driver.frame();
    ASSERT_TRUE(panel.imageDialog().isOpen());
    panel.imageDialog().panel().switchDirectory(folder.path(), true);
    panel.imageDialog().panel().fileNameInput("broken.png");
    panel.imageDialog().closeWithResult(1);
    driver.frame();
    events::EventChannel::dispatch<ImageResourceLoadEvent>();
    driver.frame();
    // One more frame than a successful import needs, so that a parameter change sent late would
    // still be caught.
    driver.frame();

    ASSERT_EQ(loads.events.size(), 1u);
    // The load was requested, but no image may be stored under its id, and the parameter must not
    // name it.
    EXPECT_EQ(driver.asset().effect().resources().images().count(loads.events[0].resourceId), 0u);
    EXPECT_EQ(panel.materialParameters().at(2), before);
    EXPECT_TRUE(parameters.events.empty()) << "the parameter named an image that is not there";
    EXPECT_EQ(storedInstance().materialParameters(), storedBefore);
    EXPECT_TRUE(driver.undoNames().empty());
}

TEST_F(CustomMaterialPanelTest, UndoIsFollowedAndAGoneMaterialClosesThePanel) {
    driver.frame();
    const ImGuiID boolRow = rowItem(3, "shader_node_bool");
    ASSERT_TRUE(clickItem(boolRow));
    ASSERT_EQ(storedInstance().materialParameters().at(3).valueBool(), true) << "the bool row was clicked";
    ASSERT_EQ(driver.undoNames().size(), 1u);

    driver.project().undo();
    driver.frame();
    // After the undo the value may be stored as false or be absent, and both are right. The count
    // comes first because at throws for a missing id.
    EXPECT_FALSE(storedInstance().materialParameters().count(3) != 0 &&
                 storedInstance().materialParameters().at(3).valueBool());
    // The panel holds its own map, so it has to take over the undone value; otherwise its next
    // edit would send the old one back with the rest.
    EXPECT_FALSE(panel.materialParameters().at(3).valueBool()) << "the panel shows the undone value";
    ASSERT_TRUE(clickItem(boolRow));
    driver.frame();
    EXPECT_TRUE(storedInstance().materialParameters().at(3).valueBool()) << "editing goes on after the undo";

    // A colour button opens the picker titled with the node's name.
    ASSERT_TRUE(clickItem(rowItem(4, "Tint")));
    EXPECT_EQ(panel.editedParameter(), id_t(4));
    driver.frame();
    EXPECT_TRUE(panel.colorPicker().isOpen());
    EXPECT_EQ(panel.colorPicker().title(), "Tint");

    struct Row {
        const char* name;
        // Queues the change that takes the material away from the open panel.
        std::function<void()> change;
    };
    const Row rows[] = {
        {"the type uses another material", [] {
             events::EventChannel::queue(ParticleTypeMaterialEvent{typeId, "SpriteUnlitAdditive", true});
         }},
        {"the type is removed", [] { events::EventChannel::queue(ParticleTypeRemoveEvent{typeId}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row before left shown false, and reset ties the panel to the material again, so each
        // case starts with an open panel.
        open();
        driver.frame();
        ASSERT_TRUE(shown);
        row.change();
        // The change is only queued, so frames have to run before the panel can notice it and the
        // owner can close it.
        driver.frame();
        driver.frame();
        EXPECT_FALSE(shown) << "the owner closed the panel";
        EXPECT_TRUE(panel.materialGone());
        // Brings back the material or the particle type, which the next row needs in order to open
        // the panel again.
        driver.project().undo();
        driver.frame();
    }
}

}
}
