/*
 * Tests how DrawDomain maps between world coordinates and pixels of the image frame. The first
 * test checks the forward mapping against known pixels, the second goes to the screen and back
 * through a real camera, and the third compares the mapping with rotation against the plain one.
 * No draw list is passed, since these mappings draw nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/rendering/Camera.h"
#include "editor/ui/scene/DrawDomain.h"

namespace lumeditor::ui {
namespace {

TEST(DrawDomainTest, WorldPointsLandOnTheFrameAsTheCameraMapsThem) {
    struct Row {
        std::string name;
        glm::dvec3 world;
        ImVec2 screen;
    };
    const std::vector<Row> rows = {
        {"origin in the middle", {0.0, 0.0, 0.0}, {200.0f, 100.0f}},
        {"upper right corner", {1.0, 1.0, 0.0}, {300.0f, 50.0f}},
        {"lower left corner", {-1.0, -1.0, 0.0}, {100.0f, 150.0f}},
    };
    // With identity matrices a world point is already in the range -1 to 1. The point (1, 1) lands
    // at x = 100 + 200 = 300 and y = 50, because screen y grows downwards.
    DrawDomain domain(nullptr, ImVec2(100.0f, 50.0f), ImVec2(200.0f, 100.0f), glm::dmat4(1.0), glm::dmat4(1.0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImVec2 screen = domain.worldToScreen(row.world);
        EXPECT_FLOAT_EQ(screen.x, row.screen.x);
        EXPECT_FLOAT_EQ(screen.y, row.screen.y);
    }
}

TEST(DrawDomainTest, ScreenToWorldAtThePointsDepthGivesThePointBack) {
    struct Row {
        std::string name;
        bool is3d;
        glm::dvec3 world;
    };
    const std::vector<Row> rows = {
        {"3D in front of the camera", true, {0.3, -0.2, -1.5}},
        {"3D far away and aside", true, {4.0, 2.0, -20.0}},
        {"2D on the effect plane", false, {0.5, 0.25, 0.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::CameraSettings settings;
        settings.position = glm::dvec3(0.1, 0.2, 1.0);
        settings.yaw = 10.0;
        settings.pitch = -5.0;
        rendering::Camera camera(settings, 1.0, row.is3d);
        DrawDomain domain(nullptr, ImVec2(10.0f, 20.0f), ImVec2(400.0f, 400.0f), camera.viewMatrix(),
                          camera.projectionMatrix());
        glm::dvec4 clip = domain.worldToClip(row.world);
        // Dividing by w gives a depth from -1 to 1, which is moved to the 0 to 1 range that
        // screenToWorld() takes.
        double depth = clip.z / clip.w * 0.5 + 0.5;
        glm::dvec3 back = domain.screenToWorld(domain.worldToScreen(row.world), depth);
        // The screen point is single precision: a pixel's rounding spread over the distance.
        double tolerance = 1e-3 * (1.0 + glm::length(row.world - settings.position));
        EXPECT_NEAR(back.x, row.world.x, tolerance);
        EXPECT_NEAR(back.y, row.world.y, tolerance);
        // Depth gets ten times the tolerance of x and y. For the far point, about 21.4 from the
        // camera, that is 0.22 against 0.022.
        EXPECT_NEAR(back.z, row.world.z, tolerance * 10.0);
    }
}

TEST(DrawDomainTest, TheRotatingMappingTurnsAboutThePivotBeforeMoving) {
    struct Row {
        std::string name;
        glm::dvec3 point;
        glm::dvec3 offset;
        glm::dvec3 pivot;
        glm::dvec3 rotation;
        glm::dvec3 expected;
    };
    // In the last row the point lies at (0.5, -0.5) from the pivot. Half a turn makes that (-0.5,
    // 0.5), and adding the pivot (0, 0.5) back gives (-0.5, 1.0).
    const std::vector<Row> rows = {
        {"quarter turn in the drawing plane", {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {90, 0, 0}, {0, 1, 0}},
        {"the pivot itself stays", {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {90, 0, 0}, {1, 0, 0}},
        {"turned, then moved", {1, 0, 0}, {0.5, 0.25, 0}, {0, 0, 0}, {90, 0, 0}, {0.5, 1.25, 0}},
        {"about a pivot aside", {0.5, 0, 0}, {0, 0, 0}, {0, 0.5, 0}, {180, 0, 0}, {-0.5, 1.0, 0}},
    };
    DrawDomain domain(nullptr, ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0), glm::dmat4(1.0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImVec2 turned = domain.worldToScreen(row.point, row.offset, row.pivot, row.rotation);
        ImVec2 expected = domain.worldToScreen(row.expected);
        // One world unit is 100 pixels in this frame, so the tolerance of 0.001 pixels is 0.00001
        // units.
        EXPECT_NEAR(turned.x, expected.x, 1e-3);
        EXPECT_NEAR(turned.y, expected.y, 1e-3);
    }
}

}
}
