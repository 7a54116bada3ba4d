/*
 * Fills an effect to the largest counts its file format accepts and checks that the editor refuses
 * one more. One test goes through the add and duplicate events of four controllers, the other
 * through adding a file to the open project. Both compare the asset's JSON before and after the
 * refusal, so a partly applied edit would be noticed. Events are posted first and take effect when
 * the fixture runs its frames, which also drains the asynchronous tasks.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "editor/assets/EffectAssetExport.h"
#include "editor/controller/AsyncTaskPoll.h"
#include "editor/controller/EffectInputController.h"
#include "editor/controller/ImageEffectController.h"
#include "editor/controller/ParticleTypeController.h"
#include "editor/controller/ProjectController.h"
#include "editor/controller/TriggerController.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/effect/Effect.h"
#include "engine/effect/EffectInput.h"
#include "engine/effect/ParticleTypeCollection.h"
#include "engine/effect/Trigger.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/editor/controller/RecordingUserInterface.h"

namespace lumeditor::controller {
namespace {

using emberlume::Effect;
using emberlume::EffectAsset;
using emberlume::ImageEffectSettings;
using emberlume::ParticleTypeCollection;
using events::EventChannel;

class StoredEffectLimitsTest : public test::ControllerTest {
protected:
    // Loads the static image effect collection once for the suite, because the first test takes an
    // effect type from it while building its table.
    static void SetUpTestSuite() { ImageEffectSettings::loadEffectCollection(); }

    // Lets every controller handle its queued events, then polls until no task is left. Opening a
    // file needs this second part, as its outcome is known only once its tasks have finished. The
    // loop has no timeout and relies on each task ending.
    void runFrames() {
        particleTypes.dispatch();
        inputs.dispatch();
        triggers.dispatch();
        imageEffects.dispatch();
        projects.dispatch();
        while (!queue.empty()) {
            pollAsyncTasks(queue, userInterface);
        }
    }

    ParticleTypeController particleTypes{state};
    EffectInputController inputs{state};
    TriggerController triggers{state};
    ImageEffectController imageEffects{state};
    // These three come before the project controller, which is constructed from them, and so are
    // also destroyed after it.
    settings::UserSettings userSettings;
    test::RecordingUserInterface userInterface;
    task::AsyncTaskQueue queue;
    ProjectController projects{state, userSettings, std::make_shared<emberlume::ThreadPool>(1), queue, userInterface};
};

// The reader refuses a file with more particle types, effect inputs, triggers or image effects
// than it reads, yet the editor added them without bound: the effect saved and never opened
// again. At each limit the next one is refused and leaves effect and history as they were; one
// less than the limit still takes one more.
TEST_F(StoredEffectLimitsTest, NothingIsAddedPastWhatTheReaderReads) {
    struct Row {
        std::string name;
        std::size_t limit;
        // Brings the effect up to the given number of entries, counting those the sample already
        // has. It edits the asset directly and so leaves no undo step.
        std::function<void(EffectAsset&, std::size_t)> fill;
        std::function<std::size_t(const EffectAsset&)> count;
        std::function<void()> post;
        // Names the count the refused edit would have reached, which is the limit plus one.
        std::string message;
    };
    const std::string imageEffectType = ImageEffectSettings::effectCollection.effectTypes().front().name;
    const std::vector<Row> rows = {
        {"particle types by adding", ParticleTypeCollection::maxFileTypeCount,
         [](EffectAsset& a, std::size_t n) {
             // Tests the current count instead of running a fixed number of times, so the sample's
             // own particle types are included.
             while (a.effect().particleTypes().count() < n) {
                 a.effect().particleTypes().add();
             }
         },
         [](const EffectAsset& a) { return std::size_t(a.effect().particleTypes().count()); },
         [] { EventChannel::queue(ui::ParticleTypeAddEvent{}); },
         "The effect would hold 1025 particle types, more than the limit of 1024"},
        {"particle types by copying", ParticleTypeCollection::maxFileTypeCount,
         [](EffectAsset& a, std::size_t n) {
             while (a.effect().particleTypes().count() < n) {
                 a.effect().particleTypes().add();
             }
         },
         [](const EffectAsset& a) { return std::size_t(a.effect().particleTypes().count()); },
         [] { EventChannel::queue(ui::ParticleTypeDuplicateEvent{0}); },
         "The effect would hold 1025 particle types, more than the limit of 1024"},
        {"effect inputs", Effect::maxFileInputCount,
         [](EffectAsset& a, std::size_t n) {
             // The loop ends on the size and not on the id. An id that the sample already uses
             // adds no entry, and the loop simply goes on to the next one.
             for (std::size_t id = 0; a.effect().inputs().size() < n; ++id) {
                 a.effect().inputs().emplace(
                     emberlume::id_t(unsigned(id)),
                     emberlume::EffectInput("Input" + std::to_string(id),
                                            emberlume::VariantValue(emberlume::VariantValue::type_float)));
             }
         },
         [](const EffectAsset& a) { return a.effect().inputs().size(); },
         [] { EventChannel::queue(ui::EffectInputAddEvent{}); },
         "The effect would hold 4097 effect inputs, more than the limit of 4096"},
        {"triggers", Effect::maxFileTriggerCount,
         [](EffectAsset& a, std::size_t n) {
             for (std::size_t id = 0; a.effect().triggers().size() < n; ++id) {
                 a.effect().triggers().emplace(emberlume::id_t(unsigned(id)),
                                               emberlume::Trigger("Trigger" + std::to_string(id)));
             }
         },
         [](const EffectAsset& a) { return a.effect().triggers().size(); },
         [] { EventChannel::queue(ui::TriggerAddEvent{}); },
         "The effect would hold 4097 triggers, more than the limit of 4096"},
        {"image effects", ImageEffectSettings::maxStoredEffectCount,
         [&](EffectAsset& a, std::size_t n) {
             // The lookup result is dereferenced unchecked, which holds because the name was taken
             // from this same collection.
             const auto& type = *ImageEffectSettings::effectCollection.effectType(imageEffectType);
             a.imageEffectSettings().effects.resize(n, emberlume::ImageEffect(type));
         },
         [](const EffectAsset& a) { return a.imageEffectSettings().effects.size(); },
         [&] { EventChannel::queue(ui::ImageEffectAddEvent{imageEffectType}); },
         "The effect would hold 257 image effects, more than the limit of 256"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // Stops one short of the limit. For particle types that is 1023: the first event makes it
        // 1024 and succeeds, the second would make 1025 and is refused.
        row.fill(project().effectAsset(), row.limit - 1);
        row.post();
        runFrames();
        // The streamed message is evaluated only if the assertion fails, so reading the front of
        // an empty list cannot happen here.
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        ASSERT_EQ(row.count(asset()), row.limit);
        // Exactly one step: the event's own command, with nothing recorded for the filling.
        ASSERT_EQ(undoCount(), 1u);

        // Taken at the limit, after the accepted edit, so it is the state the refused edit has to
        // preserve.
        const std::string before = test::json(asset());
        row.post();
        runFrames();
        // Asserted and not just expected, because the next lines read the first error.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, project::EffectProject::modifyErrorTitle);
        EXPECT_EQ(errors.front().message, row.message);
        EXPECT_EQ(undoCount(), 1u);
        EXPECT_EQ(test::json(asset()), before);
    }
}

// Adding a file goes through the merge, which checks the limits itself: the refusal is reported
// as the failed merge of that file, and the effect and its history stay as they were.
TEST_F(StoredEffectLimitsTest, AnAddedFileThatWouldPassALimitIsAFailedMerge) {
    emberlume::test::ScratchFolder folder;
    EffectAsset added;
    // A single particle type is enough, since the open effect will already be full: 1024 + 1 gives
    // the 1025 in the message.
    added.effect().particleTypes().add().name("Spark");
    const auto file = folder.path() / "spark.emfx";
    assets::writeEffectAsset(file, added);
    auto& types = project().effectAsset().effect().particleTypes();
    // Fills right up to the limit, not one short of it as above, because here the very first
    // addition must fail.
    while (types.count() < ParticleTypeCollection::maxFileTypeCount) {
        types.add();
    }
    const std::string before = test::json(asset());
    // With false the file is added to the open project instead of replacing it.
    EventChannel::queue(ui::ProjectOpenEvent{file, false});
    runFrames();
    ASSERT_EQ(errors.size(), 1u);
    // Unlike the refused events above, the title names the file, written with forward slashes on
    // every platform.
    EXPECT_EQ(errors.front().title, "Failed to merge project \"" + file.generic_string() + "\"");
    EXPECT_EQ(errors.front().message, "The effect would hold 1025 particle types, more than the limit of 1024");
    // Zero, as the filling bypassed the history and the failed merge must not record a step.
    EXPECT_EQ(undoCount(), 0u);
    EXPECT_EQ(test::json(asset()), before);
}

}
}
