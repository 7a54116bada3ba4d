/*
 * Renders the scene overlays with OpenGL and compares single pixels of the finished frame with
 * expected colours. A test builds an asset, opens it in an OverlayScreenshot, sets the selection
 * and gizmo type, and then calls frame(), because the pixels show the state at the time of that
 * frame. World points are turned into pixels by shot.screen(). Selected objects appear in full
 * colour and are compared with a tolerance; unselected ones are faint, so there only the tint or
 * the brightness is tested.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/editor/ui/scene/OverlayScreenshot.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/ui/scene/ForceFieldOverlay.h"
#include "editor/ui/scene/MotionPathDrawOverlay.h"
#include "editor/ui/scene/MotionPathOverlay.h"
#include "editor/ui/scene/ParticleEmitterOverlay.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/ParticleType.h"
#include "tests/editor/ui/scene/OverlayTestSupport.h"

namespace lumeditor::ui {
namespace {

using Pixel = lumeditor::test::Rgba;
using test::curveThrough;

// The pixel in a small square around the point that is closest to the colour: thin lines are
// smoothed over neighbouring pixels.
Pixel closestAround(const test::OverlayScreenshot& shot, ImVec2 at, Pixel color, int reach = 2) {
    Pixel best{};
    // Larger than the greatest possible distance, 3 * 255 = 765, so the first pixel always
    // replaces the empty start value.
    int bestDistance = 1 << 30;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            Pixel p = shot.pixel(ImVec2(at.x + static_cast<float>(dx), at.y + static_cast<float>(dy)));
            int distance = 0;
            // Only red, green and blue count; alpha is left out here as in expectColor().
            for (int c = 0; c < 3; ++c) {
                distance += std::abs(static_cast<int>(p[c]) - static_cast<int>(color[c]));
            }
            if (distance < bestDistance) {
                bestDistance = distance;
                best = p;
            }
        }
    }
    return best;
}

void expectColor(Pixel actual, Pixel expected, int tolerance) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
    }
}

constexpr Pixel white{255, 255, 255, 255};

TEST(MotionPathDrawOverlayGlTest, TheStrokeShowsItsPointsAndLinesAndTheHintTopLeft) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(false);
    auto& type = asset.effect().particleTypes().add();
    const std::vector<glm::dvec3> values = {glm::dvec3(-0.4, -0.2, 0.0), glm::dvec3(0.0, 0.3, 0.0),
                                            glm::dvec3(0.4, -0.1, 0.0)};
    type.motionPath().keyframes(curveThrough(values));
    test::OverlayScreenshot shot(asset);
    auto& drawing = *shot.window.overlay<MotionPathDrawOverlay>();
    drawing.enable(true);
    // The path is taken from the screenshot's own project, not from the local asset, together with
    // the id of the particle type it belongs to.
    drawing.reset(property::EffectObjectId(type.id(), property::EffectObjectType::particleType),
                  shot.project.effectAsset().effect().particleTypes().at(type.id()).motionPath());
    shot.frame();
    shot.save("motion-path-drawing-2d");

    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        ImVec2 s = shot.screen(values[i]);
        // The circle of radius 8 around every point, left of it where no line runs.
        expectColor(closestAround(shot, ImVec2(s.x - MotionPathDrawOverlay::motionPathPointRadius, s.y), white), white,
                    40);
    }
    // The middle of the first line is at (-0.2, 0.05), away from the circles around the points, so
    // a match there can only come from the line.
    ImVec2 a = shot.screen(values[0]);
    ImVec2 b = shot.screen(values[1]);
    expectColor(closestAround(shot, ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), white), white, 40);
    // Halfway between the first and the last point nothing is drawn.
    ImVec2 c = shot.screen(values[2]);
    Pixel empty = shot.pixel(ImVec2((a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f + 20.0f));
    // White would add up to 765. The limit of 600 leaves room for whatever the scene shows behind
    // the overlay as long as it stays darker than a line.
    EXPECT_LT(empty[0] + empty[1] + empty[2], 3 * 200);
    // The hint's box is opaque in the window's background colour, left of its text.
    ImVec2 corner = shot.window.imagePanel().imagePosition();
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Three quarters of one item spacing in from the image's left edge and half a line of text
    // below the hint's top: inside the box but before its first letter.
    Pixel box = shot.pixel(ImVec2(corner.x + 0.75f * spacing, corner.y + spacing + 0.5f * ImGui::GetTextLineHeight()));
    // ImGui keeps colours as 0 to 1 and the cast cuts off the fraction, so the expected bytes can
    // be slightly low; the tolerance of 3 covers that.
    expectColor(box, Pixel{static_cast<std::uint8_t>(background.x * 255.0f), static_cast<std::uint8_t>(background.y * 255.0f),
                           static_cast<std::uint8_t>(background.z * 255.0f), 255},
                3);
}

constexpr Pixel orange{255, 140, 25, 255};
constexpr Pixel red{255, 25, 25, 255};

// A curve with a single keyframe at 0 has this value at every time, so the tests do not depend on
// the time at which the frame is drawn.
emberlume::Curve<glm::dvec3> constantAt(const glm::dvec3& value) {
    emberlume::Curve<glm::dvec3> curve;
    curve.addPoint(0.0, value);
    return curve;
}

emberlume::EffectAsset emptyAsset(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    if (is3d) {
        // The camera stands at z = 2, looking towards the origin. Objects at z = -1 are 3 units
        // away, and anything with a z above 2 is behind it.
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 2.0);
    }
    return asset;
}

// In perspective this is not the image of the middle in the world, but it still lies on the drawn
// line, because a straight line stays straight on screen while both ends are in front of the
// camera.
ImVec2 midpoint(ImVec2 a, ImVec2 b) { return ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); }

TEST(ColliderOverlayGlTest, LineAndPlaneCollidersIn2dAndThePlaneSquareIn3d) {
    {
        emberlume::EffectAsset asset = emptyAsset(false);
        auto& line = asset.effect().sceneGraph().add<emberlume::LineCollider>(emberlume::id_t());
        line.points() = {glm::dvec3(-0.5, 0.3, 0.0), glm::dvec3(0.0, 0.5, 0.0), glm::dvec3(0.4, 0.2, 0.0)};
        auto& plane = asset.effect().sceneGraph().add<emberlume::PlaneCollider>(emberlume::id_t());
        plane.position().keyframes(constantAt(glm::dvec3(0.0, -0.4, 0.0)));
        test::OverlayScreenshot shot(asset);
        // Selecting the line leaves the plane unselected, so one frame shows both a full and a
        // faint collider.
        shot.selection.selectNode(line.id());
        shot.frame();
        shot.save("collider-2d");
        // The selected line in full colour between its vertices.
        expectColor(closestAround(shot, midpoint(shot.screen(line.points()[0]), shot.screen(line.points()[1])), orange),
                    orange, 40);
        // The plane, not selected, a faint segment of unit length with a disc at each end.
        ImVec2 end = shot.screen(glm::dvec3(0.5, -0.4, 0.0));
        Pixel faint = closestAround(shot, end, orange, 1);
        // A faint line is mixed with what lies behind it, so its exact colour is not known. On
        // grey, red and blue would be about equal; an excess of 40 in red shows the orange tint.
        EXPECT_GT(faint[0], faint[2] + 40);
    }
    {
        emberlume::EffectAsset asset = emptyAsset(true);
        auto& plane = asset.effect().sceneGraph().add<emberlume::PlaneCollider>(emberlume::id_t());
        plane.rotation().keyframes(constantAt(glm::dvec3(0.0, 0.0, 90.0)));
        plane.position().keyframes(constantAt(glm::dvec3(0.0, 0.0, -1.0)));
        auto& line = asset.effect().sceneGraph().add<emberlume::LineCollider>(emberlume::id_t());
        // This line is 2 units from the camera, the plane 3. Its middle therefore appears at 0.5 /
        // 2 = 0.25 below the centre of view and the square's lower edge at 0.5 / 3 = 0.17, so the
        // pixel tested below is clear of the square's orange.
        line.points() = {glm::dvec3(-0.5, -0.5, 0.0), glm::dvec3(0.5, -0.5, 0.0)};
        test::OverlayScreenshot shot(asset);
        shot.selection.selectNode(plane.id());
        shot.sceneState.gizmoType(GizmoType3d::rotation);
        shot.frame();
        shot.save("collider-3d");
        // Turned to face the camera, the square's top edge runs from (-0.5, 0.5) to (0.5, 0.5).
        glm::dmat4 turn = emberlume::Transform(glm::dvec3(0.0, 0.0, -1.0), glm::dvec3(0.0, 0.0, 90.0), glm::dvec3(1.0)).matrix();
        // The square lies in its node's xz plane. The turn brings its edge at local z = -0.5 up to
        // y = 0.5, in the plane at world z = -1.
        glm::dvec3 a(turn * glm::dvec4(-0.5, 0.0, -0.5, 1.0));
        glm::dvec3 b(turn * glm::dvec4(0.5, 0.0, -0.5, 1.0));
        expectColor(closestAround(shot, midpoint(shot.screen(a), shot.screen(b)), orange), orange, 40);
        // Line colliders are not shown in 3D.
        Pixel none = shot.pixel(midpoint(shot.screen(line.points()[0]), shot.screen(line.points()[1])));
        // Full orange has red and blue 230 apart, so a difference below 20 means that no such line
        // was drawn.
        EXPECT_LT(std::abs(static_cast<int>(none[0]) - static_cast<int>(none[2])), 20);
    }
}

TEST(ForceFieldOverlayGlTest, AreasArrowsAndTheGridOfTheSelectedField) {
    {
        emberlume::EffectAsset asset = emptyAsset(false);
        auto& attraction = asset.effect().sceneGraph().add<emberlume::AttractionField>(emberlume::id_t());
        attraction.position().keyframes(constantAt(glm::dvec3(-0.4, 0.3, 0.0)));
        attraction.scale().keyframes(constantAt(glm::dvec3(0.4)));
        auto& acceleration = asset.effect().sceneGraph().add<emberlume::AccelerationField>(emberlume::id_t());
        acceleration.position().keyframes(constantAt(glm::dvec3(0.3, -0.3, 0.0)));
        acceleration.scale().keyframes(constantAt(glm::dvec3(0.4)));
        acceleration.accelerationGrid(4, 4, 1);
        test::OverlayScreenshot shot(asset);
        shot.selection.selectNode(acceleration.id());
        shot.frame();
        shot.save("force-field-2d");
        // The arrow of strength 1 (length 0.347) points up from the selected field's centre.
        double length = ForceFieldOverlay::strengthToDistance(acceleration.strength().keyframes().at(0.0));
        // Half of the arrow's length, about 0.17 above the centre, is on the shaft and clear of
        // both the field's centre and the arrow's head.
        ImVec2 shaft = shot.screen(glm::dvec3(0.3, -0.3 + 0.5 * length, 0.0));
        expectColor(closestAround(shot, shaft, red), red, 40);
        // Its box's right side.
        expectColor(closestAround(shot, shot.screen(glm::dvec3(0.5, -0.2, 0.0)), red), red, 40);
        // The attraction field, not selected: a faint circle of radius 0.2.
        Pixel faint = closestAround(shot, shot.screen(glm::dvec3(-0.2, 0.3, 0.0)), red, 2);
        // Full red has red and green 230 apart; the faint circle keeps part of that difference,
        // while a grey background has none.
        EXPECT_GT(faint[0], faint[1] + 30);
    }
    {
        emberlume::EffectAsset asset = emptyAsset(true);
        auto& acceleration = asset.effect().sceneGraph().add<emberlume::AccelerationField>(emberlume::id_t());
        acceleration.position().keyframes(constantAt(glm::dvec3(0.0, 0.0, -1.0)));
        acceleration.scale().keyframes(constantAt(glm::dvec3(1.0, 1.0, 1.0)));
        // Two cells along y put a grid line at y = 0, the middle of the front face, which lies at
        // z = -1 + 0.5 = -0.5.
        acceleration.accelerationGrid(2, 2, 2);
        test::OverlayScreenshot shot(asset);
        shot.selection.selectNode(acceleration.id());
        shot.sceneState.gizmoType(GizmoType3d::rotation);
        shot.frame();
        shot.save("force-field-3d");
        // The box's front bottom edge, and the grid line through the middle of its front face.
        expectColor(closestAround(shot, shot.screen(glm::dvec3(0.25, -0.5, -0.5)), red), red, 40);
        // A reach of 1 keeps the search to the nine pixels around the line, so that a neighbouring
        // line is not taken for it.
        Pixel grid = closestAround(shot, shot.screen(glm::dvec3(-0.25, 0.0, -0.5)), red, 1);
        EXPECT_GT(grid[0], grid[1] + 30);
    }
}

TEST(ForceFieldOverlayGlTest, AnArrowHeadBehindTheCameraIsNotDrawnMirrored) {
    emberlume::EffectAsset asset = emptyAsset(true);
    auto& acceleration = asset.effect().sceneGraph().add<emberlume::AccelerationField>(emberlume::id_t());
    // The field stands off the centre on purpose: behind the camera the perspective division flips
    // the sign of x and y, so the false image of the head would fall on the left, away from the
    // real shaft on the right.
    acceleration.position().keyframes(constantAt(glm::dvec3(0.2, 0.0, 1.5)));
    acceleration.infinite(true);
    // Turned towards +z, past the camera at z = 2: the head lies behind it.
    acceleration.accelerationDirection().keyframes(constantAt(glm::dvec3(0.0, 0.0, 90.0)));
    emberlume::Curve<double> strong;
    strong.addPoint(0.0, 100.0);
    acceleration.strength().keyframes(strong);
    test::OverlayScreenshot shot(asset);
    shot.frame();
    shot.save("force-field-3d-arrow-behind");
    double length = ForceFieldOverlay::strengthToDistance(100.0);
    glm::dvec3 head(0.2, 0.0, 1.5 + length);
    // Guards the premise of the test: with an arrow of length ln(101) / 2 = 2.31 the head is at z
    // = 3.81, past the camera at 2. If it were in front, the check below would say nothing about
    // mirroring.
    ASSERT_LT(shot.domain().worldToClip(head).z, 0.0);
    ImVec2 mirrored = shot.screen(head);
    Pixel there = closestAround(shot, mirrored, red, 3);
    // The pixel closest to red within a reach of 3 is tested, so if it has no tint, none of the 49
    // pixels has more of it. The limit is as low as 10 because the field is not selected and would
    // be drawn faint.
    EXPECT_LT(std::abs(static_cast<int>(there[0]) - static_cast<int>(there[1])), 10);
}

TEST(ParticleEmitterOverlayGlTest, ShapesAndPathPointsIn2dAnd3d) {
    using Shape = emberlume::ParticleEmitter::Shape;
    {
        emberlume::EffectAsset asset = emptyAsset(false);
        auto& rectangle = asset.effect().sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t());
        rectangle.shape(Shape::rectangle);
        rectangle.position().keyframes(constantAt(glm::dvec3(-0.4, 0.3, 0.0)));
        rectangle.scale().keyframes(constantAt(glm::dvec3(0.4, 0.2, 1.0)));
        auto& path = asset.effect().sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t());
        path.shape(Shape::path);
        // The emitter's path is replaced by an empty curve first, so that it holds just the two
        // points added here.
        path.path() = emberlume::Curve<glm::dvec3>();
        path.path().addPoint(0.0, glm::dvec3(0.0, -0.4, 0.0));
        path.path().addPoint(1.0, glm::dvec3(0.5, -0.2, 0.0));
        test::OverlayScreenshot shot(asset);
        shot.selection.selectNode(path.id());
        shot.frame();
        shot.save("particle-emitter-2d");
        expectColor(closestAround(shot, midpoint(shot.screen(glm::dvec3(0.0, -0.4, 0.0)),
                                                 shot.screen(glm::dvec3(0.5, -0.2, 0.0))),
                                  white),
                    white, 40);
        // The handle of every path point: a circle of 8 pixels.
        ImVec2 point = shot.screen(glm::dvec3(0.5, -0.2, 0.0));
        // The top of the circle, since y grows downwards on screen. The path leaves this point to
        // the lower left and so does not cross the tested spot.
        expectColor(closestAround(shot, ImVec2(point.x, point.y - ParticleEmitterOverlay::pathPointRadius), white), white,
                    60);
        // The rectangle, not selected, faint: its top side.
        Pixel faint = closestAround(shot, shot.screen(glm::dvec3(-0.4, 0.4, 0.0)), white, 1);
        // White has no tint to look for, so the brightness of one channel is compared. The top
        // side is at 0.3 + 0.2 / 2 = 0.4.
        EXPECT_GT(faint[0], 110);
    }
    {
        emberlume::EffectAsset asset = emptyAsset(true);
        auto& cuboid = asset.effect().sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t());
        cuboid.shape(Shape::cuboid);
        cuboid.position().keyframes(constantAt(glm::dvec3(0.0, 0.0, -1.0)));
        test::OverlayScreenshot shot(asset);
        shot.selection.selectNode(cuboid.id());
        shot.sceneState.gizmoType(GizmoType3d::rotation);
        shot.frame();
        shot.save("particle-emitter-3d");
        // The cuboid keeps its own scale here, and the point is on the upper edge of a front face
        // for a size of 1 around z = -1.
        expectColor(closestAround(shot, shot.screen(glm::dvec3(-0.25, 0.5, -0.5)), white), white, 40);
    }
}

TEST(MotionPathOverlayGlTest, ThePathIn2dAndItsKeyframesIn3dButNotBehindTheCamera) {
    {
        emberlume::EffectAsset asset = emptyAsset(false);
        auto& type = asset.effect().particleTypes().add();
        type.motionPath().keyframes(curveThrough({glm::dvec3(-0.4, -0.2, 0.0), glm::dvec3(0.0, 0.3, 0.0),
                                                  glm::dvec3(0.4, -0.1, 0.0)}));
        test::OverlayScreenshot shot(asset);
        shot.selection.selectParticleType(type.id());
        // A motion path belongs to a particle type and not to a node, so the type and its position
        // property are selected instead.
        shot.selection.selectProperty(property::EffectPropertyId::particlePosition);
        shot.frame();
        shot.frame();
        shot.save("motion-path-2d");
        ImVec2 a = shot.screen(glm::dvec3(-0.4, -0.2, 0.0));
        ImVec2 b = shot.screen(glm::dvec3(0.0, 0.3, 0.0));
        expectColor(closestAround(shot, midpoint(a, b), white), white, 40);
    }
    {
        emberlume::EffectAsset asset = emptyAsset(true);
        auto& type = asset.effect().particleTypes().add();
        const glm::dvec3 front(0.3, 0.2, 0.0);
        // One unit behind the camera at z = 2. Dividing by this negative depth turns (0.3, 0.2)
        // into (-0.3, -0.2), so an unclipped point would show at the lower left, opposite to the
        // front keyframe at the upper right.
        const glm::dvec3 behind(0.3, 0.2, 3.0);
        type.motionPath().keyframes(curveThrough({front, behind}));
        test::OverlayScreenshot shot(asset);
        shot.selection.selectParticleType(type.id());
        shot.selection.selectProperty(property::EffectPropertyId::particlePosition);
        shot.sceneState.gizmoType(GizmoType3d::rotation);
        shot.frame();
        shot.frame();
        shot.save("motion-path-3d");
        ImVec2 s = shot.screen(front);
        // The left rim of the keyframe's circle. The path towards the other keyframe comes closer
        // to the camera and so runs off to the upper right, away from this pixel.
        expectColor(closestAround(shot, ImVec2(s.x - MotionPathOverlay::pathPointRadius, s.y), white), white, 60);
        // Unclipped, the keyframe behind the camera would show mirrored here.
        ImVec2 mirrored = shot.screen(behind);
        Pixel none = shot.pixel(ImVec2(mirrored.x - MotionPathOverlay::pathPointRadius, mirrored.y));
        // The tested pixel is where the rim of the false circle would be. White adds up to 765, so
        // a sum below 360 rules out a full white rim there.
        EXPECT_LT(none[0] + none[1] + none[2], 3 * 120);
    }
}

}
}
