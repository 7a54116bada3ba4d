/*
 * Renders node overlays through OpenGL into an offscreen image and checks single pixels of it.
 * Each test builds a small asset, wraps it in a capture object that owns the GL context, the
 * overlay harness and the render target, and sets the selection or gizmo type before capturing.
 * Probes name a world point plus an offset in pixels, and the harness's camera mapping turns that
 * into a pixel. Pixels can be read only after a capture, and they show the state at that moment,
 * so later changes need a new one.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include <backends/imgui_impl_opengl3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/ui/scene/GroupNodeOverlay.h"
#include "editor/ui/scene/LightSourceOverlay.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "tests/support/ImGuiGlFrame.h"
#include "tests/editor/ui/scene/NodeOverlayFixture.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using Property = emberlume::AnimatedProperty<glm::dvec3>;

// The target is as large as the harness's frame, which starts at the origin, so overlay screen
// coordinates can be used as pixel coordinates without scaling.
constexpr int side = static_cast<int>(test::NodeOverlayHarness::frameSide);

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// Whether a pixel is within 48 of the colour in every channel (lines are anti-aliased).
::testing::AssertionResult near(Rgb actual, Rgb expected) {
    // The limit holds for each channel by itself: where 255 is expected, 207 still passes and 206
    // does not. The colours compared in one test have to differ by more than that to be told
    // apart.
    if (std::abs(actual.r - expected.r) <= 48 && std::abs(actual.g - expected.g) <= 48 &&
        std::abs(actual.b - expected.b) <= 48) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") is not near ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

const Rgb black{0, 0, 0};
const Rgb handleWhite{255, 255, 255};
const Rgb magenta{255, 25, 255};
const Rgb xAxis{220, 56, 56};
const Rgb yAxis{72, 200, 64};

// An overlay harness whose frames are drawn with the interface's OpenGL back end into an
// offscreen target as large as the scene frame, read back and written as PNG.
template <typename Overlay>
class OverlayCapture {
public:
    explicit OverlayCapture(const emberlume::EffectAsset& asset)
        : harness(std::make_unique<test::OverlayHarness<Overlay>>(asset)),
          frame(std::make_unique<lumeditor::test::ImGuiGlFrame>(gl, side, side)) {}
    // The render target goes first, while the harness and the GL context it was made with still
    // exist.
    ~OverlayCapture() { frame.reset(); }
    OverlayCapture(const OverlayCapture&) = delete;
    OverlayCapture& operator=(const OverlayCapture&) = delete;

    test::OverlayHarness<Overlay>& h() { return *harness; }

    // Two frames (the second one with the layout settled), drawn, read back and saved.
    void capture(const std::string& name) {
        harness->driver.frame();
        harness->driver.frame();
        // The path is relative to the working directory. The pixels also stay readable through
        // at() until the next capture.
        frame->capture().writePng("scene-frames/" + name + ".png");
    }

    // The pixel under a world point, or at an offset in pixels from it.
    Rgb at(const glm::dvec3& world, ImVec2 offset = ImVec2(0.0f, 0.0f)) {
        ImVec2 s = harness->screen(world);
        // The casts cut off the fraction, so 200.7 reads pixel 200. Nothing here checks the range:
        // the point plus its offset has to lie inside the frame.
        const lumeditor::test::Rgba pixel = frame->at(static_cast<int>(s.x + offset.x), static_cast<int>(s.y + offset.y));
        return {pixel[0], pixel[1], pixel[2]};
    }

    // The brightest pixel on a short horizontal run around an offset: an anti-aliased outline
    // of 2 pixels may fall between pixel centres.
    Rgb peak(const glm::dvec3& world, ImVec2 offset) {
        // Brightness is the sum of the three channels, and a tie keeps the pixel nearer the
        // middle. Since the run is horizontal, this helps with upright edges, which is why callers
        // probe the right side of a circle or square. It suits bright lines on a dark ground only.
        Rgb best = at(world, offset);
        for (float dx : {-1.0f, 1.0f}) {
            Rgb candidate = at(world, ImVec2(offset.x + dx, offset.y));
            if (candidate.r + candidate.g + candidate.b > best.r + best.g + best.b) {
                best = candidate;
            }
        }
        return best;
    }

private:
    // Declared first so that the context is created before the harness and the target and
    // destroyed after them. Members are built in this order, whatever the initializer list says.
    emberlume::test::GlTestContext gl{64, 64};
    std::unique_ptr<test::OverlayHarness<Overlay>> harness;
    std::unique_ptr<lumeditor::test::ImGuiGlFrame> frame;
};

// Groups at (-0.5, -0.5), (0.5, -0.5) and (0, 0.5); in 3D seen from (0, 0, 5).
emberlume::EffectAsset threeGroups(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    asset.cameraSettings().position = glm::dvec3(0.0, 0.0, is3d ? 5.0 : 1.0);
    auto& scene = asset.effect().sceneGraph();
    // The order matters: tests pick the group at (0, 0.5) as index 2.
    for (glm::dvec3 p : {glm::dvec3(-0.5, -0.5, 0.0), glm::dvec3(0.5, -0.5, 0.0), glm::dvec3(0.0, 0.5, 0.0)}) {
        scene.add<emberlume::GroupNode>(id_t()).position() = Property(0.0, p);
    }
    return asset;
}

TEST(NodeOverlayGlTest, GroupsIn2dShowADiscAndAMoveHandleEachTheSelectedOneBright) {
    OverlayCapture<GroupNodeOverlay> c(threeGroups(false));
    c.h().selection.selectNode(c.h().nodeAt(2).id());
    c.capture("groups-2d");
    // The handle is 0.05 units (10 pixels) in radius, the disc a quarter of that.
    EXPECT_TRUE(near(c.peak({0.0, 0.5, 0.0}, ImVec2(10.0f, 0.0f)), handleWhite)) << "the selected group's handle";
    EXPECT_TRUE(near(c.at({0.0, 0.5, 0.0}), handleWhite)) << "its disc";
    // The same spot on an unselected group, 10 pixels to the right. The two limits ask for a line
    // that can be seen but has at most half the brightness of the selected one.
    const Rgb faint = c.peak({0.5, -0.5, 0.0}, ImVec2(10.0f, 0.0f));
    EXPECT_GT(faint.r, 40) << "another group's handle, faint";
    EXPECT_LT(faint.r, 128);
    // The nearest group is half a unit away, which is 100 pixels at this scale and far more than
    // the handle's 10.
    EXPECT_TRUE(near(c.at({0.0, 0.0, 0.0}), black)) << "nothing between them";
}

TEST(NodeOverlayGlTest, TheMoveAndSizeHandlesOfA2dNodeSitOnItsTurnedAxes) {
    emberlume::EffectAsset asset = threeGroups(false);
    auto& node = asset.effect().sceneGraph().atIndex(2);
    // The third group is moved to the origin, turned by 30 degrees and made half as high as wide,
    // so that a mix-up of axes or a missed rotation would put the handles elsewhere.
    node.position() = Property(0.0, glm::dvec3(0.0));
    node.rotation() = Property(0.0, glm::dvec3(30.0, 0.0, 0.0));
    node.scale() = Property(0.0, glm::dvec3(1.0, 0.5, 1.0));
    OverlayCapture<test::ProbeNodeOverlay> c(asset);
    // The id is kept instead of a node reference, and the body below looks the node up afresh in
    // each frame.
    const id_t id = c.h().nodeAt(2).id();
    const ImU32 red = IM_COL32(255, 0, 0, 255);
    const ImU32 green = IM_COL32(0, 255, 0, 255);
    const ImU32 blue = IM_COL32(0, 0, 255, 255);
    // Set after construction, so the frame run by the harness's constructor still used the empty
    // default body. The three pure colours tell the handles apart in the image.
    c.h().overlay.body = [&](test::ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        const emberlume::Node& shown = c.h().node(id);
        overlay.translationGizmo2d.size(8.0, false);
        overlay.translationGizmo2d.color(red);
        overlay.displayTranslationGizmo2d(shown, domain);
        // The sizes given here, 6 for the squares and 8 for the move handle, come back below as
        // the pixel offsets of the probes. Change them together.
        for (TransformationGizmo2d* size : {&overlay.widthGizmo2d, &overlay.heightGizmo2d}) {
            size->geometry(TransformationGizmo2d::Geometry::rectangle);
            size->size(6.0, false);
        }
        overlay.widthGizmo2d.color(green);
        overlay.heightGizmo2d.color(blue);
        overlay.displayWidthControlGizmo2d(shown, domain, false);
        overlay.displayHeightControlGizmo2d(shown, domain, false);
    };
    c.capture("handles-2d");
    // Half the width (0.5) along the x axis turned by 30 degrees, half the height (0.25) along
    // the turned y axis.
    const glm::dvec3 width(0.5 * std::cos(glm::radians(30.0)), 0.5 * std::sin(glm::radians(30.0)), 0.0);
    // With these numbers the width handle is expected at about (0.433, 0.25) and the height handle
    // at about (-0.125, 0.217).
    const glm::dvec3 height(-0.25 * std::sin(glm::radians(30.0)), 0.25 * std::cos(glm::radians(30.0)), 0.0);
    EXPECT_TRUE(near(c.peak({0.0, 0.0, 0.0}, ImVec2(8.0f, 0.0f)), {255, 0, 0})) << "the move handle";
    EXPECT_TRUE(near(c.peak(width, ImVec2(6.0f, 0.0f)), {0, 255, 0})) << "the width handle's right side";
    EXPECT_TRUE(near(c.peak(height, ImVec2(6.0f, 0.0f)), {0, 0, 255})) << "the height handle's right side";
    EXPECT_TRUE(near(c.at(width), black)) << "a hollow square";
}

TEST(NodeOverlayGlTest, TheSelectedGroupIn3dShowsItsGizmoOfEachKind) {
    struct Row {
        std::string name;
        GizmoType3d type;
        ImVec2 probe;
        Rgb expected;
    };
    // Probe offsets are in pixels from the selected group, and screen y grows downwards: 40 to the
    // right lies on the x arrow, while -57 and -30 lie above the centre.
    const std::vector<Row> rows = {
        {"group-3d-translation", GizmoType3d::translation, {40.0f, 0.0f}, xAxis},
        {"group-3d-rotation", GizmoType3d::rotation, {0.0f, -57.0f}, handleWhite},
        {"group-3d-scaling", GizmoType3d::scaling, {0.0f, -30.0f}, yAxis},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new capture for each row, so that no gizmo state carries over from the row before.
        OverlayCapture<GroupNodeOverlay> c(threeGroups(true));
        c.h().selection.selectNode(c.h().nodeAt(2).id());
        c.h().sceneState.gizmoType(row.type);
        c.capture(row.name);
        EXPECT_TRUE(near(c.at({0.0, 0.5, 0.0}, row.probe), row.expected));
        // The other groups' spheres, 0.1 across (about 7 pixels), faint and without a gizmo.
        EXPECT_TRUE(near(c.at({-0.5, -0.5, 0.0}, ImVec2(30.0f, 0.0f)), black));
    }
}

TEST(NodeOverlayGlTest, LightsShowTheirExtentInTheirColour) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(true);
    asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 8.0);
    auto& scene = asset.effect().sceneGraph();
    auto& directional = scene.add<emberlume::DirectionalLightSource>(id_t());
    directional.position() = Property(0.0, glm::dvec3(-2.0, 1.0, 0.0));
    auto& point = scene.add<emberlume::PointLightSource>(id_t());
    point.position() = Property(0.0, glm::dvec3(1.5, 1.0, 0.0));
    // The x scale sets the range of the point light: with its centre at y 1.0, the top of the
    // sphere is looked for at 1.75.
    point.scale() = Property(0.0, glm::dvec3(0.75, 1.0, 1.0));
    auto& spot = scene.add<emberlume::SpotLightSource>(id_t());
    spot.position() = Property(0.0, glm::dvec3(0.0, -2.0, 0.0));
    spot.scale() = Property(0.0, glm::dvec3(1.5, 1.0, 1.0));
    spot.spotAngle() = emberlume::AnimatedProperty<double>(0.0, 60.0);
    OverlayCapture<LightSourceOverlay> c(asset);
    // Index 1 is the point light, the second one added. The other two stay unselected and are
    // drawn faint, so their checks use a low limit on red instead of a full colour.
    c.h().selection.selectNode(c.h().nodeAt(1).id());
    c.h().sceneState.gizmoType(GizmoType3d::scaling);
    c.capture("lights-3d");
    EXPECT_TRUE(near(c.at({1.5, 1.0, 0.0}), magenta)) << "the selected point light's marker";
    // One pixel down from the computed top, towards the centre, so that the probe falls on the
    // line and not on its outer edge.
    EXPECT_TRUE(near(c.at({1.5, 1.75, 0.0}, ImVec2(0.0f, 1.0f)), magenta)) << "its range, 0.75 above it";
    EXPECT_TRUE(near(c.at({1.5, 1.0, 0.0}, ImVec2(30.0f, 0.0f)), xAxis)) << "its scaling gizmo, x only";
    // This can't ask for black, because the light's own ring passes here. It just rules out the
    // colour of a y grip.
    EXPECT_FALSE(near(c.at({1.5, 1.0, 0.0}, ImVec2(0.0f, -20.0f)), yAxis)) << "no y grip (the sphere's side ring is there)";
    // The light is at y 1 and its line ends at y 2, so the probe at 1.5 must hit it and the one at
    // 2.5 must miss.
    const Rgb faint = c.at({-2.0, 1.5, 0.0});
    EXPECT_GT(faint.r, 30) << "the directional light's line, faint, half a unit up";
    EXPECT_LT(faint.r, 128);
    EXPECT_TRUE(near(c.at({-2.0, 2.5, 0.0}), black)) << "and no longer than one unit";
    // The spot light is at y -2 and 1.5 long, which puts the far end of the cone at y -0.5. The
    // probe is one pixel inside it.
    EXPECT_GT(c.at({0.0, -0.5, 0.0}, ImVec2(0.0f, 1.0f)).r, 30) << "the spot light's cone, 1.5 long";
}

}
}
