/*
 * Checks particle trails at three depths: the geometry computed for a bare polyline, the trails a
 * renderer keeps after a refresh, and the pixels it draws. The geometry test calls the static
 * computation on a hand-filled trail and needs no graphics device. The others set the scene's
 * particle type to the trail renderer first, then pass a particle collection through refresh or
 * draw, and read the result from the renderer's trail map or from the frame. Smoothing settings
 * and material code are likewise set before the draw that depends on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/editor/rendering/ParticleRenderScene.h"
#include "editor/rendering/ParticleTrailRenderer.h"
#include "tests/support/CountingGraphicsDevice.h"

using namespace emberlume::test;
using lumeditor::rendering::ParticleTrailRenderer;
using Smoothing = emberlume::ParticleTrailRendererSettings::SmoothingMethod;

namespace {

// The parent key of particles without a parent of their own. The spline rows leave the parent out
// and still find their trail under this key.
constexpr std::uint32_t primary = 0xFFFFFFFFu;

// Compares by absolute distance per component. The checks are non-fatal, so one wrong point
// doesn't hide the ones after it.
void expectNear(const glm::dvec3& actual, const glm::dvec3& expected, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

bool finite(const ParticleTrailRenderer::ParticleTrail& trail) {
    // Generic because the arrays mix three- and four-component vectors; the component count comes
    // from each vector's own length().
    auto all = [](const auto& values) {
        for (const auto& v : values) {
            for (int c = 0; c < v.length(); ++c) {
                if (!std::isfinite(v[c])) {
                    return false;
                }
            }
        }
        return true;
    };
    // The index holds plain doubles, which have no components to walk, so it gets its own loop.
    for (double v : trail.index) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return std::isfinite(trail.length) && all(trail.positions) && all(trail.sizes) && all(trail.colors) &&
           all(trail.velocities) && all(trail.directions) && all(trail.directionsToEdge);
}

}

TEST(ParticleTrailRenderer, GeometryOfHandComputedPolylines) {
    // A component of a unit diagonal. In the left turn the direction changes from (1, 0, 0) to (0,
    // 1, 0); the difference (-1, 1, 0) has length sqrt(2) and normalizes to (-h, h, 0).
    const double h = std::sqrt(0.5);
    struct Row {
        std::string name;
        std::vector<glm::dvec3> positions;
        // Unit vector from each point to the next; the last point repeats the one before it, and a
        // lone point has the zero vector.
        std::vector<glm::dvec3> directions;
        // Unit sideways vectors. Where the direction doesn't change it is the direction turned a
        // quarter left, so +x gives +y; in each row of several points the first point shares the
        // second's vector.
        std::vector<glm::dvec3> edges;
        // Distance from the first point as a fraction of the whole length: steps of 1 and 2 give
        // 0, 1/3 and 1. A single point has length 0 and must still give 0, not a division by zero.
        std::vector<double> index;
        double length;
    };
    const std::vector<Row> rows{
        {"one point", {{1, 2, 3}}, {{0, 0, 0}}, {{0, 0, 0}}, {0.0}, 0.0},
        {"straight along +x",
         {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
         {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
         {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
         {0.0, 1.0 / 3.0, 1.0},
         3.0},
        // Turning left: the sideways vector at the corner is the bend's direction.
        {"a left turn",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
         {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
         {{-h, h, 0}, {-h, h, 0}, {-1, 0, 0}},
         {0.0, 0.5, 1.0},
         2.0},
        // Turning right: the bend points the other way, so it is flipped to keep the side.
        {"a right turn",
         {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}},
         {{1, 0, 0}, {0, -1, 0}, {0, -1, 0}},
         {{h, h, 0}, {h, h, 0}, {1, 0, 0}},
         {0.0, 0.5, 1.0},
         2.0},
        // The distance is held at 1e-6 before dividing, so the direction is 0, not 0 / 0; the
        // step from no direction to +x counts as a bend along +x.
        {"coincident points",
         {{2, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
         {{-1, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
         {0.0, 1e-6 / (1.0 + 1e-6), 1.0},
         1.0 + 1e-6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleTrailRenderer::ParticleTrail trail;
        // Positions are the only input; the computation has to size and fill the other arrays
        // itself.
        trail.positions = row.positions;
        ParticleTrailRenderer::computeGeometry(trail);
        // The tolerance is far below the 1e-6 floor for coincident points, so a length of plain
        // 1.0 in that row would fail.
        EXPECT_NEAR(trail.length, row.length, 1e-12);
        ASSERT_EQ(trail.directions.size(), row.positions.size());
        for (std::size_t j = 0; j < row.positions.size(); ++j) {
            expectNear(trail.directions[j], row.directions[j], "direction " + std::to_string(j));
            expectNear(trail.directionsToEdge[j], row.edges[j], "edge " + std::to_string(j));
            EXPECT_NEAR(trail.index[j], row.index[j], 1e-12) << "index " << j;
        }
    }
}

TEST(ParticleTrailRenderer, GroupsByParentNewestFirstAndDropsEndedTrails) {
    ParticleRenderScene scene(false);
    scene.particleType().renderer(emberlume::ParticleRendererType::trail);
    // The renderer is given the counting device instead of the scene's own, so that the buffers it
    // releases can be counted below.
    CountingGraphicsDevice counting(*scene.gl.device);
    ParticleTrailRenderer renderer(counting, scene.resources);
    // Stored in no particular order; x tells a particle apart.
    const std::vector<TestParticle> all{
        {8, {8, 0, 0}, glm::dvec3(0.1), {}, glm::dvec4(1), primary},
        {21, {21, 0, 0}, glm::dvec3(0.1), {}, glm::dvec4(1), 1},
        {7, {7, 0, 0}, glm::dvec3(0.1), {}, glm::dvec4(1), primary},
        {30, {30, 0, 0}, glm::dvec3(0.1), {}, glm::dvec4(1), 2},
        {9, {9, 0, 0}, glm::dvec3(0.1), {}, glm::dvec4(1), primary},
        {20, {20, 0, 0}, glm::dvec3(0.1), {}, glm::dvec4(1), 1},
    };
    scene.refresh(renderer, particleCollection(all));
    // Held by reference, so the checks after the later refreshes see the renderer's current
    // trails.
    const auto& trails = renderer.trails();
    ASSERT_EQ(trails.size(), 3u);
    struct Row {
        std::uint32_t parent;
        std::vector<double> xs;
    };
    // Within a trail the highest id comes first. Parent 2 has a single particle and still gets a
    // trail of one point, because the collection as a whole holds more than one.
    for (const Row& row : std::vector<Row>{{primary, {9, 8, 7}}, {1, {21, 20}}, {2, {30}}}) {
        SCOPED_TRACE("parent " + std::to_string(row.parent));
        const auto& trail = trails.at(row.parent);
        EXPECT_EQ(trail.count, row.xs.size());
        ASSERT_EQ(trail.positions.size(), row.xs.size());
        for (std::size_t k = 0; k < row.xs.size(); ++k) {
            EXPECT_EQ(trail.positions[k].x, row.xs[k]);
        }
        ASSERT_NE(trail.mesh, nullptr);
        // The mesh counts one element per trail point, with no doubling for the two edges of the
        // band.
        EXPECT_EQ(trail.mesh->geometry().count, row.xs.size());
    }

    // Parent 1's children are gone: its trail and its eight buffers go with them.
    counting.resetCounts();
    // Parents primary and 2 keep all their particles, so the releases counted below can come only
    // from parent 1's trail.
    scene.refresh(renderer, particleCollection({all[0], all[2], all[3], all[4]}));
    EXPECT_EQ(trails.size(), 2u);
    EXPECT_FALSE(trails.contains(1));
    EXPECT_EQ(counting.calls("destroyBuffer"), 8);
    EXPECT_EQ(counting.calls("destroyVertexLayout"), 1);

    // One particle: nothing to draw this frame, but the trails are kept.
    scene.refresh(renderer, particleCollection({all[0]}));
    EXPECT_EQ(trails.size(), 2u);
    for (const auto& [parent, trail] : trails) {
        EXPECT_EQ(trail.count, 0u);
    }
    // Renders without another refresh, so the kept trails with a count of 0 are what gets drawn;
    // they must leave the cleared frame empty.
    scene.clear();
    scene.render(renderer);
    scene.pixels = scene.gl.readTexture(scene.colorTexture, ParticleRenderScene::frameSize,
                                        ParticleRenderScene::frameSize);
    EXPECT_EQ(scene.coveredPixels(), 0u);
    EXPECT_TRUE(renderer.canRender(emberlume::ParticleRendererType::trail));
    EXPECT_FALSE(renderer.canRender(emberlume::ParticleRendererType::sprite));
}

TEST(ParticleTrailRenderer, SplineResampling) {
    struct Row {
        std::string name;
        // Listed oldest first, the reverse of the order in the finished trail.
        std::vector<TestParticle> particles;
        std::uint32_t segments;
        std::uint32_t parent;
        // The sample count equals the segment setting but is at least 1, and a group of one
        // particle ignores the setting.
        std::size_t points;
    };
    const std::vector<Row> rows{
        {"three particles, sixteen samples",
         {{7, {0, 0, 0}}, {8, {1, 0, 0}}, {9, {2, 0, 0}}}, 16, primary, 16},
        {"no segments: one sample", {{7, {0, 0, 0}}, {8, {1, 0, 0}}, {9, {2, 0, 0}}}, 0, primary, 1},
        {"a group of one particle stays one point",
         {{7, {0, 0, 0}, glm::dvec3(1), {}, glm::dvec4(1), 4}, {8, {1, 0, 0}}, {9, {2, 0, 0}}}, 16, 4, 1},
        {"particles on one spot are spread evenly",
         {{7, {0.5, 0.5, 0}}, {8, {0.5, 0.5, 0}}, {9, {0.5, 0.5, 0}}}, 8, primary, 8},
    };
    ParticleRenderScene scene(false);
    scene.particleType().renderer(emberlume::ParticleRendererType::trail);
    scene.particleType().trailRendererSettings().smoothingMethod = Smoothing::spline;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scene.particleType().trailRendererSettings().smoothingSegments = row.segments;
        // A new renderer for each row, so no trail from an earlier row can answer the lookup by
        // parent.
        ParticleTrailRenderer renderer(*scene.gl.device, scene.resources);
        scene.draw(renderer, particleCollection(row.particles), "trail-spline");
        const auto& trail = renderer.trails().at(row.parent);
        ASSERT_EQ(trail.positions.size(), row.points);
        ASSERT_EQ(trail.colors.size(), row.points);
        ASSERT_EQ(trail.life.size(), row.points);
        EXPECT_TRUE(finite(trail));
        // A single sample can't be both the newest and the oldest end, so the end and mirror
        // checks don't apply to it.
        if (row.points == 1) {
            EXPECT_EQ(trail.length, 0.0);
            continue;
        }
        // The newest particle starts the trail, the oldest ends it.
        expectNear(trail.positions.front(), row.particles.back().position, "first point");
        expectNear(trail.positions.back(), row.particles.front().position, "last point");
        for (std::size_t i = 0; i < row.points; ++i) {
            // The samples of evenly spaced points on a line stay on it, mirrored about its middle.
            const glm::dvec3 mirrored = trail.positions[row.points - 1 - i];
            const glm::dvec3 middle = row.particles[1].position;
            // With particles at x = 0, 1 and 2, the first sample at 2 pairs with the last at 0,
            // and their sum is twice the middle, 2 x 1.
            expectNear(trail.positions[i] + mirrored, 2.0 * middle, "mirror of " + std::to_string(i));
            EXPECT_EQ(trail.positions[i].y, row.particles[1].position.y);
            EXPECT_EQ(trail.colors[i], glm::dvec4(1.0));
        }
    }
}

// The two views the ribbons are checked under: flat 2D, and 3D with the bands facing the camera.
struct CameraRow {
    std::string name;
    bool is3d;
    glm::dvec3 camera;
    emberlume::AlignmentMode alignment;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for every test.
const std::vector<CameraRow>& cameraRows() {
    static const std::vector<CameraRow> rows{
        {"2d", false, {0, 0, 1}, emberlume::AlignmentMode::none},
        {"3d facing the camera", true, {0, 0, 3}, emberlume::AlignmentMode::camera},
    };
    return rows;
}

void useTrailRenderer(ParticleRenderScene& scene, const CameraRow& row) {
    scene.particleType().renderer(emberlume::ParticleRendererType::trail);
    scene.particleType().alignmentMode(row.alignment);
}

TEST(ParticleTrailRenderer, RibbonsLandWhereTheCameraSays) {
    for (const CameraRow& row : cameraRows()) {
        SCOPED_TRACE(row.name);
        ParticleRenderScene scene(row.is3d, row.camera);
        useTrailRenderer(scene, row);
        // The trail id of each band in red, so each trail shows that it was drawn with its own.
        scene.materialCode = "out_Color = vec4(float(v_Id) / 255.0, v_Color.g, 0.0, 1.0);";
        ParticleTrailRenderer renderer(*scene.gl.device, scene.resources);
        // The band reaches 0.1 to each side of its centre line. The probes 0.06 away must hit it,
        // while those 0.15 away or 0.2 past the last particle must miss.
        const glm::dvec3 width(0.2);
        const auto particles = particleCollection({
            {1, {-0.6, 0.4, 0}, width, {}, {0, 1, 0, 1}, 10},
            {2, {0.0, 0.4, 0}, width, {}, {0, 1, 0, 1}, 10},
            {3, {0.6, 0.4, 0}, width, {}, {0, 1, 0, 1}, 10},
            {4, {-0.6, -0.4, 0}, width, {}, {0, 0, 0, 1}, 20},
            {5, {0.6, -0.4, 0}, width, {}, {0, 0, 0, 1}, 20},
        });
        scene.draw(renderer, particles, "trails-" + row.name);
        // Red is the trail id, which survives the division by 255 as the same byte; green is the
        // particle colour's green channel.
        const glm::ivec4 first(10, 255, 0, 255);
        const glm::ivec4 second(20, 0, 0, 255);
        const glm::ivec4 none(0);
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.0, 0.4, 0})), first);
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.3, 0.46, 0})), first);
        EXPECT_EQ(glm::ivec4(scene.colorAt({-0.5, 0.34, 0})), first);
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.0, 0.55, 0})), none);
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.8, 0.4, 0})), none);
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.0, -0.4, 0})), second);
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.0, -0.25, 0})), none);
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.0, 0.0, 0})), none);
    }
}

TEST(ParticleTrailRenderer, TwoPointsOnOneSpotGiveNoNaN) {
    // The oldest particle has not moved away from the one before: the last segment has no
    // direction. Its band narrows to a line, and no vertex of it carries NaN (which showed
    // here as red); the other segments are drawn as usual, facing the camera in 3D.
    for (const CameraRow& row : cameraRows()) {
        SCOPED_TRACE(row.name);
        ParticleRenderScene scene(row.is3d, row.camera);
        useTrailRenderer(scene, row);
        scene.materialCode = "bool broken = any(isnan(v_WorldNormal)) || any(isnan(v_WorldPosition)) ||\n"
                             "              any(isinf(v_WorldNormal));\n"
                             "out_Color = broken ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 1.0, 0.0, 1.0);";
        ParticleTrailRenderer renderer(*scene.gl.device, scene.resources);
        const glm::dvec3 width(0.2);
        const auto particles = particleCollection({
            {1, {-0.6, 0.0, 0}, width, {}, {1, 1, 1, 1}, primary},
            {2, {-0.6, 0.0, 0}, width, {}, {1, 1, 1, 1}, primary},
            {3, {0.0, 0.0, 0}, width, {}, {1, 1, 1, 1}, primary},
            {4, {0.6, 0.0, 0}, width, {}, {1, 1, 1, 1}, primary},
        });
        scene.draw(renderer, particles, "trail-coincident-" + row.name);
        // One probe for each segment that has a length: -0.1 lies between particles 2 and 3, and
        // 0.3 between 3 and 4.
        for (double x : {-0.1, 0.3}) {
            SCOPED_TRACE("along the trail at " + std::to_string(x));
            EXPECT_EQ(glm::ivec4(scene.colorAt({x, 0.02, 0})), glm::ivec4(0, 255, 0, 255));
        }
        std::size_t broken = 0;
        // Steps over four bytes per pixel and reads the red one. Sound fragments and the
        // background both have red 0, so the whole frame can be scanned.
        for (std::size_t i = 0; i < scene.pixels.size(); i += 4) {
            broken += scene.pixels[i] != 0 ? 1 : 0;
        }
        EXPECT_EQ(broken, 0u);
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.0, 0.2, 0})), glm::ivec4(0));
    }
}
