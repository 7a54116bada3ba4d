/*
 * Checks what LightSourceOverlay draws for directional, point and spot lights and which gizmo
 * drags change them. oneLight builds an asset with a single light and a far, narrow camera, so
 * that one factor turns pixel distances back into world units. The tests set up selection and
 * gizmo type through the harness, run a frame, and then read the points drawn in one of the
 * overlay's colours, the raw vertices of the window, or the asset's JSON before and after a drag.
 * The drag test moves the camera close again before it builds its harness.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/ui/scene/LightSourceOverlay.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "tests/editor/ui/scene/NodeOverlayFixture.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using emberlume::LightSourceType;
using LightHarness = test::OverlayHarness<LightSourceOverlay>;
using Property = emberlume::AnimatedProperty<glm::dvec3>;

// Adds the light at the top level. The spot case leaves the switch to reach the return after it,
// so every path returns a node. Returning the base class lets oneLight set the scale without
// knowing the kind.
emberlume::LightSource& addLight(emberlume::SceneGraph& scene, LightSourceType kind) {
    switch (kind) {
    case LightSourceType::directional:
        return scene.add<emberlume::DirectionalLightSource>(id_t());
    case LightSourceType::point:
        return scene.add<emberlume::PointLightSource>(id_t());
    case LightSourceType::spot:
        break;
    }
    return scene.add<emberlume::SpotLightSource>(id_t());
}

// One light at the origin seen from far away through a narrow lens, so that sizes on screen
// are nearly proportional to sizes in the world (about 46 pixels a unit; the parts of a
// shape 3 units nearer the camera show up to 3 % larger).
emberlume::EffectAsset oneLight(LightSourceType kind, double scaleX, bool is3d = true) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    // Something 3 units nearer the camera is enlarged by 95 / 92, about 1.033.
    asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 95.0);
    asset.cameraSettings().fieldOfView = 5.0;
    emberlume::LightSource& light = addLight(asset.effect().sceneGraph(), kind);
    light.scale() = Property(0.0, glm::dvec3(scaleX, 1.0, 1.0));
    // The cast gives null for the other kinds, which are left as they are. At 90 degrees each side
    // of the cone opens by 45, so its radius equals its length: a length of 3 gives 3 * tan 45 = 3
    // to either side.
    if (auto* spot = dynamic_cast<emberlume::SpotLightSource*>(&light)) {
        spot->spotAngle() = emberlume::AnimatedProperty<double>(0.0, 90.0);
    }
    return asset;
}

struct Extent {
    double left = 0.0, right = 0.0, down = 0.0, up = 0.0;
};

// How far the points reach from the centre, in world units of the frame's scale.
Extent extentOf(const std::vector<ImVec2>& points, ImVec2 centre, double pixelsPerUnit) {
    // A point on the opposite side gives a negative distance, which max discards, so no field
    // drops below 0, and an empty list leaves all four at 0. Down is p.y - centre.y because screen
    // y grows downwards. At 46 pixels a unit, a point 92 pixels right of the centre and 46 above
    // it gives right 2 and up 1.
    Extent e;
    for (ImVec2 p : points) {
        e.left = std::max(e.left, (centre.x - p.x) / pixelsPerUnit);
        e.right = std::max(e.right, (p.x - centre.x) / pixelsPerUnit);
        e.down = std::max(e.down, (p.y - centre.y) / pixelsPerUnit);
        e.up = std::max(e.up, (centre.y - p.y) / pixelsPerUnit);
    }
    return e;
}

TEST(LightSourceOverlayTest, EachKindShowsItsExtent) {
    struct Row {
        std::string name;
        LightSourceType kind;
        double scaleX;
        // In the order left, right, down, up.
        Extent expected;
    };
    const std::vector<Row> rows = {
        {"point light of range 2: a sphere of radius 2", LightSourceType::point, 2.0, {2.0, 2.0, 2.0, 2.0}},
        {"spot light 3 long, 90 degrees: a cone 3 long and 3 wide", LightSourceType::spot, 3.0, {3.0, 3.0, 0.0, 3.0}},
        {"directional light of scale 5: one unit up", LightSourceType::directional, 5.0, {0.0, 0.0, 0.0, 1.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LightHarness h(oneLight(row.kind, row.scaleX));
        h.selection.selectNode(h.nodeAt(0).id());
        h.driver.frame();
        const ImVec2 centre = h.screen(glm::dvec3(0.0));
        // Measured from the projection of a unit along x, so the test does not rely on 46 pixels
        // being exact.
        const double pixelsPerUnit = h.screen(glm::dvec3(1.0, 0.0, 0.0)).x - centre.x;
        // Beyond the position marker of 8 pixels (and the gizmo, drawn in its own colours).
        const double marker = LightSourceOverlay::positionMarkerSize / pixelsPerUnit + 0.02;
        Extent e = extentOf(h.drawnIn(LightSourceOverlay::selectedColor), centre, pixelsPerUnit);
        // Leaves room for perspective: the part of the cone's rim nearest the camera shows at 3 *
        // 95 / 92 = 3.10 instead of 3.
        const double tolerance = 0.15;
        EXPECT_NEAR(e.left, std::max(row.expected.left, marker), tolerance);
        EXPECT_NEAR(e.right, std::max(row.expected.right, marker), tolerance);
        EXPECT_NEAR(e.down, std::max(row.expected.down, marker), tolerance);
        EXPECT_NEAR(e.up, std::max(row.expected.up, marker), tolerance);
    }
}

TEST(LightSourceOverlayTest, OnlyTheSelectedLightIsDrawnWhileDisabledAndNoneIn2d) {
    struct Row {
        std::string name;
        bool is3d;
        bool enabled;
        bool selected;
        bool bright;
        bool faint;
    };
    const std::vector<Row> rows = {
        {"3D, enabled, not selected", true, true, false, false, true},
        {"3D, enabled, selected: bright at its base pose, faint at its current one", true, true, true, true, true},
        {"3D, disabled, not selected", true, false, false, false, false},
        {"3D, disabled, selected", true, false, true, true, true},
        {"2D, selected", false, true, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LightHarness h(oneLight(LightSourceType::point, 1.0, row.is3d));
        h.overlay.enable(row.enabled);
        if (row.selected) {
            h.selection.selectNode(h.nodeAt(0).id());
        }
        h.driver.frame();
        EXPECT_EQ(!h.drawnIn(LightSourceOverlay::selectedColor).empty(), row.bright);
        EXPECT_EQ(!h.drawnIn(LightSourceOverlay::unselectedColor).empty(), row.faint);
        if (!row.is3d) {
            ImGuiWindow* window = ImGui::FindWindowByName("widget");
            ASSERT_NE(window, nullptr);
            // A plain filled rectangle takes four vertices. The two colour checks above would miss
            // a gizmo, which is drawn in its own colours, so the whole window is counted.
            EXPECT_EQ(window->DrawList->VtxBuffer.Size, 4) << "the window's background alone: no light, no gizmo";
        }
    }
}

TEST(LightSourceOverlayTest, TheGizmoFollowsTheKindOfLightAndScalesOnlyTheRange) {
    struct Row {
        std::string name;
        GizmoType3d type;
        LightSourceType kind;
        ImVec2 grip;
        ImVec2 move;
        // Expected of both the events and the stored asset.
        bool edited;
    };
    // Pixel offsets from the light's centre to the grips; up is negative because screen y grows
    // downwards. The ring drag of (-48, -48) goes from (48, 0) over (24, -24) to (0, -48), a
    // quarter turn.
    const ImVec2 right(30.0f, 0.0f);
    const ImVec2 up(0.0f, -27.0f);
    const ImVec2 ring(48.0f, 0.0f);
    const std::vector<Row> rows = {
        {"move a directional light", GizmoType3d::translation, LightSourceType::directional, right, {30, 0}, true},
        {"move a point light", GizmoType3d::translation, LightSourceType::point, right, {30, 0}, true},
        {"move a spot light", GizmoType3d::translation, LightSourceType::spot, right, {30, 0}, true},
        {"turn a directional light", GizmoType3d::rotation, LightSourceType::directional, ring, {-48, -48}, true},
        {"turn a spot light", GizmoType3d::rotation, LightSourceType::spot, ring, {-48, -48}, true},
        {"a point light has no direction", GizmoType3d::rotation, LightSourceType::point, ring, {-48, -48}, false},
        {"a directional light has no range", GizmoType3d::scaling, LightSourceType::directional, right, {30, 0},
         false},
        {"scale a point light's range", GizmoType3d::scaling, LightSourceType::point, right, {30, 0}, true},
        {"scale a spot light's length", GizmoType3d::scaling, LightSourceType::spot, right, {30, 0}, true},
        {"no y grip on a point light", GizmoType3d::scaling, LightSourceType::point, up, {0, -30}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = oneLight(row.kind, 1.0);
        // Replaces the far, narrow view from oneLight, and has to do so before the harness is
        // built from the asset.
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
        asset.cameraSettings().fieldOfView = 60.0;
        LightHarness h(asset);
        h.selection.selectNode(h.nodeAt(0).id());
        h.sceneState.gizmoType(row.type);
        h.driver.frame();
        // Taken after the first frame, so that a later difference comes from the drag and not from
        // setting up.
        const std::string before = h.json();
        const ImVec2 centre = h.screen(glm::dvec3(0.0));
        const ImVec2 grip(centre.x + row.grip.x, centre.y + row.grip.y);
        h.driver.drag(grip, {ImVec2(grip.x + row.move.x * 0.5f, grip.y + row.move.y * 0.5f),
                             ImVec2(grip.x + row.move.x, grip.y + row.move.y)});
        h.driver.frame();
        // Both must agree: a drag that finds no grip neither sends an event nor changes the JSON.
        EXPECT_EQ(h.eventCount() > 0, row.edited);
        EXPECT_EQ(h.json() != before, row.edited);
        if (row.type == GizmoType3d::scaling && row.edited) {
            const glm::dvec3 scale = h.nodeAt(0).scale().keyframes().points().front().value;
            // The grip is pulled from 30 to 60 pixels, so x has to grow clearly, while y and z
            // must keep their 1; a uniform scale would fail here.
            EXPECT_GT(scale.x, 1.2);
            EXPECT_NEAR(scale.y, 1.0, 1e-6);
            EXPECT_NEAR(scale.z, 1.0, 1e-6);
        }
    }
}

TEST(LightSourceOverlayTest, ALightWithACollapsedAxisIsDrawnWithoutNonFinitePoints) {
    struct Row {
        std::string name;
        LightSourceType kind;
        // One component is 0, which makes the light's matrix singular: it has no inverse, and
        // normalising the collapsed axis would divide 0 by 0.
        glm::dvec3 scale;
    };
    const std::vector<Row> rows = {
        {"spot light of length 0", LightSourceType::spot, {0.0, 1.0, 1.0}},
        {"spot light flat along y", LightSourceType::spot, {1.0, 0.0, 1.0}},
        {"directional light flat along z", LightSourceType::directional, {1.0, 1.0, 0.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = oneLight(row.kind, 1.0);
        auto& light = asset.effect().sceneGraph().atIndex(0);
        light.scale() = Property(0.0, row.scale);
        // Tilts the light, so that the collapsed axis does not simply lie along an axis of the
        // scene.
        light.rotation() = Property(0.0, glm::dvec3(30.0, 20.0, 10.0));
        LightHarness h(asset);
        h.selection.selectNode(h.nodeAt(0).id());
        h.sceneState.gizmoType(GizmoType3d::rotation);
        h.driver.frame();
        ImGuiWindow* window = ImGui::FindWindowByName("widget");
        ASSERT_NE(window, nullptr);
        int nonFinite = 0;
        // Covers the whole window, gizmo included, and counts a vertex once if either coordinate
        // is infinite or NaN.
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            nonFinite += std::isfinite(vertex.pos.x) && std::isfinite(vertex.pos.y) ? 0 : 1;
        }
        EXPECT_EQ(nonFinite, 0);
        // Drawing nothing would also give no bad vertices, so the light has to be visible as well.
        EXPECT_FALSE(h.drawnIn(LightSourceOverlay::selectedColor).empty());
    }
}

}
}
