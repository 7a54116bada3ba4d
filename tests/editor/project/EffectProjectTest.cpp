/*
 * Drives EffectProject through edits, undo, redo, saving, copies and moves, and checks the asset,
 * the command history and the three update flags afterwards. Assets are compared as JSON text. An
 * edit goes through one of the modify calls, which runs a callback on the asset and then either
 * records a command or puts the asset back. New projects, undo and redo raise all flags, so tests
 * lower them with resetModificationFlags before the step whose flags they check. Where the time
 * between commands matters, a manual clock is moved by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/project/EffectProject.h"
#include "tests/support/ManualClock.h"
#include "tests/editor/project/ProjectTestSupport.h"

namespace lumeditor::project {
namespace {

using emberlume::test::ManualClock;
using test::ErrorRecorder;
using test::json;

// Groups the three flags so that one comparison checks them together. Initialisers are positional,
// so {true, false, true} means modified with a renderer update but no property update.
struct Flags {
    bool modified;
    bool property;
    bool renderer;
    bool operator==(const Flags&) const = default;
};

Flags flagsOf(const EffectProject& project) {
    return {project.effectAssetModified(), project.propertyUpdateNeeded(), project.rendererUpdateNeeded()};
}

// Tests advance the clock after handing it over, so it is declared before the project and has to
// outlive it. Flags are lowered here because construction raises them.
EffectProject projectWithClock(const ManualClock& clock) {
    EffectProject project(test::sampleAsset());
    project.commandClock(clock);
    project.resetModificationFlags();
    return project;
}

TEST(EffectProjectTest, StartsWithAnEmptySavedHistoryOfFiveHundredCommandsAndEveryFlagRaised) {
    emberlume::Effect effect3d(true);
    emberlume::EffectAsset asset = test::sampleAsset();
    asset.cameraSettings().zoom = 3.0;
    struct Case {
        std::string name;
        EffectProject project;
        std::string expectedJson;
    };
    // Only the effect is replaced in a default asset, as constructing from an effect must leave
    // the other settings at their defaults.
    emberlume::EffectAsset expected3d;
    expected3d.effect() = effect3d;
    std::vector<Case> cases;
    cases.push_back({"default", EffectProject(), json(emberlume::EffectAsset())});
    cases.push_back({"from an effect, other settings default", EffectProject(effect3d), json(expected3d)});
    cases.push_back({"from a whole asset", EffectProject(asset), json(asset)});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto& stack = row.project.effectCommandStack();
        EXPECT_EQ(stack.maxSize(), 500u);
        EXPECT_EQ(stack.mergeTime(), 1.0);
        EXPECT_FALSE(stack.hasUnsavedChanges());
        EXPECT_EQ(stack.savedUndoDistance(), 0);
        EXPECT_EQ(stack.savedRedoDistance(), 0);
        EXPECT_TRUE(stack.undoCommands().empty());
        EXPECT_EQ(flagsOf(row.project), (Flags{true, true, true}));
        EXPECT_EQ(json(row.project.effectAsset()), row.expectedJson);
    }
}

TEST(EffectProjectTest, TheApplicationDirectoryIsTheFolderOfTheRunningExecutable) {
    EffectProject project;
    // On Linux /proc/self/exe is a symbolic link to the running binary, so the expected folder
    // does not depend on the working directory.
    auto executable = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(project.applicationDirectory(), executable.parent_path());
}

// A plain modify names its command by the action alone, while the part-specific calls add the part
// in parentheses. Text keys appear in angle brackets, so action_set on label_group becomes
// "<action_set> (<label_group>)". The callbacks do nothing, which also shows that an edit without
// effect is still recorded.
TEST(EffectProjectTest, NamesEachKindOfEditAfterItsActionAndThePartItEdits) {
    test::MarkedTexts texts;
    struct Case {
        std::string name;
        std::function<void(EffectProject&)> edit;
        std::string commandName;
    };
    const Case cases[] = {
        {"modify", [](EffectProject& p) { p.modify("action_add", {}, [](EffectProject&) {}); }, "<action_add>"},
        {"effect", [](EffectProject& p) { p.modifyEffect("action_set", "label_group", {}, [](emberlume::Effect&) {}); },
         "<action_set> (<label_group>)"},
        {"inputs",
         [](EffectProject& p) { p.modifyEffectInputs("action_add", {}, [](emberlume::Effect::InputMap&) {}); },
         "<action_add> (<label_effectinput>)"},
        {"triggers",
         [](EffectProject& p) { p.modifyTriggers("action_remove", {}, [](emberlume::Effect::TriggerMap&) {}); },
         "<action_remove> (<label_trigger>)"},
        {"image effects",
         [](EffectProject& p) {
             p.modifyImageEffectSettings("action_toggle", {}, [](emberlume::ImageEffectSettings&) {});
         },
         "<action_toggle> (<label_imageeffect>)"},
        {"camera",
         [](EffectProject& p) { p.modifyCameraSettings("action_set", {}, [](emberlume::CameraSettings&) {}); },
         "<action_set> (<label_camera>)"},
        {"render settings",
         [](EffectProject& p) {
             p.modifyRenderSettings("action_set", {}, [](emberlume::RenderSettings&, emberlume::RenderSettings&) {});
         },
         "<action_set> (<label_rendersettings>)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EffectProject project;
        row.edit(project);
        ASSERT_EQ(project.effectCommandStack().undoCommands().size(), 1u);
        EXPECT_EQ(project.effectCommandStack().undoCommands().front().name, row.commandName);
    }
}

TEST(EffectProjectTest, RecordsTheStateBeforeTheEditAndUndoRedoSwapItBack) {
    ManualClock clock;
    EffectProject project = projectWithClock(clock);
    auto before = json(project.effectAsset());
    project.modifyCameraSettings("action_set", {}, [](emberlume::CameraSettings& camera) { camera.zoom = 4.0; });
    auto after = json(project.effectAsset());
    // Without a visible change, the undo and redo checks below would pass even if neither did
    // anything.
    ASSERT_NE(before, after);
    // The command holds the asset from before the edit, while the newer state lives in the
    // project. Undo therefore has to keep the current asset, or redo could not bring zoom 4.0
    // back.
    EXPECT_EQ(json(project.effectCommandStack().undoCommands().front().asset), before);
    project.undo();
    EXPECT_EQ(json(project.effectAsset()), before);
    project.redo();
    EXPECT_EQ(json(project.effectAsset()), after);
}

// Both callback parameters have the same type, so swapping them would still compile. The different
// durations, 7 and 3, reveal a mix-up.
TEST(EffectProjectTest, RenderSettingsComeFirstAndPreviewSettingsSecond) {
    EffectProject project;
    project.modifyRenderSettings("action_set", {}, [](emberlume::RenderSettings& render, emberlume::RenderSettings& preview) {
        render.duration = 7.0;
        preview.duration = 3.0;
    });
    EXPECT_EQ(project.effectAsset().renderSettings().duration, 7.0);
    EXPECT_EQ(project.effectAsset().previewSettings().duration, 3.0);
}

// Two edits become one undo step when they carry the merge flag, share a command name and lie no
// further apart than the merge time. The limit itself still merges: a gap of 1.0 leaves one
// command, 1.5 leaves two.
TEST(EffectProjectTest, MergesMergeableEditsOfTheSameNameWithinOneSecond) {
    struct Case {
        std::string name;
        CommandFlags flags;
        double gap;
        // Sends the second edit through modifyRenderSettings with the same action. The command
        // names then differ in their part, so the edits stay separate even 0.1 seconds apart.
        bool secondThroughRenderSettings;
        std::size_t commands;
    };
    const Case cases[] = {
        {"merge, 0.5 s apart", +CommandFlag::merge, 0.5, false, 1},
        {"merge, 1.0 s apart", +CommandFlag::merge, 1.0, false, 1},
        {"merge, 1.5 s apart", +CommandFlag::merge, 1.5, false, 2},
        {"no merge flag", +CommandFlag::propertyUpdate, 0.5, false, 2},
        {"camera then render settings never merge", +CommandFlag::merge, 0.1, true, 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        EffectProject project = projectWithClock(clock);
        project.modifyCameraSettings("action_set", row.flags, [](emberlume::CameraSettings& c) { c.zoom = 2.0; });
        clock.advance(row.gap);
        if (row.secondThroughRenderSettings) {
            project.modifyRenderSettings("action_set", row.flags,
                                         [](emberlume::RenderSettings& r, emberlume::RenderSettings&) { r.duration = 2; });
        } else {
            project.modifyCameraSettings("action_set", row.flags, [](emberlume::CameraSettings& c) { c.zoom = 3.0; });
        }
        EXPECT_EQ(project.effectCommandStack().undoCommands().size(), row.commands);
    }
}

// The modified flag comes from the edit itself, whatever flags are passed and even though the
// callback changes nothing. propertyUpdate and rendererUpdate each raise only their own flag, and
// merge raises none.
TEST(EffectProjectTest, RaisesTheModifiedFlagAlwaysAndTheOthersByCommandFlag) {
    struct Case {
        std::string name;
        CommandFlags flags;
        Flags expected;
    };
    const Case cases[] = {
        {"no flags", {}, {true, false, false}},
        {"merge only", +CommandFlag::merge, {true, false, false}},
        {"property update", +CommandFlag::propertyUpdate, {true, true, false}},
        {"renderer update", +CommandFlag::rendererUpdate, {true, false, true}},
        {"both updates", CommandFlag::propertyUpdate | CommandFlag::rendererUpdate, {true, true, true}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EffectProject project;
        project.resetModificationFlags();
        EXPECT_EQ(flagsOf(project), (Flags{false, false, false}));
        project.modify("action_set", row.flags, [](EffectProject&) {});
        EXPECT_EQ(flagsOf(project), row.expected);
    }
}

// When a callback throws a std::exception, the asset, both history lists and the flags stay as
// they were, and the exception's text is reported. The first two rows throw after partial changes,
// so the restore has something to put back.
TEST(EffectProjectTest, AFailedEditPutsTheAssetBackRecordsNothingAndReportsTheFailure) {
    struct Case {
        std::string name;
        std::function<void(EffectProject&)> edit;
        std::string message;
    };
    // The last row passes nullptr. Calling an empty std::function throws std::bad_function_call,
    // whose text is taken from the library because implementations may word it differently.
    const Case cases[] = {
        {"throws after changing the camera",
         [](EffectProject& p) {
             p.modifyCameraSettings("action_set", +CommandFlag::rendererUpdate, [](emberlume::CameraSettings& c) {
                 c.zoom = 9.0;
                 throw std::runtime_error("camera refused");
             });
         },
         "camera refused"},
        {"throws after removing nodes",
         [](EffectProject& p) {
             p.modify("action_remove", +CommandFlag::propertyUpdate, [](EffectProject& project) {
                 project.effectAsset().effect().sceneGraph().remove(emberlume::id_t(1));
                 project.effectAsset().effect().sceneGraph().remove(emberlume::id_t(2));
                 throw std::out_of_range("no node 7");
             });
         },
         "no node 7"},
        {"empty function", [](EffectProject& p) { p.modifyEffect("action_set", "label_node", {}, nullptr); },
         std::bad_function_call().what()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        EffectProject project = projectWithClock(clock);
        // Leaves one command on the redo side and none on the undo side, so a failed edit that
        // dropped the redo history would be noticed. The undo raises all flags, hence the reset
        // after it.
        project.modifyCameraSettings("action_set", {}, [](emberlume::CameraSettings& c) { c.zoom = 2.0; });
        project.undo();
        project.resetModificationFlags();
        auto before = json(project.effectAsset());
        ErrorRecorder recorder;
        row.edit(project);
        EXPECT_EQ(json(project.effectAsset()), before);
        EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
        EXPECT_EQ(project.effectCommandStack().redoCommands().size(), 1u);
        EXPECT_EQ(flagsOf(project), (Flags{false, false, false}));
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].title, "Failed to apply action");
        EXPECT_EQ(recorder.errors[0].message, row.message);
    }
}

// An int is not a std::exception: the asset is still put back, but the exception reaches the
// caller and no error is reported. Callers have to handle such throws themselves.
TEST(EffectProjectTest, AFailureOfAnotherKindLeavesTheOperationWithTheAssetPutBack) {
    EffectProject project(test::sampleAsset());
    project.resetModificationFlags();
    auto before = json(project.effectAsset());
    ErrorRecorder recorder;
    EXPECT_THROW(project.modifyCameraSettings("action_set", {},
                                              [](emberlume::CameraSettings& camera) {
                                                  camera.zoom = 12.0;
                                                  throw 42;
                                              }),
                 int);
    EXPECT_EQ(json(project.effectAsset()), before);
    EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
    EXPECT_EQ(flagsOf(project), (Flags{false, false, false}));
    EXPECT_TRUE(recorder.errors.empty());
}

// With nothing to undo or redo the asset stays the same, yet all flags go up. A raised flag is
// therefore no proof that the asset changed.
TEST(EffectProjectTest, UndoAndRedoRaiseEveryFlagEvenOnAnEmptyHistory) {
    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        EffectProject project(test::sampleAsset());
        project.resetModificationFlags();
        auto before = json(project.effectAsset());
        undo ? project.undo() : project.redo();
        EXPECT_EQ(json(project.effectAsset()), before);
        EXPECT_EQ(flagsOf(project), (Flags{true, true, true}));
    }
}

TEST(EffectProjectTest, MarkingSavedClearsUnsavedChangesAndRaisesTheModifiedFlag) {
    EffectProject project;
    project.modify("action_set", {}, [](EffectProject&) {});
    EXPECT_TRUE(project.effectCommandStack().hasUnsavedChanges());
    // The edit has already raised the modified flag, so it is lowered here to show that
    // markAsSaved raises it by itself. The other two have to stay down.
    project.resetModificationFlags();
    project.markAsSaved();
    EXPECT_FALSE(project.effectCommandStack().hasUnsavedChanges());
    EXPECT_EQ(flagsOf(project), (Flags{true, false, false}));
}

TEST(EffectProjectTest, CopiesAndMovesKeepTheHistoryAndRaiseEveryFlag) {
    EffectProject source(test::sampleAsset());
    source.applicationDirectory("/opt/emberlume");
    source.modify("action_set", {}, [](EffectProject& p) { p.effectAsset().cameraSettings().zoom = 5.0; });
    source.markAsSaved();
    // Lowered so that flags found raised in a result come from the copy or move and were not taken
    // over from the source.
    source.resetModificationFlags();
    auto expectedJson = json(source.effectAsset());
    struct Case {
        std::string name;
        std::function<EffectProject(EffectProject&)> make;
    };
    const Case cases[] = {
        {"copy construction", [](EffectProject& s) { return EffectProject(s); }},
        {"copy assignment",
         [](EffectProject& s) {
             EffectProject target;
             target = s;
             return target;
         }},
        {"move assignment",
         [](EffectProject& s) {
             // The rows share one source, so the moves work on a copy and leave the source intact
             // for the next row.
             EffectProject copy(s);
             // Copying has just raised the flags; lowering them keeps the move from simply passing
             // them on.
             copy.resetModificationFlags();
             EffectProject target;
             target = std::move(copy);
             return target;
         }},
        {"move construction",
         [](EffectProject& s) {
             EffectProject copy(s);
             copy.resetModificationFlags();
             return EffectProject(std::move(copy));
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EffectProject result = row.make(source);
        EXPECT_EQ(json(result.effectAsset()), expectedJson);
        EXPECT_EQ(result.effectCommandStack().undoCommands().size(), 1u);
        EXPECT_EQ(result.effectCommandStack().savedUndoDistance(), 0);
        EXPECT_EQ(result.applicationDirectory(), std::filesystem::path("/opt/emberlume"));
        EXPECT_EQ(result.effectCommandStack().maxSize(), 500u);
        EXPECT_EQ(flagsOf(result), (Flags{true, true, true}));
    }
}

// Unary plus turns a single flag into a set, and | joins two. Each flag has its own bit, so merge
// with rendererUpdate gives 1 + 4 = 5. The cast values 3 and 7 name no flag and throw instead of
// quietly building a set.
TEST(CommandFlagTest, BuildsSetsOfTheThreeFlagsAndRefusesOtherValues) {
    EXPECT_EQ((+CommandFlag::merge).to_ulong(), 1u);
    EXPECT_EQ((+CommandFlag::propertyUpdate).to_ulong(), 2u);
    EXPECT_EQ((+CommandFlag::rendererUpdate).to_ulong(), 4u);
    EXPECT_EQ((CommandFlag::merge | CommandFlag::rendererUpdate).to_ulong(), 5u);
    EXPECT_THROW(+static_cast<CommandFlag>(3), std::out_of_range);
    EXPECT_THROW(CommandFlag::merge | static_cast<CommandFlag>(7), std::out_of_range);
}

}
}
