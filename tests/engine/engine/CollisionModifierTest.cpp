/*
 * Runs CollisionModifier against small hand-made effects and checks what it does to particles in
 * 2D and 3D. A fixture owns an effect with one particle type; helpers add line or plane colliders
 * to its scene graph, and prepare turns those into world-space segments or planes plus a grid for
 * finding segments. The run call then changes velocity, position or life of the particles, so
 * prepare has to come first and again after a collider changes. Early tests compare single
 * particles with values worked out by hand. Later ones compare thousands of particles, bit for
 * bit, with a slow reference that tries the segments one at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/engine/EngineTestSupport.h"
#include "tests/engine/engine/VectorExpectations.h"
#include "engine/effect/Effect.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/engine/CollisionModifier.h"

using namespace emberlume;
using emberlume::test::keyframed;
using emberlume::test::sameParticles;
using emberlume::test::variedParticles;

namespace {

using emberlume::test::expectNear;

// Input and output of one collision in the tests. The default size of 0.4 means a contact radius
// of 0.2, because half the size counts; many expected positions below rest on that 0.2.
struct ParticleState {
    glm::dvec3 position;
    glm::dvec3 velocity;
    glm::dvec3 force{0.0};
    glm::dvec3 size{0.4};
    double life = 0.5;
};

// Each test gets its own effect, modifier and time step. The effect must stay in place between
// prepare and run, since both are handed the same object.
class CollisionModifierTest : public ::testing::Test {
protected:
    explicit CollisionModifierTest(bool is3d = false) : effect(is3d) {
        ParticleType& type = effect.particleTypes().add();
        // The id is kept rather than the reference, because tests replace the whole effect and
        // look the type up again.
        typeId = type.id();
        // Full bounce and no friction on the particle's side unless a test says otherwise.
        type.friction() = AnimatedProperty<double>(1.0);
        type.bounce() = AnimatedProperty<double>(1.0);
    }

    // The defaults reflect at full speed and, with friction 0, let the whole sliding share of the
    // force through. A test that sets a force therefore sees it in the velocity on contact unless
    // it also passes friction.
    LineCollider& addLine(const std::vector<glm::dvec3>& points, double bounce = 1.0, double friction = 0.0) {
        auto& collider = effect.sceneGraph().add<LineCollider>(emberlume::id_t());
        collider.points() = points;
        collider.bounce() = AnimatedProperty<double>(bounce);
        collider.friction() = AnimatedProperty<double>(friction);
        return collider;
    }

    // Rotation is in degrees, and scale is the full side length: a scale of 2 at the origin covers
    // -1 to 1 along local x and z.
    PlaneCollider& addPlane(const glm::dvec3& position, const glm::dvec3& rotation, const glm::dvec3& scale,
                            double bounce = 1.0, double friction = 0.0) {
        auto& collider = effect.sceneGraph().add<PlaneCollider>(emberlume::id_t());
        collider.position() = AnimatedProperty<glm::dvec3>(position);
        collider.rotation() = AnimatedProperty<glm::dvec3>(rotation);
        collider.scale() = AnimatedProperty<glm::dvec3>(scale);
        collider.bounce() = AnimatedProperty<double>(bounce);
        collider.friction() = AnimatedProperty<double>(friction);
        return collider;
    }

    // Looks the type up on each call, so the result is right even after resetEffect has put a new
    // effect in place.
    ParticleType& type() { return effect.particleTypes().at(typeId); }

    // A fresh 2D effect with one particle type of these factors and no collider.
    void resetEffect(double bounce, double friction) {
        // Replacing the effect drops its colliders too, so this has to come before the addLine
        // calls of a test round. The new effect is 2D whichever fixture calls it.
        effect = Effect(false);
        ParticleType& particleType = effect.particleTypes().add();
        typeId = particleType.id();
        particleType.bounce() = AnimatedProperty<double>(bounce);
        particleType.friction() = AnimatedProperty<double>(friction);
    }

    // Loads the states into a new collection, prepares and runs one step. Because it prepares on
    // each call, a test may edit colliders, the type or the context between two calls and the next
    // call uses the new values.
    ParticleCollection collide(const std::vector<ParticleState>& states) {
        const auto n = static_cast<std::uint32_t>(states.size());
        ParticleCollection particles(n);
        particles.add(n);
        ParticleCollection::WritePtr p = particles.writePtr(0);
        for (std::uint32_t i = 0; i < n; ++i) {
            p.position[i] = states[i].position;
            // Both positions start out equal, so tests that come through here do not depend on
            // which of the two the modifier reads.
            p.globalPosition[i] = states[i].position;
            p.velocity[i] = states[i].velocity;
            p.force[i] = states[i].force;
            p.size[i] = states[i].size;
            p.life[i] = states[i].life;
        }
        // The run below works on the segments and planes gathered here; without this call it would
        // use those of an earlier step.
        modifier.prepare(effect, context);
        modifier.run(&effect, context, ParticleRuntimeId(0, typeId), particles.writePtr(0), n);
        return particles;
    }

    // One-particle form of collide. The braces fill ParticleState in the order of its members, so
    // a new member in the middle of that struct would shift the values here.
    ParticleState collideOne(const ParticleState& state) {
        const ParticleCollection particles = collide({state});
        const ParticleCollection::ReadPtr p = particles.readPtr(0);
        return {p.position[0], p.velocity[0], p.force[0], p.size[0], p.life[0]};
    }

    Effect effect;
    emberlume::id_t typeId;
    CollisionModifier modifier;
    // Time 0.5 and a step of 0.1. A velocity of (0, -8) thus moves a particle by 0.8, and a force
    // counts with 0.1 * 0.1 = 0.01 in the path.
    RuntimeContext context{0.5, 0.1};
};

// Copies the fields a collision reads or writes in these tests. A field left out would make the
// reference run start from a different particle than the one it stands for.
void copyParticle(ParticleCollection::ReadPtr from, std::uint32_t i, ParticleCollection::WritePtr to, std::uint32_t j) {
    to.life[j] = from.life[i];
    to.position[j] = from.position[i];
    to.globalPosition[j] = from.globalPosition[i];
    to.velocity[j] = from.velocity[i];
    to.force[j] = from.force[i];
    to.size[j] = from.size[i];
}

// Compares bytes instead of values, so a NaN equals the same NaN and 0.0 differs from -0.0. Force
// and size are not compared.
bool sameState(ParticleCollection::ReadPtr a, std::uint32_t i, ParticleCollection::ReadPtr b, std::uint32_t j) {
    return std::memcmp(&a.life[i], &b.life[j], sizeof(double)) == 0 &&
           std::memcmp(&a.position[i], &b.position[j], sizeof(glm::dvec3)) == 0 &&
           std::memcmp(&a.velocity[i], &b.velocity[j], sizeof(glm::dvec3)) == 0;
}

// What the stage must do, one segment at a time through `collide`: the candidates of a particle
// are the segments that would change it as it enters the stage; they respond in ascending order,
// each to the particle as the earlier ones left it. Returns how many particles had more than one
// candidate.
std::uint32_t collideWithInitialCandidates(const CollisionModifier& modifier, const ParticleType& type,
                                           const RuntimeContext& context, ParticleCollection& particles,
                                           std::uint32_t n) {
    // Holds the particle as it was on entry. It is written once per particle and not changed by
    // the segment loop, so an earlier response cannot turn a later segment into a candidate.
    ParticleCollection entered(1);
    entered.add(1);
    ParticleCollection scratch(1);
    scratch.add(1);
    std::uint32_t multiHit = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        copyParticle(particles.readPtr(0), i, entered.writePtr(0), 0);
        std::uint32_t candidates = 0;
        // The order matters: two responses to the same particle do not in general give the same
        // result when swapped, so the reference walks the segments in the order the modifier
        // stores them.
        for (const auto& segment : modifier.line2dColliderObjects()) {
            // Restores the entry state before each trial, otherwise the trial would start from the
            // result of the previous segment.
            copyParticle(entered.readPtr(0), 0, scratch.writePtr(0), 0);
            modifier.collide(type, scratch.writePtr(0), 0, context.time(), context.deltaTime(), segment);
            // A changed scratch particle is the test for a candidate. Only then is the segment
            // applied to the real particle, which may already carry earlier responses.
            if (!sameState(scratch.readPtr(0), 0, entered.readPtr(0), 0)) {
                ++candidates;
                modifier.collide(type, particles.writePtr(0), i, context.time(), context.deltaTime(), segment);
            }
        }
        // Counts particles, not hits: one with two candidates and one with five both add 1.
        multiHit += candidates > 1 ? 1 : 0;
    }
    return multiHit;
}

// Same helpers on a 3D effect, where plane colliders become planes instead of segments.
class CollisionModifier3dTest : public CollisionModifierTest {
protected:
    CollisionModifier3dTest() : CollisionModifierTest(true) {}
};

// --- Objects of a step -------------------------------------------------------------------------

TEST_F(CollisionModifierTest, LineCollidersGiveOneSegmentPerPairOfPointsInWorldSpace) {
    // A single point forms no pair and so gives no segment, which is why the count below is 2 and
    // not 3.
    auto& single = addLine({glm::dvec3(5, 5, 0)});
    auto& polyline = addLine({glm::dvec3(0, 0, 0), glm::dvec3(1, 0, 0), glm::dvec3(1, 2, 0)});
    polyline.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(10, 20, 0));
    // Points are scaled first and then moved: (1, 2) becomes (2, 4) and then (12, 24).
    polyline.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(2.0));
    (void)single;
    modifier.prepare(effect, context);
    const auto& segments = modifier.line2dColliderObjects();
    ASSERT_EQ(segments.size(), 2u);
    expectNear(segments[0].startPoint, glm::dvec2(10, 20));
    expectNear(segments[0].endPoint, glm::dvec2(12, 20));
    expectNear(segments[1].startPoint, glm::dvec2(12, 20));
    expectNear(segments[1].endPoint, glm::dvec2(12, 24));
    EXPECT_TRUE(modifier.plane3dColliderObjects().empty());
    // Two ordinary segments fit the grid, so the fallback that tests every segment stays off.
    EXPECT_FALSE(modifier.searchesAllSegments());
}

// The first rotation component turns within the xy plane. At 90 degrees local x points along y,
// and the scale of 4 gives 2 to each side of (1, 2): from (1, 0) to (1, 4).
TEST_F(CollisionModifierTest, APlaneColliderIn2dIsTheUnitSegmentAlongItsLocalX) {
    addPlane(glm::dvec3(1, 2, 0), glm::dvec3(90, 0, 0), glm::dvec3(4, 1, 1));
    modifier.prepare(effect, context);
    ASSERT_EQ(modifier.line2dColliderObjects().size(), 1u);
    expectNear(modifier.line2dColliderObjects()[0].startPoint, glm::dvec2(1, 0));
    expectNear(modifier.line2dColliderObjects()[0].endPoint, glm::dvec2(1, 4));
}

// Two equal points in a row would give a segment with no direction and no normal. The pair is
// skipped while the next pair of the same polyline is kept.
TEST_F(CollisionModifierTest, SegmentsWithoutLengthAreLeftOut) {
    addLine({glm::dvec3(0, 0, 0), glm::dvec3(0, 0, 0), glm::dvec3(1, 0, 0)});
    modifier.prepare(effect, context);
    ASSERT_EQ(modifier.line2dColliderObjects().size(), 1u);
    expectNear(modifier.line2dColliderObjects()[0].endPoint, glm::dvec2(1, 0));
}

// The margin widens the segment's box by 0.25 on each side, from 1 by 0 to 1.5 by 0.5. One segment
// times factor 3 gives three cells, here in one row of 0.5 by 0.5 each.
TEST_F(CollisionModifierTest, TheGridIsBuiltOverTheSegmentsWithFactor3AndMargin025) {
    addLine({glm::dvec3(0, 0, 0), glm::dvec3(1, 0, 0)});
    modifier.prepare(effect, context);
    const LineQueryGrid& grid = modifier.lineQueryGrid();
    EXPECT_EQ(grid.gridSizeX(), 3u);
    EXPECT_EQ(grid.gridSizeY(), 1u);
    expectNear(grid.boundsMin(), glm::dvec2(-0.25, -0.25));
    expectNear(grid.boundsMax(), glm::dvec2(1.25, 0.25));
}

TEST_F(CollisionModifierTest, ColliderObjectsCopyLifetimeKillFlagAndResultCurves) {
    auto& line = addLine({glm::dvec3(0, 0, 0), glm::dvec3(1, 0, 0)});
    line.start(0.25);
    line.duration(2.0);
    line.killOnContact() = StaticProperty<bool>(true);
    line.bounce() = keyframed<double>({{0.0, 0.2}, {1.0, 0.8}});
    line.friction() = AnimatedProperty<double>(0.3);
    // The ids lie on both sides of 256, the number of ids the bit set can hold: 3 and 255 fit, 256
    // and 4000 do not.
    line.exclusionSet() = {3, 255, 256, 4000};
    modifier.prepare(effect, context);
    const auto& object = modifier.line2dColliderObjects().at(0);
    EXPECT_EQ(object.start, 0.25);
    EXPECT_EQ(object.duration, 2.0);
    EXPECT_TRUE(object.killOnContact);
    // The object carries the computed curve of the collider, so equal caches mean that a response
    // reads the same values as the collider itself would give.
    EXPECT_EQ(object.bounce.cache(), line.bounce().result().cache());
    EXPECT_EQ(object.friction.cache(), line.friction().result().cache());
    EXPECT_TRUE(object.exclusionSet.test(3));
    EXPECT_TRUE(object.exclusionSet.test(255));
    // Only the two small ids are in the bit set. The larger ones must still be answered by
    // excludes, which the loop below checks.
    EXPECT_EQ(object.exclusionSet.count(), 2u);
    for (const unsigned int id : {3u, 255u, 256u, 4000u}) {
        EXPECT_TRUE(object.excludes(id)) << id;
    }
    // Ids close to the excluded ones and the ends of the range. If large ids were wrapped into 256
    // bits, 256 would wrongly exclude 0.
    for (const unsigned int id : {0u, 4u, 257u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(object.excludes(id)) << id;
    }
    // fmod(t - start, duration) / duration, without repeat flag and triggers.
    EXPECT_DOUBLE_EQ(object.life(1.25), 0.5);
    // 4.75 - 0.25 = 4.5; taking away two whole durations of 2 leaves 0.5, and 0.5 / 2 = 0.25.
    EXPECT_DOUBLE_EQ(object.life(4.75), 0.25);
}

TEST_F(CollisionModifierTest, InactiveCollidersMakeNoObject) {
    auto& line = addLine({glm::dvec3(0, 0, 0), glm::dvec3(1, 0, 0)});
    // The context is at time 0.5, so a start at 2.0 lies ahead and the collider is not active yet.
    line.start(2.0);
    line.repeat(false);
    modifier.prepare(effect, context);
    EXPECT_TRUE(modifier.line2dColliderObjects().empty());
    line.start(0.0);
    // Changing the collider alone does not touch the list; it is built anew by each prepare.
    modifier.prepare(effect, context);
    EXPECT_EQ(modifier.line2dColliderObjects().size(), 1u);
}

// A 3D effect takes no segments from line colliders, and its segment grid has a single column. The
// plane is the only object left.
TEST_F(CollisionModifier3dTest, PlanesIn3dAndNoLineColliders) {
    addLine({glm::dvec3(0, 0, 0), glm::dvec3(1, 0, 0)});
    addPlane(glm::dvec3(1, 2, 3), glm::dvec3(0.0), glm::dvec3(4, 3, 2));
    modifier.prepare(effect, context);
    EXPECT_TRUE(modifier.line2dColliderObjects().empty());
    EXPECT_EQ(modifier.lineQueryGrid().gridSizeX(), 1u);
    ASSERT_EQ(modifier.plane3dColliderObjects().size(), 1u);
    const auto& plane = modifier.plane3dColliderObjects()[0];
    expectNear(plane.position, glm::dvec3(1, 2, 3));
    // The scale along the local y axis does not lengthen the normal.
    expectNear(plane.normal, glm::dvec3(0, 1, 0));
    // The corners run through x first and then z. Half of the scale 4 and 2 around (1, 2, 3) gives
    // x from -1 to 3 and z from 2 to 4.
    expectNear(plane.corners[0], glm::dvec3(-1, 2, 2));
    expectNear(plane.corners[1], glm::dvec3(3, 2, 2));
    expectNear(plane.corners[2], glm::dvec3(-1, 2, 4));
    expectNear(plane.corners[3], glm::dvec3(3, 2, 4));
}

TEST_F(CollisionModifier3dTest, APlaneFlattenedAlongItsNormalTakesTheNormalOfItsCorners) {
    // With a y scale of 0 the local normal shrinks to nothing, but the corners still span a square
    // in x and z, from which the normal can be found.
    addPlane(glm::dvec3(0.0), glm::dvec3(0.0), glm::dvec3(2, 0, 2));
    // Without area as well: left out.
    addPlane(glm::dvec3(0.0), glm::dvec3(0.0), glm::dvec3(0, 0, 2));
    modifier.prepare(effect, context);
    ASSERT_EQ(modifier.plane3dColliderObjects().size(), 1u);
    expectNear(modifier.plane3dColliderObjects()[0].normal, glm::dvec3(0, 1, 0));
}

// --- Geometry ----------------------------------------------------------------------------------

TEST(CollisionGeometry, PointOnLineSegmentIncludesTheStartAndExcludesTheEnd) {
    struct Row {
        std::string name;
        glm::dvec2 point;
        bool on;
    };
    // The test looks only at where the point falls along the segment, so (1, 5) counts although it
    // is 5 away. With the end left out, the shared point of two joined segments belongs to the one
    // that starts there.
    const std::vector<Row> rows = {
        {"start", glm::dvec2(0, 0), true},
        {"middle, off the line", glm::dvec2(1, 5), true},
        {"end", glm::dvec2(2, 0), false},
        {"before the start", glm::dvec2(-0.001, 0), false},
        {"beyond the end", glm::dvec2(2.5, -1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CollisionModifier::isPointOnLineSegment(row.point, glm::dvec2(0, 0), glm::dvec2(2, 0)), row.on);
        // The 3D form has to agree with the 2D one. The added z of 3 is at right angles to the
        // segment and does not move the foot point.
        EXPECT_EQ(CollisionModifier::isPointOnLineSegment(glm::dvec3(row.point, 3.0), glm::dvec3(0, 0, 0),
                                                          glm::dvec3(2, 0, 0)),
                  row.on);
    }
}

TEST(CollisionGeometry, ClosestPointOnLineProjectsOntoTheInfiniteLine) {
    CollisionModifier::Line2dColliderObject segment;
    segment.startPoint = glm::dvec2(1, 1);
    segment.endPoint = glm::dvec2(3, 3);
    // From (1, 1) to the point is (2, 0), along the segment (2, 2): 4 / 8 = 0.5, so the foot lies
    // halfway at (2, 2).
    expectNear(CollisionModifier::calculateClosestPointOnLine(glm::dvec2(3, 1), segment), glm::dvec2(2, 2));
    // Here the share is (9 * 2 + 7 * 2) / 8 = 4, far past the end. The result is not clamped, so
    // callers need isPointOnLineSegment to tell whether the foot is on the segment.
    expectNear(CollisionModifier::calculateClosestPointOnLine(glm::dvec2(10, 8), segment), glm::dvec2(9, 9));
    // A segment without length would mean dividing by 0. The point itself comes back instead.
    segment.endPoint = segment.startPoint;
    expectNear(CollisionModifier::calculateClosestPointOnLine(glm::dvec2(4, 5), segment), glm::dvec2(4, 5));
}

TEST(CollisionGeometry, PathsCrossSegmentsOnlyWithinBothAndNeverWhenParallel) {
    CollisionModifier::Line2dColliderObject segment;
    segment.startPoint = glm::dvec2(0, 0);
    segment.endPoint = glm::dvec2(2, 0);
    struct Row {
        std::string name;
        glm::dvec2 from;
        glm::dvec2 to;
        bool hit;
        glm::dvec2 point;
    };
    // The nearly parallel path starts right on the segment's start and still gives no hit, because
    // the two directions are too close to parallel for a stable crossing point. A path without
    // motion gives none either, even when it lies on the segment.
    const std::vector<Row> rows = {
        {"crossing", glm::dvec2(1.5, 1), glm::dvec2(0.5, -1), true, glm::dvec2(1, 0)},
        {"stopping short", glm::dvec2(1, 1), glm::dvec2(1, 0.1), false, {}},
        {"beside the segment", glm::dvec2(3, 1), glm::dvec2(3, -1), false, {}},
        {"parallel", glm::dvec2(0, 1), glm::dvec2(2, 1), false, {}},
        {"nearly parallel", glm::dvec2(0, 0), glm::dvec2(2, 0.000001), false, {}},
        {"no motion", glm::dvec2(1, 0), glm::dvec2(1, 0), false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto intersection = CollisionModifier::calculateRayColliderIntersection(segment, row.from, row.to);
        EXPECT_EQ(intersection.hit, row.hit);
        // The point has a meaning only when there is a hit, so rows without one leave it
        // unchecked.
        if (row.hit) {
            expectNear(intersection.point, glm::dvec3(row.point, 0.0));
        }
    }
}

TEST_F(CollisionModifier3dTest, PathsCrossThePlaneOnlyInsideItsSquare) {
    addPlane(glm::dvec3(0.0), glm::dvec3(0.0), glm::dvec3(2.0));
    modifier.prepare(effect, context);
    const auto& plane = modifier.plane3dColliderObjects().at(0);
    // The height of 7 above the plane plays no part; only the place within the square counts.
    EXPECT_TRUE(CollisionModifier::isPointOnCollider(glm::dvec3(0.5, 7, -0.9), plane));
    // As with segments, the far edge is left out: the square runs from -1 up to, but not
    // including, 1.
    EXPECT_FALSE(CollisionModifier::isPointOnCollider(glm::dvec3(1.0, 0, 0), plane));
    const auto hit = CollisionModifier::calculateRayColliderIntersection(plane, glm::dvec3(0.5, 1, 0.5),
                                                                         glm::dvec3(0.5, -1, 0.5));
    EXPECT_TRUE(hit.hit);
    expectNear(hit.point, glm::dvec3(0.5, 0, 0.5));
    // Crosses the height of the plane at x = 1.5, outside the square.
    EXPECT_FALSE(CollisionModifier::calculateRayColliderIntersection(plane, glm::dvec3(1.5, 1, 0), glm::dvec3(1.5, -1, 0)).hit);
    // This path stops at height 0.5. The next two run parallel to the plane and do not move at
    // all, where a division by the motion along the normal would be one by 0.
    EXPECT_FALSE(CollisionModifier::calculateRayColliderIntersection(plane, glm::dvec3(0, 1, 0), glm::dvec3(0, 0.5, 0)).hit);
    EXPECT_FALSE(CollisionModifier::calculateRayColliderIntersection(plane, glm::dvec3(0, 1, 0), glm::dvec3(1, 1, 0)).hit);
    EXPECT_FALSE(CollisionModifier::calculateRayColliderIntersection(plane, glm::dvec3(0, 1, 0), glm::dvec3(0, 1, 0)).hit);
}

// --- 2D responses ------------------------------------------------------------------------------

TEST_F(CollisionModifierTest, ATouchingParticleIsReflectedAndPushedOut) {
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    // Radius 0.2, half of it away from the segment.
    const ParticleState after = collideOne({glm::dvec3(0.3, 0.1, 0.7), glm::dvec3(1, -2, 0.5)});
    // Only the part along the normal is turned round. The z values of velocity and position pass
    // through a 2D collision unchanged.
    expectNear(after.velocity, glm::dvec3(1, 2, 0.5));
    // The push is the radius minus the distance, 0.2 - 0.1 = 0.1, so the particle ends up just
    // touching.
    expectNear(after.position, glm::dvec3(0.3, 0.2, 0.7));
    EXPECT_EQ(after.life, 0.5);
}

// The segment runs from right to left here. The side on which the particle sits decides the
// normal, not the order of the points.
TEST_F(CollisionModifierTest, FromBelowTheNormalPointsDown) {
    addLine({glm::dvec3(1, 0, 0), glm::dvec3(-1, 0, 0)});
    const ParticleState after = collideOne({glm::dvec3(0.3, -0.15, 0), glm::dvec3(0, 3, 0)});
    expectNear(after.velocity, glm::dvec3(0, -3, 0));
    expectNear(after.position, glm::dvec3(0.3, -0.2, 0));
}

TEST_F(CollisionModifierTest, SmallParticlesCollideWithRadius001) {
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    // Radius 0.004 is raised to 0.01.
    const glm::dvec3 size(0.008);
    // At distance 0.009 the true radius of 0.004 would not reach the segment. It touches only
    // because of the raised radius, and is pushed out to that radius as well.
    const ParticleState touching = collideOne({glm::dvec3(0, 0.009, 0), glm::dvec3(1, -1, 0), {}, size});
    expectNear(touching.velocity, glm::dvec3(1, 1, 0));
    expectNear(touching.position, glm::dvec3(0, 0.01, 0));
    // The velocity runs along the segment so that this particle cannot cross it; nothing but the
    // contact radius could change it.
    const ParticleState apart = collideOne({glm::dvec3(0, 0.011, 0), glm::dvec3(1, 0, 0), {}, size});
    expectNear(apart.velocity, glm::dvec3(1, 0, 0));
    expectNear(apart.position, glm::dvec3(0, 0.011, 0));
}

// The foot point is the particle's own position, so the line between them has no direction to use
// as a normal. The segment's own normal takes over, (0, 1) here, and the push is the full radius
// of 0.2.
TEST_F(CollisionModifierTest, AParticleRightOnTheSegmentIsPushedAlongTheSegmentsNormal) {
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    const ParticleState after = collideOne({glm::dvec3(0.5, 0, 0), glm::dvec3(0, -1, 0)});
    expectNear(after.velocity, glm::dvec3(0, 1, 0));
    expectNear(after.position, glm::dvec3(0.5, 0.2, 0));
}

TEST_F(CollisionModifierTest, BounceScalesTheReflectionAndFrictionLetsTheForceSlide) {
    struct Row {
        std::string name;
        double colliderBounce;
        double colliderFriction;
        double typeFriction;
        glm::dvec3 expected;
    };
    // Segment along x, particle 0.1 above (radius 0.2, so dist / r = 0.5), velocity (1, -2),
    // force (4, -10): its share along the segment is 4.
    const std::vector<Row> rows = {
        {"no friction", 0.5, 0.0, 1.0, glm::dvec3(0.5 + 4 * 0.5, 1, 0)},
        {"quarter friction", 1.0, 0.5, 0.5, glm::dvec3(1 + 4 * 0.5 * 0.75, 2, 0)},
        {"friction 1", 1.0, 1.0, 1.0, glm::dvec3(1, 2, 0)},
        {"friction above 1", 1.0, 2.0, 1.0, glm::dvec3(1, 2, 0)},
    };
    auto& line = addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        line.bounce() = AnimatedProperty<double>(row.colliderBounce);
        line.friction() = AnimatedProperty<double>(row.colliderFriction);
        // The reference from type() is fetched anew, while the collider's reference stays valid
        // because no row replaces the effect.
        type().friction() = AnimatedProperty<double>(row.typeFriction);
        const ParticleState after = collideOne({glm::dvec3(0, 0.1, 0), glm::dvec3(1, -2, 0), glm::dvec3(4, -10, 0)});
        expectNear(after.velocity, row.expected);
    }
}

TEST_F(CollisionModifierTest, CurvesAreReadAtTheCollidersAndTheParticlesLife) {
    auto& line = addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    line.start(0.25);
    line.duration(1.0);
    line.bounce() = keyframed<double>({{0.0, 0.0}, {1.0, 1.0}});
    // The two curves differ so that a mix-up of the two lives shows: reading the collider at 0.75
    // and the type at 0.25 would give 0.75 * 1.5 = 1.125 instead of 0.125.
    type().bounce() = keyframed<double>({{0.0, 2.0}, {1.0, 0.0}});
    // Collider life (0.5 - 0.25) / 1 = 0.25, particle life 0.75: 0.25 * 0.5.
    const ParticleState after = collideOne({glm::dvec3(0, 0.1, 0), glm::dvec3(0, -1, 0), {}, glm::dvec3(0.4), 0.75});
    EXPECT_NEAR(after.velocity.y, 0.125, 0.01);
}

// A crossing is found from the path and not from contact, as the particle starts 0.5 away with a
// radius of 0.2. The velocity is reflected and halved by the bounce, but there is no push, and the
// force of 3 along the segment adds no slide.
TEST_F(CollisionModifierTest, ACrossingParticleIsReflectedWithoutMovingIt) {
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)}, 0.5);
    // From 0.5 above, the step of 0.1 s at (0, -8) ends 0.3 below.
    const ParticleState after = collideOne({glm::dvec3(0.2, 0.5, 0), glm::dvec3(0, -8, 0), glm::dvec3(3, 0, 0)});
    expectNear(after.velocity, glm::dvec3(0, 4, 0));
    expectNear(after.position, glm::dvec3(0.2, 0.5, 0));
}

TEST_F(CollisionModifierTest, ThePathIncludesTheForceTimesTheSquaredStep) {
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    // Velocity alone ends 0.1 above; the force brings the end 0.3 below.
    const ParticleState after = collideOne({glm::dvec3(0, 0.5, 0), glm::dvec3(0, -4, 0), glm::dvec3(0, -40, 0)});
    expectNear(after.velocity, glm::dvec3(0, 4, 0));
}

TEST_F(CollisionModifierTest, AFootPointBeyondTheEndLeavesTheParticleAloneEvenWhenItsStepCrosses) {
    addLine({glm::dvec3(0, 0, 0), glm::dvec3(1, 0, 0)});
    // The longer step takes the particle from (1.2, 0.5) to (0.7, -0.5). It passes y = 0 at x =
    // 0.95, inside the segment, so only the foot at x = 1.2 can be the reason for leaving it
    // alone.
    context = RuntimeContext(0.5, 0.5);
    const ParticleState after = collideOne({glm::dvec3(1.2, 0.5, 0), glm::dvec3(-1, -2, 0)});
    expectNear(after.velocity, glm::dvec3(-1, -2, 0));
}

TEST_F(CollisionModifierTest, TimeStepZeroFindsNoCrossing) {
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    // With a step of 0.1 this speed would carry the particle far past the segment. A step of 0
    // leaves a path without length, which has no crossing.
    context = RuntimeContext(0.5, 0.0);
    const ParticleState after = collideOne({glm::dvec3(0.2, 0.5, 0), glm::dvec3(0, -80, 0)});
    expectNear(after.velocity, glm::dvec3(0, -80, 0));
}

TEST_F(CollisionModifierTest, KillOnContactSetsLifeToOneAndChangesNothingElse) {
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)}).killOnContact() = StaticProperty<bool>(true);
    const std::vector<ParticleState> states = {
        {glm::dvec3(0.3, 0.1, 0), glm::dvec3(1, -2, 0), glm::dvec3(1, 1, 0)},   // touching
        {glm::dvec3(0.2, 0.5, 0), glm::dvec3(0, -8, 0), glm::dvec3(0.0)},       // crossing
        {glm::dvec3(0.2, 0.5, 0), glm::dvec3(0, 1, 0), glm::dvec3(0.0)},        // neither
    };
    const ParticleCollection particles = collide(states);
    const ParticleCollection::ReadPtr p = particles.readPtr(0);
    for (std::uint32_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.life[i], i < 2 ? 1.0 : 0.5);
        // Exact comparison is right here: killing takes the place of the response, so velocity and
        // position must not be computed anew at all.
        EXPECT_EQ(p.velocity[i], states[i].velocity);
        EXPECT_EQ(p.position[i], states[i].position);
    }
}

TEST_F(CollisionModifierTest, ExcludedTypesPassThroughWhateverTheirId) {
    // One id that fits the 256 bits of the exclusion set and one that does not, since the two are
    // looked up in different ways.
    for (const unsigned int excluded : {0u, 300u}) {
        SCOPED_TRACE(excluded);
        effect = Effect(false);
        // The type is added under a chosen id. Its factors are not set, so the full reflection
        // expected below rests on the defaults of the type.
        ParticleType& type = effect.particleTypes().add(ParticleType(0), excluded);
        typeId = type.id();
        ASSERT_EQ(typeId.value(), excluded);
        addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)}).exclusionSet() = {typeId};
        addLine({glm::dvec3(-1, 1, 0), glm::dvec3(1, 1, 0)});
        EXPECT_NO_THROW(modifier.prepare(effect, context));
        // The upper segment still answers.
        const ParticleState after = collideOne({glm::dvec3(0, 0.9, 0), glm::dvec3(0, 1, 0)});
        expectNear(after.velocity, glm::dvec3(0, -1, 0));
        // The particle touches the excluded lower segment and is 0.9 away from the upper one, so
        // its velocity must stay as it was.
        const ParticleState through = collideOne({glm::dvec3(0, 0.1, 0), glm::dvec3(0, -1, 0)});
        expectNear(through.velocity, glm::dvec3(0, -1, 0));
    }
}

TEST_F(CollisionModifierTest, CollidersFarApartFallBackToTestingEverySegment) {
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    // The gap of 1e12 between the colliders is what the grid cannot cover with cells of a useful
    // size.
    addLine({glm::dvec3(1e12, 0, 0), glm::dvec3(1e12 + 1, 0, 0)});
    // More segments than are tested without the grid.
    std::vector<glm::dvec3> stairs;
    for (int k = 0; k <= 20; ++k) {
        stairs.emplace_back(-1.0 + 0.1 * k, 0.5 + 0.01 * (k % 2), 0.0);
    }
    addLine(stairs);
    ASSERT_GT(stairs.size(), CollisionModifier::directSegmentLimit);
    // Prepared several times, because the modifier keeps its state between steps and the fallback
    // has to hold in each of them.
    for (int step = 0; step < 3; ++step) {
        ASSERT_NO_THROW(modifier.prepare(effect, context));
    }
    EXPECT_TRUE(modifier.searchesAllSegments());
    EXPECT_EQ(modifier.lineQueryGrid().gridSizeX() * modifier.lineQueryGrid().gridSizeY(), 1u);
    // The stairs lie at a height of 0.5 or a little more, out of reach for a radius of 0.2, so
    // only the first line answers.
    const ParticleState after = collideOne({glm::dvec3(0.3, 0.1, 0), glm::dvec3(1, -2, 0)});
    expectNear(after.velocity, glm::dvec3(1, 2, 0));
    // Back to the grid once the far collider is gone.
    effect.sceneGraph().removeIndex(1);
    // Exact equality: the way the segments are found must not alter the arithmetic of the
    // response.
    EXPECT_EQ(collideOne({glm::dvec3(0.3, 0.1, 0), glm::dvec3(1, -2, 0)}).velocity, after.velocity);
    modifier.prepare(effect, context);
    EXPECT_FALSE(modifier.searchesAllSegments());
}

// The first line turns (-1, -2) into (-1, 2) and lifts the particle to y = 0.2. The second takes
// that result, turns it into (1, 2) and moves x to 0.2. Had each started from the entry state, one
// of the two changes would be lost.
TEST_F(CollisionModifierTest, EveryTouchedSegmentRespondsInTurn) {
    // A corner: the particle touches both segments and is reflected off each.
    addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
    addLine({glm::dvec3(0, -1, 0), glm::dvec3(0, 1, 0)});
    const ParticleState after = collideOne({glm::dvec3(0.1, 0.1, 0), glm::dvec3(-1, -2, 0)});
    expectNear(after.velocity, glm::dvec3(1, 2, 0));
    expectNear(after.position, glm::dvec3(0.2, 0.2, 0));
}

// --- 3D responses ------------------------------------------------------------------------------

TEST_F(CollisionModifier3dTest, ATouchingParticleIsReflectedAndPushedOffAScaledPlane) {
    // Scaled uniformly by 3: contact is measured at the true distance to the plane.
    addPlane(glm::dvec3(0, 1, 0), glm::dvec3(0.0), glm::dvec3(3.0));
    const ParticleState after = collideOne({glm::dvec3(0.5, 1.1, -0.5), glm::dvec3(1, -2, 3)});
    expectNear(after.velocity, glm::dvec3(1, 2, 3));
    expectNear(after.position, glm::dvec3(0.5, 1.2, -0.5));
    // The distance of 0.3 is beyond the radius of 0.2. Measured in the plane's own units it would
    // be 0.3 / 3 = 0.1 and count as a touch.
    const ParticleState apart = collideOne({glm::dvec3(0.5, 1.3, -0.5), glm::dvec3(1, 0, 0)});
    expectNear(apart.position, glm::dvec3(0.5, 1.3, -0.5));
}

TEST_F(CollisionModifier3dTest, TheForceAlongThePlaneSlidesWithFriction) {
    // The type's friction factor is 1, so the product stays at 0.25.
    addPlane(glm::dvec3(0.0), glm::dvec3(0.0), glm::dvec3(2.0), 1.0, 0.25);
    // Force (3, -4, 0): along the plane (1, 0, 0) with length 3; dist / r = 0.5; slide 0.75.
    const ParticleState after = collideOne({glm::dvec3(0, 0.1, 0), glm::dvec3(0, -1, 0), glm::dvec3(3, -4, 0)});
    expectNear(after.velocity, glm::dvec3(3 * 0.5 * 0.75, 1, 0));
    // Without force there is nothing to slide.
    const ParticleState still = collideOne({glm::dvec3(0, 0.1, 0), glm::dvec3(0, -1, 0)});
    // A zero force has no direction, so scaling it to length 1 would divide by 0; the velocity has
    // to stay finite.
    expectNear(still.velocity, glm::dvec3(0, 1, 0));
}

// The particle is at x = -0.1, on the side the normal points to. Only x is reflected and pushed; y
// and z run along the plane and are kept.
TEST_F(CollisionModifier3dTest, TiltedPlanesReflectAboutTheirNormal) {
    addPlane(glm::dvec3(0.0), glm::dvec3(90, 0, 0), glm::dvec3(2.0));
    // Turned by 90 degrees within the xy plane, its normal is (-1, 0, 0).
    const ParticleState after = collideOne({glm::dvec3(-0.1, 0.2, 0.3), glm::dvec3(2, 1, 0)});
    expectNear(after.velocity, glm::dvec3(-2, 1, 0));
    expectNear(after.position, glm::dvec3(-0.2, 0.2, 0.3));
}

TEST_F(CollisionModifier3dTest, CrossingsOutsideTheSquareAndParticlesOnTheRightSideMissOrBounce) {
    addPlane(glm::dvec3(0.0), glm::dvec3(0.0), glm::dvec3(2.0), 0.5);
    struct Row {
        std::string name;
        ParticleState before;
        glm::dvec3 velocity;
    };
    // In the second row the step ends at (0.5, -0.3) and passes the plane at x = 0.875, inside the
    // square. It is still left alone, since the foot of the starting point at x = 1.5 is outside.
    const std::vector<Row> rows = {
        {"crossing inside", {glm::dvec3(0.5, 0.5, 0.5), glm::dvec3(0, -8, 0)}, glm::dvec3(0, 4, 0)},
        {"foot outside the square", {glm::dvec3(1.5, 0.5, 0), glm::dvec3(-10, -8, 0)}, glm::dvec3(-10, -8, 0)},
        {"moving away", {glm::dvec3(0.5, 0.5, 0.5), glm::dvec3(0, 8, 0)}, glm::dvec3(0, 8, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ParticleState after = collideOne(row.before);
        expectNear(after.velocity, row.velocity);
        // None of the rows starts in contact, so none is pushed, not even the one that bounces.
        expectNear(after.position, row.before.position);
    }
}

TEST_F(CollisionModifier3dTest, KillAndExclusionIn3d) {
    auto& plane = addPlane(glm::dvec3(0.0), glm::dvec3(0.0), glm::dvec3(2.0));
    plane.killOnContact() = StaticProperty<bool>(true);
    // Contact alone kills, even without any motion. The next line kills by a crossing from 0.5
    // above.
    EXPECT_EQ(collideOne({glm::dvec3(0, 0.1, 0), glm::dvec3(0.0)}).life, 1.0);
    EXPECT_EQ(collideOne({glm::dvec3(0, 0.5, 0), glm::dvec3(0, -8, 0)}).life, 1.0);
    // The kill flag stays on, so the kept life of 0.5 shows that exclusion is looked at before the
    // flag.
    plane.exclusionSet() = {typeId};
    EXPECT_EQ(collideOne({glm::dvec3(0, 0.1, 0), glm::dvec3(0.0)}).life, 0.5);
}

// --- Ranges ------------------------------------------------------------------------------------

// The grid only narrows the segments down: with more segments than are tested directly, the
// result equals testing every candidate segment in order.
TEST_F(CollisionModifierTest, TheGridFindsEverySegmentThatResponds) {
    for (int k = 0; k < 12; ++k) {
        const double y = -2.0 + 0.35 * k;
        // Two bent segments per line give 24 in all, more than are tested directly, and spread
        // over enough height for a grid of several cells.
        addLine({glm::dvec3(-2, y, 0), glm::dvec3(0, y + 0.3, 0), glm::dvec3(2, y - 0.2, 0)}, 0.7, 0.2);
    }
    modifier.prepare(effect, context);
    ASSERT_GT(modifier.line2dColliderObjects().size(), CollisionModifier::directSegmentLimit);
    ASSERT_GT(modifier.lineQueryGrid().gridSizeX() * modifier.lineQueryGrid().gridSizeY(), 1u);

    // Both collections are made with the same arguments and have to start out equal, or the
    // comparison below would mean nothing.
    ParticleCollection byGrid = variedParticles(2000, 5);
    ParticleCollection everySegment = variedParticles(2000, 5);
    modifier.run(&effect, context, ParticleRuntimeId(0, typeId), byGrid.writePtr(0), 2000);
    // The call also moves everySegment forward, so it is needed for the comparison. At least one
    // particle must meet several segments, otherwise the order of responses would go untested.
    EXPECT_GT(collideWithInitialCandidates(modifier, type(), context, everySegment, 2000), 0u);
    EXPECT_TRUE(sameParticles(byGrid, everySegment, 2000));
    // Guards against a run that changes nothing, which would also make the two collections agree.
    EXPECT_FALSE(sameParticles(byGrid, variedParticles(2000, 5), 2000));
}

// Particles smaller than the minimum contact radius touch a segment within that radius; the
// grid must search that far too, even where its cells are much smaller than the radius.
TEST_F(CollisionModifierTest, TheGridSearchesTheMinimumRadiusOfTinyParticlesInTinyCells) {
    // Shrinks the collider to about 0.004 across, less than half the minimum radius of 0.01.
    constexpr double scale = 1e-3;
    // Enough segments in a small place for cells far below the minimum radius.
    for (int k = 0; k < 12; ++k) {
        // 101 points make 100 segments per line, 1200 in all, which drives the cell count up and
        // the cell size down.
        std::vector<glm::dvec3> points;
        for (int j = 0; j <= 100; ++j) {
            const double x = -2.0 + 0.04 * j;
            points.emplace_back(x * scale, (-2.0 + 0.35 * k + 0.3 * std::sin(3.0 * x)) * scale, 0.0);
        }
        addLine(points, 0.7, 0.2);
    }
    modifier.prepare(effect, context);
    ASSERT_GT(modifier.line2dColliderObjects().size(), CollisionModifier::directSegmentLimit);
    const LineQueryGrid& grid = modifier.lineQueryGrid();
    ASSERT_GT(grid.gridSizeX() * grid.gridSizeY(), 1u);
    // A cell is less than half as wide as the minimum radius, so a search of just the particle's
    // own cell or its neighbours could miss segments within reach.
    ASSERT_LT((grid.boundsMax().x - grid.boundsMin().x) / static_cast<double>(grid.gridSizeX()), 0.005);

    constexpr std::uint32_t n = 600;
    auto tinyParticles = [] {
        ParticleCollection particles = variedParticles(n, 7);
        ParticleCollection::WritePtr p = particles.writePtr(0);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Around the collider out to just under the minimum radius beyond it, nearly still.
            p.globalPosition[i] = glm::dvec3(glm::dvec2(p.globalPosition[i]) * 0.012, 0.0);
            p.position[i] = p.globalPosition[i];
            // Almost no motion, and no force, so that particles find their segments by contact.
            // Longer paths would widen the search and hide a radius that is too small.
            p.velocity[i] *= 1e-6;
            p.force[i] = glm::dvec3(0.0);
            // Half of 1e-4 is 5e-5, far below 0.01, so the minimum radius holds for all of them.
            p.size[i] = glm::dvec3(1e-4);
        }
        return particles;
    };
    ParticleCollection byGrid = tinyParticles();
    ParticleCollection everySegment = tinyParticles();
    modifier.run(&effect, context, ParticleRuntimeId(0, typeId), byGrid.writePtr(0), n);
    // The return value is not needed here; the call is made for its effect on everySegment.
    collideWithInitialCandidates(modifier, type(), context, everySegment, n);
    EXPECT_TRUE(sameParticles(byGrid, everySegment, n));
    EXPECT_FALSE(sameParticles(byGrid, tinyParticles(), n));
}

// The few segments of a small collider are screened without branches before the exact tests;
// the screening must never skip a segment the exact test would respond to, wherever the
// collider lies and however close the particles come to its segments' lines and ends.
TEST_F(CollisionModifierTest, ScreeningFewSegmentsFindsEverySegmentThatResponds) {
    struct Row {
        const char* name;
        glm::dvec2 origin;
        double spread;
    };
    // Far from the origin, doubles are coarse: near 3.0e6 neighbouring values are about 4.7e-10
    // apart. Rounding in the screening could then drop a segment that the exact test would still
    // accept.
    const Row rows[] = {{"near the origin", glm::dvec2(0.0), 1.0},
                        {"far from the origin", glm::dvec2(3.0e6, -1.0e6), 1.0},
                        {"tiny and far", glm::dvec2(1.0e5, 2.0e5), 1e-3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetEffect(0.9, 0.3);
        // Maps collider coordinates to the place and size of the row, so that each row has the
        // same layout.
        auto at = [&](double x, double y) { return glm::dvec3(row.origin + glm::dvec2(x, y) * row.spread, 0.0); };
        addLine({at(-2, 0), at(-1, 1), at(0, -0.5), at(1, 0.5), at(2, 0)}, 0.8, 0.1);
        // The killing segment changes life and not velocity, so a segment missed by the screening
        // shows there as well.
        addLine({at(-1.5, -1), at(1.5, -0.8)}, 1.0, 0.0).killOnContact() = StaticProperty<bool>(true);
        modifier.prepare(effect, context);
        ASSERT_LE(modifier.line2dColliderObjects().size(), CollisionModifier::directSegmentLimit);

        constexpr std::uint32_t n = 3000;
        ParticleCollection screened = variedParticles(n, 11);
        ParticleCollection::WritePtr p = screened.writePtr(0);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Around the segments, some exactly on a segment's line or at its ends.
            const glm::dvec3 offset = p.globalPosition[i] * glm::dvec3(1.0, 0.1 * (i % 4), 0.0);
            // The factor i % 4 is 0 for every fourth particle, which puts it at exactly the height
            // of its base point. The bases (-1, 1) and (0, -0.5) are points where two segments
            // meet, the place where one ends and the next begins.
            const glm::dvec3 onPoint = i % 7 == 0 ? at(-1, 1) : (i % 11 == 0 ? at(0, -0.5) : at(0, 0));
            p.globalPosition[i] = onPoint + offset * row.spread;
            p.position[i] = p.globalPosition[i];
            p.velocity[i] *= row.spread * 5.0;
            // The absolute value keeps a negative size from giving a negative radius.
            p.size[i] = glm::abs(p.size[i]) * (0.1 * row.spread);
        }
        ParticleCollection everySegment(n);
        everySegment.add(n);
        // The world position is copied apart from the rest, since the lambda below leaves it out:
        // the snapshot also filled by that lambda is only compared and never run.
        std::copy_n(p.globalPosition, n, everySegment.writePtr(0).globalPosition);
        const auto copy = [n](const ParticleCollection& from, ParticleCollection& to) {
            const ParticleCollection::ReadPtr a = from.readPtr(0);
            ParticleCollection::WritePtr b = to.writePtr(0);
            std::copy_n(a.life, n, b.life);
            std::copy_n(a.position, n, b.position);
            std::copy_n(a.velocity, n, b.velocity);
            std::copy_n(a.force, n, b.force);
            std::copy_n(a.size, n, b.size);
        };
        copy(screened, everySegment);
        // Taken before the run, which overwrites the particles in place. It is what the count of
        // changed particles is measured against.
        const ParticleCollection before = [&] {
            ParticleCollection c(n);
            c.add(n);
            copy(screened, c);
            return c;
        }();

        modifier.run(&effect, context, ParticleRuntimeId(0, typeId), screened.writePtr(0), n);
        collideWithInitialCandidates(modifier, type(), context, everySegment, n);
        const ParticleCollection::ReadPtr a = screened.readPtr(0);
        const ParticleCollection::ReadPtr b = everySegment.readPtr(0);
        const ParticleCollection::ReadPtr c = before.readPtr(0);
        std::uint32_t changed = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Compared one by one rather than with sameParticles, so that a failure names the
            // first particle that differs.
            ASSERT_EQ(std::memcmp(&a.velocity[i], &b.velocity[i], sizeof(glm::dvec3)), 0) << "particle " << i;
            ASSERT_EQ(std::memcmp(&a.position[i], &b.position[i], sizeof(glm::dvec3)), 0) << "particle " << i;
            ASSERT_EQ(std::memcmp(&a.life[i], &b.life[i], sizeof(double)), 0) << "particle " << i;
            // A particle whose position alone was changed is not counted, which can only make the
            // count too low.
            changed += a.velocity[i] != c.velocity[i] || a.life[i] != c.life[i] ? 1 : 0;
        }
        // Enough particles touch or cross for the comparison to mean something.
        EXPECT_GT(changed, n / 20);
    }
}

// Ways of searching the segments of one step: directly, through the grid (more segments, the
// extra ones out of the particles' reach) or every segment (a collider too far for the grid).
struct SegmentSearch {
    const char* name;
    // Each entry is one more polyline to add to the scene of the test.
    std::vector<std::vector<glm::dvec3>> extraLines;
    // What searchesAllSegments has to answer once these lines are in the scene.
    bool everySegment;
};

std::vector<SegmentSearch> segmentSearches() {
    std::vector<glm::dvec3> aside;
    // 17 points give 16 segments around x = 40 to 48 and y = 30, enough to pass the direct limit
    // without meeting any particle.
    for (int k = 0; k <= 16; ++k) {
        aside.emplace_back(40.0 + 0.5 * k, 30.0 + 0.2 * (k % 2), 0.0);
    }
    // The last entry needs the aside line as well: with the far segment alone, the count would
    // stay low enough for direct testing. At 1e14 doubles are 1/64 apart, so the far segment keeps
    // its length of 1.
    return {{"few segments", {}, false},
            {"grid", {aside}, false},
            {"every segment", {aside, {glm::dvec3(1e14, 0, 0), glm::dvec3(1e14 + 1, 0, 0)}}, true}};
}

// A response changes the particle's path, but only the segments it touched or crossed as it
// entered the stage respond: here the push along the floor would carry it across the wall.
TEST_F(CollisionModifierTest, AResponseMakesNoFurtherSegmentACandidate) {
    for (const SegmentSearch& search : segmentSearches()) {
        SCOPED_TRACE(search.name);
        // The type's friction of 1 times the line's default of 0 is 0, so the force slides without
        // loss: 20 * 0.5 = 10.
        resetEffect(1.0, 1.0);
        addLine({glm::dvec3(-1, 0, 0), glm::dvec3(1, 0, 0)});
        addLine({glm::dvec3(0.3, -1, 0), glm::dvec3(0.3, 1, 0)});
        for (const auto& line : search.extraLines) {
            addLine(line);
        }
        // Touching the floor (distance 0.1, radius 0.2), its path ends at (0.2, 0), short of the
        // wall; the force along the floor then adds (10, 0), whose path crosses the wall.
        const ParticleState after = collideOne({glm::dvec3(0, 0.1, 0), glm::dvec3(0, -1, 0), glm::dvec3(20, 0, 0)});
        // The modifier still holds what collideOne prepared, so this confirms that the round
        // really used the search it is named after.
        EXPECT_EQ(modifier.searchesAllSegments(), search.everySegment);
        EXPECT_EQ(modifier.line2dColliderObjects().size() > CollisionModifier::directSegmentLimit,
                  !search.extraLines.empty());
        // The wall would have turned x into -10. At speed 10 the step covers 1.0 plus 0.2 from the
        // force, far past the wall at 0.3.
        expectNear(after.velocity, glm::dvec3(10, 1, 0));
        expectNear(after.position, glm::dvec3(0, 0.2, 0));
    }
}

// Corners and narrow wedges, where particles touch or cross several segments in one step: the
// ways of searching the segments give the same particles, bit for bit.
TEST_F(CollisionModifierTest, MultiHitStepsAreTheSameWhicheverWayTheSegmentsAreSearched) {
    constexpr std::uint32_t n = 2000;
    std::vector<ParticleCollection> results;
    for (const SegmentSearch& search : segmentSearches()) {
        SCOPED_TRACE(search.name);
        resetEffect(0.9, 0.5);
        // A closed box, a zigzag inside it and a slanted line near its floor: 4 + 5 + 1 = 10
        // segments with many corners and narrow gaps.
        addLine({glm::dvec3(-1, -1, 0), glm::dvec3(1, -1, 0), glm::dvec3(1, 1, 0), glm::dvec3(-1, 1, 0),
                 glm::dvec3(-1, -1, 0)},
                0.8, 0.3);
        addLine({glm::dvec3(-1, 0.6, 0), glm::dvec3(-0.6, -0.2, 0), glm::dvec3(-0.2, 0.6, 0), glm::dvec3(0.2, -0.2, 0),
                 glm::dvec3(0.6, 0.6, 0), glm::dvec3(1, -0.2, 0)},
                1.0, 0.0);
        addLine({glm::dvec3(-0.8, -0.5, 0), glm::dvec3(0.8, -0.45, 0)}, 0.6, 0.0);
        // The extra lines are added last, so the shared segments keep the same places in the list
        // and respond in the same order in each round.
        for (const auto& line : search.extraLines) {
            addLine(line);
        }
        ParticleCollection particles = variedParticles(n, 23);
        ParticleCollection::WritePtr p = particles.writePtr(0);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Shrinks the cloud towards the box so that many particles come near several segments
            // at once.
            p.globalPosition[i] *= 0.55;
            p.size[i] = glm::abs(p.size[i]) * 0.3;
            p.velocity[i] *= 4.0;
        }
        // Starts from the same particles and takes over the three changed fields. This must happen
        // before the run, which writes into the source of these copies.
        ParticleCollection expected = variedParticles(n, 23);
        std::copy_n(p.globalPosition, n, expected.writePtr(0).globalPosition);
        std::copy_n(p.size, n, expected.writePtr(0).size);
        std::copy_n(p.velocity, n, expected.writePtr(0).velocity);

        modifier.prepare(effect, context);
        ASSERT_EQ(modifier.searchesAllSegments(), search.everySegment);
        ASSERT_EQ(modifier.line2dColliderObjects().size() > CollisionModifier::directSegmentLimit,
                  !search.extraLines.empty());
        modifier.run(&effect, context, ParticleRuntimeId(0, typeId), particles.writePtr(0), n);
        // More than 100 of the 2000 particles must have several candidates, otherwise the test
        // would hardly touch what it is about.
        EXPECT_GT(collideWithInitialCandidates(modifier, type(), context, expected, n), n / 20);
        EXPECT_TRUE(sameParticles(particles, expected, n));
        results.push_back(std::move(particles));
    }
    // The direct search in results[0] is the yardstick. Each round was already checked against the
    // reference; this compares the rounds with one another.
    for (std::size_t k = 1; k < results.size(); ++k) {
        EXPECT_TRUE(sameParticles(results[0], results[k], n)) << segmentSearches()[k].name;
    }
}

TEST_F(CollisionModifierTest, NothingChangesForCountZeroAndTwoRangesEqualOneCall) {
    for (int k = 0; k < 12; ++k) {
        const double y = -2.0 + 0.5 * k;
        addLine({glm::dvec3(-2, y, 0), glm::dvec3(0, y + 0.3, 0), glm::dvec3(2, y - 0.2, 0)}, 0.7, 0.2);
    }
    modifier.prepare(effect, context);
    const ParticleRuntimeId id(0, typeId);
    ParticleCollection untouched = variedParticles(300);
    ParticleCollection zero = variedParticles(300);
    // A count of 0 must leave even the first particle alone, although the pointer to it is valid.
    modifier.run(&effect, context, id, zero.writePtr(0), 0);
    EXPECT_TRUE(sameParticles(zero, untouched, 300));

    ParticleCollection whole = variedParticles(300);
    ParticleCollection split = variedParticles(300);
    modifier.run(&effect, context, id, whole.writePtr(0), 300);
    modifier.run(&effect, context, id, split.writePtr(0), 120);
    // The pointer starts at particle 120 and the count is what is left, 300 - 120 = 180. Equal
    // results mean that no particle depends on its neighbours or on its index within the range, so
    // a range may be split at will.
    modifier.run(&effect, context, id, split.writePtr(120), 180);
    EXPECT_TRUE(sameParticles(whole, split, 300));
    EXPECT_FALSE(sameParticles(whole, untouched, 300));
}

}

namespace {

// Only asks that nothing throws; the resulting numbers are not checked, since there is no useful
// value to expect from such input.
TEST_F(CollisionModifierTest, NonFiniteParticlesAndDegenerateCollidersNeitherThrowNorTrap) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<glm::dvec3> many;
    for (int k = 0; k < 30; ++k) {
        // NaN in each third x and infinity in each fifth y leave some neighbouring points finite,
        // so good and bad segments come from the same line.
        many.emplace_back(k % 3 == 0 ? nan : 0.1 * k, k % 5 == 0 ? inf : 0.3 * (k % 4), 0.0);
    }
    // A duration of 0 makes the collider's life a division by 0.
    addLine(many).duration(0.0);
    // The length from -1e308 to 1e308 is beyond the largest double and overflows to infinity.
    addLine({glm::dvec3(-1e308, 0, 0), glm::dvec3(1e308, 0, 0), glm::dvec3(1e308, 1, 0)});
    addPlane(glm::dvec3(0.0), glm::dvec3(0.0), glm::dvec3(0.0));
    addPlane(glm::dvec3(nan), glm::dvec3(nan), glm::dvec3(1.0));

    std::vector<ParticleState> states;
    // Each field below starts at a different offset into this list, so within one particle NaN,
    // infinite, huge and plain values meet, and over seven particles each field takes every value.
    const double odd[] = {nan, inf, -inf, 1e308, -1e308, 0.0, 0.5};
    for (int i = 0; i < 14; ++i) {
        states.push_back({glm::dvec3(odd[i % 7], odd[(i + 1) % 7], 0.0), glm::dvec3(odd[(i + 2) % 7]),
                          glm::dvec3(odd[(i + 3) % 7]), glm::dvec3(odd[(i + 4) % 7]), odd[(i + 5) % 7]});
    }
    EXPECT_NO_THROW(collide(states));
    // Now time and step are bad as well, which carries NaN and infinity into the curves and the
    // paths.
    context = RuntimeContext(nan, inf);
    EXPECT_NO_THROW(collide(states));
    // The same scene in 3D: the lines drop out and the two bad planes are what the particles meet.
    effect.enable3d(true);
    EXPECT_NO_THROW(collide(states));

    // Through the grid, which the far line above made the step do without.
    effect.enable3d(false);
    // Index 1 is the line that reaches to 1e308. The line with NaN points stays, so the grid has
    // to cope with it.
    effect.sceneGraph().removeIndex(1);
    std::vector<glm::dvec3> zigzag;
    for (int k = 0; k <= 20; ++k) {
        zigzag.emplace_back(0.2 * k - 2.0, 0.3 * (k % 2), 0.0);
    }
    // 20 more finite segments lift the count over the direct limit, so that the grid is really
    // used.
    addLine(zigzag);
    context = RuntimeContext(0.5, 0.1);
    EXPECT_NO_THROW(collide(states));
    // The flags come from the prepare inside the last collide and prove that this pass went
    // through the grid.
    EXPECT_FALSE(modifier.searchesAllSegments());
    EXPECT_GT(modifier.line2dColliderObjects().size(), CollisionModifier::directSegmentLimit);
}

}
