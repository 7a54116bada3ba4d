/*
 * Runs the editor's root interface in a 640 by 480 test harness and checks its docked windows,
 * busy lock, dialogs, window events, font scale, themes and recovery from a failed render. Tests
 * change state through root and then call frame(), since popups open and answers are taken while a
 * frame runs. Save, open and close requests travel through static event channels, so a test drains
 * them into the fixture's recorder before comparing them as text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/ProjectEvents.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/ui/Context.h"
#include "editor/ui/UserInterface.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "support/GlTestContext.h"
#include "ui/RootInterface.h"

namespace lumeditor::ui {
namespace {

// Writes down the requests the interface queues for the controllers and the application.
struct QueuedRequests {
    std::vector<std::string> seen;
    void onEvent(const ProjectSaveEvent& event) { seen.push_back("save " + event.filePath.string()); }
    void onEvent(const ProjectOpenEvent& event) {
        seen.push_back("open " + event.filePath.string() + (event.openProject ? " as project" : " added"));
    }
    void onEvent(const CloseEvent& event) { seen.push_back(event.force ? "close forced" : "close"); }
    // Empties the channels one type at a time, so seen lists saves, then opens, then closes,
    // whatever order the types were queued in. Order is kept only within a type.
    void drain() {
        events::EventChannel::dispatch<ProjectSaveEvent>();
        events::EventChannel::dispatch<ProjectOpenEvent>();
        events::EventChannel::dispatch<CloseEvent>();
    }
};

// A pipeline whose frames fail, as one asked for more memory than the device has would.
class FailingPipeline final : public rendering::EffectRenderingPipeline {
public:
    using EffectRenderingPipeline::EffectRenderingPipeline;
    int renders = 0;
    RenderResult render(const emberlume::EffectEngine&) override {
        // Counted before the throw, so a failed attempt shows up in renders too.
        ++renders;
        throw std::runtime_error("Failed to create texture of 16384 x 16384 pixels");
    }
    void applyImageEffectSettings(const emberlume::ImageEffectSettings&) override {}
    void applyCameraSettings(const emberlume::CameraSettings&) override {}
    void applyRenderSettings(const emberlume::RenderSettings&) override {}
    void enableGrid(bool) override {}
    void enableWireframe(bool) override {}
    void rebuildMaterials(const emberlume::Effect&) override {}
    std::uint32_t frameWidth() const override { return 0; }
    std::uint32_t frameHeight() const override { return 0; }
};

class UserInterfaceTest : public ::testing::Test {
protected:
    // The body runs after all members are constructed, so the address of requests given to the
    // channels already belongs to a live object.
    UserInterfaceTest() {
        events::EventChannel::subscribe<ProjectSaveEvent>(&requests);
        events::EventChannel::subscribe<ProjectOpenEvent>(&requests);
        events::EventChannel::subscribe<CloseEvent>(&requests);
    }

    void frame() { ui.frame(); }

    // Must stay the first member: the references below bind to its parts, and members are
    // initialised in the order of declaration.
    test::RootInterface ui{640, 480};
    emberlume::test::GlTestContext& gl = ui.gl;
    rendering::GraphicsResourceCollection& resources = ui.resources;
    settings::UserSettings& settings = ui.settings;
    // A reference to the owning pointer, not to the object, so it still follows if the harness
    // replaces the interface.
    std::unique_ptr<UserInterface>& root = ui.root;
    QueuedRequests requests;
    emberlume::EffectAsset asset;
};

TEST_F(UserInterfaceTest, TheLayoutMustNameTheNineDockedWindowsInTheirOrder) {
    // Comparing whole vectors makes order and count part of the check, not just the presence of
    // the ids.
    EXPECT_EQ(root->requiredWindowIds(),
              (std::vector<std::string>{"###scene_view", "###timeline", "###object_browser", "###property_window",
                                        "###keyframe_editor", "###effect_inputs_window", "###trigger_window",
                                        "###compute_graph_window", "###image_effects"}));
    // ImGui creates a window the first time it is begun, so FindWindowByName would return null
    // before a frame has run.
    frame();
    for (const Window* window : root->dockedWindows()) {
        SCOPED_TRACE(window->id());
        EXPECT_TRUE(window->isOpen());
        EXPECT_NE(ImGui::FindWindowByName(window->name().c_str()), nullptr);
    }
}

TEST_F(UserInterfaceTest, AnErrorDuringTheBusyLockWaitsUntilTheLockEnds) {
    root->lock("Loading project...");
    frame();
    EXPECT_TRUE(root->busy());
    EXPECT_FALSE(root->sceneEnabled());

    // While locked, the error's text is stored but its dialog stays shut. Two frames follow, so a
    // dialog that opened one frame late would be noticed as well.
    raiseError("Failed to execute task", "file not found");
    frame();
    frame();
    EXPECT_TRUE(root->busy()) << "the error closed the busy popup";
    EXPECT_FALSE(root->errorMessage().isOpen());
    EXPECT_EQ(root->errorMessage().message(), "Failed to execute task");
    EXPECT_EQ(root->errorMessage().details(), "file not found");

    root->unlock();
    frame();
    frame();
    EXPECT_FALSE(root->busy());
    EXPECT_TRUE(root->sceneEnabled());
    EXPECT_TRUE(root->errorMessage().isOpen());

    // A later error replaces the content of the open dialog.
    raiseError("Failed to render effect", "");
    // No frame runs between raising the error and this check, so the text must reach the open
    // dialog at once.
    EXPECT_EQ(root->errorMessage().message(), "Failed to render effect");
    EXPECT_TRUE(root->errorMessage().details().empty());
}

TEST_F(UserInterfaceTest, TheSavePromptsAnswersQueueTheSaveAndTheForcedClose) {
    struct Case {
        const char* name;
        std::filesystem::path activeProject;
        // The result given to the prompt. Cancel is the plain 0, which must queue nothing.
        int answer;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"yes with a file", "/projects/sparks.emfx", UserInterface::saveAnswerYes,
         {"save /projects/sparks.emfx", "close forced"}},
        {"no", "/projects/sparks.emfx", UserInterface::saveAnswerNo, {"close forced"}},
        {"cancel", "/projects/sparks.emfx", 0, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one recorder, so requests of the row before would otherwise count for
        // this one.
        requests.seen.clear();
        settings.projectSettings.active = row.activeProject;
        root->askToSave();
        frame();
        ASSERT_TRUE(root->savePrompt().isOpen());
        // Only leaves the answer in the prompt; the next frame takes it and queues the requests.
        // For "yes with a file" that is a save to /projects/sparks.emfx and a forced close, for
        // "no" just the forced close.
        root->savePrompt().closeWithResult(row.answer);
        frame();
        EXPECT_FALSE(root->savePrompt().hasResult()) << "the answer was not taken";
        requests.drain();
        EXPECT_EQ(requests.seen, row.queued);
    }
}

TEST_F(UserInterfaceTest, WindowEventsCountOnlyWhileAProjectIsOpen) {
    platform::WindowEvent focusLost;
    focusLost.type = platform::WindowEvent::Type::focus;
    focusLost.focus.focused = false;
    platform::WindowEvent drop;
    drop.type = platform::WindowEvent::Type::fileDrop;
    drop.setDroppedPath("/effects/fire.emfx");

    // No effect asset is set yet, so losing focus must leave the scene enabled and the drop must
    // queue nothing.
    root->onEvent(focusLost);
    root->onEvent(drop);
    requests.drain();
    EXPECT_TRUE(root->sceneEnabled());
    EXPECT_TRUE(requests.seen.empty());

    // Setting an asset is what makes a project open here; the same events take effect from now on.
    root->effectAsset(&asset, nullptr);
    root->lock("Saving...");
    platform::WindowEvent focusGained = focusLost;
    focusGained.focus.focused = true;
    // The last writer wins: focus decides after a lock.
    root->onEvent(focusGained);
    EXPECT_TRUE(root->sceneEnabled());
    root->onEvent(focusLost);
    EXPECT_FALSE(root->sceneEnabled());
    // The scene is disabled at this point, yet the drop must still queue its open request, and as
    // a project rather than an addition.
    root->onEvent(drop);
    requests.drain();
    EXPECT_EQ(requests.seen, std::vector<std::string>{"open /effects/fire.emfx as project"});
}

TEST_F(UserInterfaceTest, TheFirstScaleLoadsTheFontsAndTheSameScaleAgainDoesNothing) {
    root->changeScale(0);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // The first font is read next, so an empty atlas has to end the test here.
    ASSERT_EQ(atlas->Fonts.Size, 1);
    EXPECT_FLOAT_EQ(atlas->Fonts[0]->FontSize, 16.0f);
    ImTextureID texture = atlas->TexID;
    root->changeScale(0);
    // An unchanged texture id shows that the repeated scale did not build the atlas again. Scale 0
    // gives 16 pixels, scale 3 below gives 22.
    EXPECT_EQ(atlas->TexID, texture);
    root->changeScale(3);
    EXPECT_FLOAT_EQ(atlas->Fonts[0]->FontSize, 22.0f);
    frame();
}

TEST_F(UserInterfaceTest, ThemesRestyleTheEditorAndAnUnknownOneKeepsTheSizes) {
    root->changeTheme(settings::ColorTheme::darcula);
    frame();
    // A reference to ImGui's live style, so the checks after the second theme change read the new
    // values through it.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The x of a colour is its red part: 60 of 255 is about 0.2353.
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, 0.23529413f);
    EXPECT_FLOAT_EQ(style.ItemSpacing.x, 10.0f);
    // A damaged preferences file may hold any number: ImGui's classic colours, sizes kept.
    root->changeTheme(static_cast<settings::ColorTheme>(7));
    frame();
    ImGuiStyle classic;
    // Fills a local style, which gives the expected colours without touching the live one.
    ImGui::StyleColorsClassic(&classic);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, classic.Colors[ImGuiCol_WindowBg].x);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].w, classic.Colors[ImGuiCol_WindowBg].w);
    EXPECT_FLOAT_EQ(style.ItemSpacing.x, 10.0f);
}

// OpenGL names are small integers handed out from 1: every texture alive has one of these.
int liveTextureCount() {
    int count = 0;
    for (GLuint name = 1; name < 4096; ++name) {
        count += glIsTexture(name) == GL_TRUE ? 1 : 0;
    }
    return count;
}

TEST_F(UserInterfaceTest, AScaleChangeReplacesTheFontTextureWithoutLeakingTheOldOne) {
    root->changeScale(0);
    frame();
    // Taken after a frame, so textures that the first drawing creates are already in the baseline.
    int before = liveTextureCount();
    ASSERT_GT(before, 0);
    // Each scale differs from the one before it (0, 3, 1, 4), because repeating a scale does
    // nothing and would test no replacement.
    for (int scale : {3, 1, 4}) {
        SCOPED_TRACE(scale);
        root->changeScale(scale);
        frame();
        // One texture made and one deleted leaves the count equal; a kept old atlas would raise it
        // by one per round.
        EXPECT_EQ(liveTextureCount(), before);
        // The atlas id carries the GL name as a pointer-sized value, so it is cast back to an
        // integer before GL is asked about it.
        auto texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID));
        EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    }
}

TEST_F(UserInterfaceTest, AFrameThatCanNotBeDrawnIsReportedOnceAndTheEditorGoesOn) {
    FailingPipeline pipeline(*gl.device, resources);
    emberlume::SingleThreadedEffectEngine engine(asset.effect(), 16);
    root->effectRenderingPipeline(&pipeline);
    root->effectAsset(&asset, nullptr);
    root->effectEngine(&engine);
    frame();
    // The first frame's render throws and the root catches it. This second frame must not call
    // render again, which is why the count stays at 1 and the error is not raised anew.
    frame();
    EXPECT_EQ(pipeline.renders, 1);
    EXPECT_EQ(root->errorMessage().message(), "Failed to render effect");
    EXPECT_EQ(root->errorMessage().details(), "Failed to create texture of 16384 x 16384 pixels");
    EXPECT_TRUE(root->errorMessage().isOpen());

    // Once the pipeline has been set up again, the scene is drawn again.
    root->resumeScene();
    frame();
    // The pipeline still throws, so a second attempt is all that can be seen here: the count goes
    // from 1 to 2.
    EXPECT_EQ(pipeline.renders, 2);
}

}
}
