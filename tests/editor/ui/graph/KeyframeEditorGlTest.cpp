#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertySelectionEvents.h"
#include "editor/project/SceneRuntime.h"
#include "editor/ui/graph/KeyframeEditorWindow.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ImGuiGlFrame.h"
#include "tests/editor/ui/graph/KeyframeEditorLayout.h"
#include "tests/editor/ui/graph/TimelineLayout.h"

namespace lumeditor::ui {
namespace {

using Pixel = lumeditor::test::Rgba;
using property::EffectPropertyId;

// The keyframe editor filling a 640 x 480 frame on the emitter's position, whose keyframes
// lie at 0, 0.5 and 1 of its life (1 s to 3 s), with the preview at 1.5 s: a quarter of the
// emitter's life.
class KeyframeEditorGlTest : public ::testing::Test {
protected:
    KeyframeEditorGlTest() {
        // The runtime catches up at most a second per advance.
        for (int step = 0; step < 2; ++step) {
            clock.advance(0.75);
            runtime.advance(1.0 / 60.0);
        }
        window.open();
        window.effectAsset(&asset);
        window.effectEngine(&runtime.effectEngine());
        const auto& emitter = asset.effect().sceneGraph().at(test::emitterId);
        events::EventHandlerQueue<AnimatedPropertySelectionEvent>::instance().broadcast(AnimatedPropertySelectionEvent{
            property::EffectObjectId(test::emitterId, property::EffectObjectType::node), EffectPropertyId::nodePosition,
            property::AnimatedPropertyVariant(emitter.position())});
        window.selectKeyframe(1);
        const auto body = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(640.0f, 480.0f));
            window.display();
        };
        // The first frame lays the window out.
        screen.frame(body);
        screen.frame(body);
    }

    Pixel at(ImVec2 point) const { return screen.at(static_cast<int>(point.x), static_cast<int>(point.y)); }

    lumeditor::test::ImGuiGlFrame screen{640, 480, lumeditor::test::ImGuiGlFrame::Gui::plain};
    emberlume::EffectAsset asset = test::timelineAsset();
    emberlume::test::ManualClock clock;
    project::SceneRuntime runtime{asset, std::make_shared<emberlume::ThreadPool>(1), clock};
    KeyframeEditorWindow window;
};

TEST_F(KeyframeEditorGlTest, KeyframesAndTheLifeMarkerLieWhereTheViewPutsThem) {
    screen.writePng("graphs-frames/keyframe-editor.png");
    test::KeyframeEditorLayout layout = test::KeyframeEditorLayout::of(window, EffectPropertyId::nodePosition);
    double life = asset.effect().sceneGraph().at(test::emitterId).life(runtime.effectEngine().runtimeContext(), true);
    ASSERT_NEAR(life, 0.25, 0.01);

    // With two graphs and the first selected, the edited component is light red. The middle
    // keyframe (x = 1) is selected and drawn larger (the cursor's line runs through its
    // centre, so it is checked beside that); the unselected ones are smaller.
    const Pixel lightRed = {255, 120, 120, 255};
    const Pixel white = {255, 255, 255, 255};
    ImVec2 selected = layout.graphPoint(0.5, 1.0);
    ImVec2 last = layout.graphPoint(1.0, 0.0);
    struct Row {
        std::string name;
        ImVec2 point;
        Pixel expected;
    };
    const std::vector<Row> rows = {
        {"selected keyframe", ImVec2(selected.x + 2.0f, selected.y), lightRed},
        {"selected keyframe, larger", ImVec2(selected.x + 2.0f, selected.y + 2.0f), lightRed},
        {"last keyframe", ImVec2(last.x - 1.0f, last.y), lightRed},
        {"diamond of the last keyframe", ImVec2(layout.positionX(1.0) - 1.0f, layout.stripMiddle()), white},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Pixel got = at(row.point);
        for (std::size_t channel = 0; channel < 4; ++channel) {
            EXPECT_NEAR(got[channel], row.expected[channel], 12) << channel;
        }
    }
    // The life marker in the strip, a one-pixel line in the text colour at the node's life.
    float x = layout.positionX(life);
    float y = layout.stripTop() + 2.0f;
    Pixel left = at(ImVec2(x - 0.5f, y));
    Pixel right = at(ImVec2(x + 0.5f, y));
    EXPECT_GT(std::max(left[1], right[1]), 200);
    EXPECT_LT(at(ImVec2(x + 6.0f, y))[1], 100);
    EXPECT_LT(at(ImVec2(x - 6.0f, y))[1], 100);
}

}
}
