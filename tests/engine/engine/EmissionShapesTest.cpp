/*
 * Tests the points that EmissionShapes emits for line, ellipse, rectangle, cuboid, ellipsoid,
 * cylinder and path, along with its rotation and grid helpers. Two pieces of state run through the
 * calls: the random engine, which the shapes object draws from and the caller can still inspect,
 * and a grid cursor that the caller passes by reference. The draw tests recompute each point from
 * a second engine with the same seed, so both the formula and the sequence of draws are fixed. The
 * grid tests start from a chosen cursor and check the cells visited and the wrap-around. The
 * geometry tests look at many points from a fixed seed and compare counts or means with wide
 * margins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/common/GlmPrint.h"
#include "tests/engine/engine/VectorExpectations.h"
#include "engine/common/Curve.h"
#include "engine/common/Transform.h"
#include "engine/engine/EmissionShapes.h"
#include "engine/engine/Random.h"

using emberlume::Curve;
using emberlume::EmissionShapes;
using emberlume::ParticleEmitter;
using Distribution = ParticleEmitter::Distribution;
using GridOrder = ParticleEmitter::GridOrder;
namespace rnd = emberlume::random;

namespace {

using emberlume::test::expectNear;
using emberlume::test::tolerance;

constexpr double twoPi = 6.283185307179586;

// A shape call on `shapes` and the expected point computed from a twin engine that replays
// each distribution's draws in their fixed order.
struct DrawRow {
    std::string name;
    // The second argument is the grid cursor. It is passed by reference because an ordered grid
    // moves it on with each call; the rows replayed here draw at random instead.
    std::function<glm::dvec3(EmissionShapes&, std::uint32_t&)> emit;
    // Takes the twin by reference so that its draws advance it for the next point. A copy would
    // replay the same numbers on each call.
    std::function<glm::dvec3(std::mt19937&)> expected;
};

// Emits 20 points per seed and compares each with the row's own calculation. Both engines start
// equal and are never reset between points, so one draw too many or too few shifts the points that
// follow. The final engine comparison also catches a surplus draw that leaves the last point
// unchanged.
void checkDrawRows(const std::vector<DrawRow>& rows) {
    for (const DrawRow& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::uint32_t seed : {5489u, 17u, 2024u}) {
            std::mt19937 engine(seed);
            std::mt19937 twin(seed);
            EmissionShapes shapes(engine);
            std::uint32_t cursor = 0;
            for (int k = 0; k < 20; ++k) {
                const glm::dvec3 actual = row.emit(shapes, cursor);
                expectNear(actual, row.expected(twin));
            }
            // Same number of engine outputs consumed.
            EXPECT_EQ(engine, twin);
        }
    }
}

double u(std::mt19937& e) { return rnd::canonical(e); }
double U(std::mt19937& e, double a, double b) { return rnd::uniform(e, a, b); }
double N(std::mt19937& e, double a, double b) { return rnd::normal(e, a, b); }
// A random grid coordinate as a fraction of its axis: n = 5 gives 0, 0.25, 0.5, 0.75 or 1. The
// divisor is made a double because integer division would leave only 0 and 1. n must be at least
// 2, since n = 1 divides zero by zero.
double cell(std::mt19937& e, int n) { return rnd::uniformInt(e, 0, n - 1) / double(n - 1); }

glm::dvec3 disc(double r, double a) { return glm::dvec3(r * std::cos(a), r * std::sin(a), 0.0); }
// phi turns around the z axis and theta is measured down from +z, so theta = 0 gives (0, 0, r) and
// theta = pi gives (0, 0, -r).
glm::dvec3 sphere(double r, double phi, double theta) {
    return glm::dvec3(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta));
}

// The extents differ from axis to axis, so a result with two axes swapped does not match the
// expected point.
const glm::dvec3 size3(3.0, 2.0, 5.0);
const glm::dvec2 size2(3.0, 2.0);

}

// --- draw order: every distribution replayed on a twin engine ---

TEST(EmissionShapesDraws, SegmentDrawsInOrder) {
    const double L = 4.0;
    // Builds the call for one distribution. The returned lambda copies d because it outlives this
    // function's parameter.
    auto segment = [L](Distribution d) {
        return [L, d](EmissionShapes& s, std::uint32_t& g) { return s.emitOnSegment(L, d, GridOrder::x_y_z, 5, g); };
    };
    // L is the full length of the line: values are taken between -L and L and then halved, so L =
    // 4 gives y between -2 and 2. A line has no separate edge to sample, so boundary expects the
    // same draw as uniform.
    checkDrawRows({
        {"uniform", segment(Distribution::uniform), [L](auto& e) { return glm::dvec3(0, U(e, -L, L) * 0.5, 0); }},
        {"boundary", segment(Distribution::boundary), [L](auto& e) { return glm::dvec3(0, U(e, -L, L) * 0.5, 0); }},
        {"center", segment(Distribution::center), [L](auto& e) { return glm::dvec3(0, N(e, -L, L) * 0.5, 0); }},
        {"hole", segment(Distribution::hole),
         [L](auto& e) {
             // Drawn once and kept, since the value is used in both the test and the result. The
             // formula turns the bell curve inside out: with L = 4, c = 1 gives 1.5 and c = -1
             // gives -1.5, while c = 0 lands on the end at -2.
             const double c = N(e, -L, L);
             return glm::dvec3(0, c > 0 ? (L - c) * 0.5 : -(c + L) * 0.5, 0);
         }},
        {"grid_random", segment(Distribution::grid_random),
         [L](auto& e) { return glm::dvec3(0, (cell(e, 5) * 2 * L - L) * 0.5, 0); }},
    });
}

TEST(EmissionShapesDraws, EllipseDrawsInOrder) {
    const double w = size2.x, h = size2.y;
    auto ellipse = [](Distribution d) {
        return [d](EmissionShapes& s, std::uint32_t& g) { return s.emitInEllipse(size2, d, GridOrder::x_y_z, 3, 4, g); };
    };
    // Stretches a point of the unit disc by half the width and half the height, so radius 1 falls
    // on the ellipse's outline.
    auto scaled = [w, h](glm::dvec3 p) { return glm::dvec3(p.x * w * 0.5, p.y * h * 0.5, 0); };
    // Replays the accept-or-retry loop. A refused try still uses up three draws (radius, angle,
    // threshold), so the twin has to repeat the refused ones too or it falls out of step.
    auto rejection = [scaled](bool centre) {
        return [scaled, centre](std::mt19937& e) {
            for (;;) {
                // The square root spreads points evenly over the area, because a disc's area grows
                // with the square of its radius. The radius is held in a local so that it is drawn
                // before the angle: C++ does not fix the order in which function arguments are
                // evaluated.
                const double r = std::sqrt(u(e));
                const glm::dvec3 p = disc(r, u(e) * twoPi);
                const double t = u(e);
                const double r2 = p.x * p.x + p.y * p.y;
                // Compares squares, which amounts to r <= t for the centre and t <= r for the
                // hole. With r = 0.6 and t = 0.5, 0.36 is above 0.25, so the hole keeps the point
                // and the centre tries again.
                if (centre ? r2 <= t * t : t * t <= r2) {
                    return scaled(p);
                }
            }
        };
    };
    checkDrawRows({
        {"uniform", ellipse(Distribution::uniform),
         [scaled](auto& e) {
             const double r = std::sqrt(u(e));
             return scaled(disc(r, u(e) * twoPi));
         }},
        {"center", ellipse(Distribution::center), rejection(true)},
        {"hole", ellipse(Distribution::hole), rejection(false)},
        {"boundary", ellipse(Distribution::boundary), [scaled](auto& e) { return scaled(disc(1, u(e) * twoPi)); }},
        {"grid_random draws X then Y", ellipse(Distribution::grid_random),
         [scaled](auto& e) {
             const double r = cell(e, 3);
             // Four angle cells cover three quarters of a turn, giving 0, 90, 180 and 270 degrees.
             // Spreading them over the full turn would make the last cell repeat the first. The
             // factor 0.75 belongs to the grid size 4 and must change with it.
             return scaled(disc(r, (0.75 * twoPi) * cell(e, 4)));
         }},
    });
}

TEST(EmissionShapesDraws, RectangleDrawsInOrder) {
    const double w = size2.x, h = size2.y;
    auto rectangle = [](Distribution d) {
        return [d](EmissionShapes& s, std::uint32_t& g) {
            return s.emitInRectangle(size2, d, GridOrder::x_y_z, 3, 4, g);
        };
    };
    checkDrawRows({
        {"uniform draws y first", rectangle(Distribution::uniform),
         [w, h](auto& e) {
             // Held in a local to force y before x. With both draws inside the vec3 call, the
             // compiler could evaluate them in either order.
             const double y = U(e, -h, h);
             return glm::dvec3(U(e, -w, w) * 0.5, y * 0.5, 0);
         }},
        {"center draws y first", rectangle(Distribution::center),
         [w, h](auto& e) {
             const double y = N(e, -h, h);
             return glm::dvec3(N(e, -w, w) * 0.5, y * 0.5, 0);
         }},
        {"hole", rectangle(Distribution::hole),
         [w, h](auto& e) {
             for (;;) {
                 const double y = 2 * u(e) - 1;
                 const double x = 2 * u(e) - 1;
                 const double t = u(e);
                 // The squared distance reaches 2 at a corner, so halving it gives the chance of
                 // keeping the point: 0.25 at (0.5, 0.5), 0.5 at the middle of an edge and 1 at a
                 // corner.
                 if (t <= (x * x + y * y) * 0.5) {
                     return glm::dvec3(x * w * 0.5, y * h * 0.5, 0);
                 }
             }
         }},
        {"boundary", rectangle(Distribution::boundary),
         [w, h](auto& e) {
             // One draw picks a position along the perimeter, so longer edges get more points. The
             // walk covers left, top, right and bottom in turn. With w = 3 and h = 2 the perimeter
             // is 10 and the limits are 2, 5 and 7; t = 6 is 1 along the right edge, which gives
             // (1.5, 0).
             const double t = u(e) * 2 * (w + h);
             if (t < h) return glm::dvec3(-w / 2, -h / 2 + t, 0);
             if (t < w + h) return glm::dvec3(-w / 2 + (t - h), h / 2, 0);
             if (t < w + 2 * h) return glm::dvec3(w / 2, -h / 2 + (t - (w + h)), 0);
             return glm::dvec3(-w / 2 + (t - (w + 2 * h)), -h / 2, 0);
         }},
        {"grid_random draws Y then X", rectangle(Distribution::grid_random),
         [w, h](auto& e) {
             const double fy = cell(e, 4);
             const double fx = cell(e, 3);
             return glm::dvec3((fx * 2 * w - w) * 0.5, (fy * 2 * h - h) * 0.5, 0);
         }},
    });
}

TEST(EmissionShapesDraws, CuboidDrawsInOrder) {
    const double w = size3.x, h = size3.y, d = size3.z;
    auto cuboid = [](Distribution dist) {
        return [dist](EmissionShapes& s, std::uint32_t& g) {
            return s.emitInCuboid(size3, dist, GridOrder::x_y_z, 3, 4, 5, g);
        };
    };
    checkDrawRows({
        {"uniform draws z, y, x", cuboid(Distribution::uniform),
         [=](auto& e) {
             // z and y are stored first, leaving x as the single draw inside the constructor call,
             // so the order z, y, x does not depend on argument evaluation.
             const double z = U(e, -d, d);
             const double y = U(e, -h, h);
             return glm::dvec3(U(e, -w, w), y, z) * 0.5;
         }},
        {"center draws z, y, x", cuboid(Distribution::center),
         [=](auto& e) {
             const double z = N(e, -d, d);
             const double y = N(e, -h, h);
             return glm::dvec3(N(e, -w, w), y, z) * 0.5;
         }},
        {"hole", cuboid(Distribution::hole),
         [=](auto& e) {
             for (;;) {
                 const double z = 2 * u(e) - 1;
                 const double y = 2 * u(e) - 1;
                 const double x = 2 * u(e) - 1;
                 const double t = u(e);
                 // The sum of squares goes up to 3, so half of it can exceed 1. Points whose sum
                 // is 2 or more are therefore kept whatever t is, while (0.5, 0.5, 0.5) is kept
                 // with a chance of 0.375.
                 if (t <= 0.5 * (x * x + y * y + z * z)) {
                     return glm::dvec3(x * w, y * h, z * d) * 0.5;
                 }
             }
         }},
        {"boundary picks a face, then two coordinates", cuboid(Distribution::boundary),
         [=](auto& e) {
             // Faces 0 and 1 are the x sides, 2 and 3 the y sides, 4 and 5 the z sides; an even
             // number means the negative side. The face is picked by number and not by area. Face
             // 3 fixes y at +h, which the final halving turns into 1 for h = 2.
             const int face = rnd::uniformInt(e, 0, 5);
             const double sign = face % 2 ? 1.0 : -1.0;
             glm::dvec3 p;
             if (face < 2) {
                 p.x = sign * w;
                 // The two free coordinates are drawn in the order z, y, x with the fixed one left
                 // out, the same order as in the uniform case. Swapping these statements would
                 // break the replay.
                 p.z = U(e, -d, d);
                 p.y = U(e, -h, h);
             } else if (face < 4) {
                 p.y = sign * h;
                 p.z = U(e, -d, d);
                 p.x = U(e, -w, w);
             } else {
                 p.z = sign * d;
                 p.y = U(e, -h, h);
                 p.x = U(e, -w, w);
             }
             return p * 0.5;
         }},
        {"grid_random draws Z, Y, X", cuboid(Distribution::grid_random),
         [=](auto& e) {
             const double fz = cell(e, 5);
             const double fy = cell(e, 4);
             const double fx = cell(e, 3);
             return glm::dvec3(fx * 2 * w - w, fy * 2 * h - h, fz * 2 * d - d) * 0.5;
         }},
    });
}

TEST(EmissionShapesDraws, EllipsoidDrawsInOrder) {
    auto ellipsoid = [](Distribution d) {
        return [d](EmissionShapes& s, std::uint32_t& g) {
            return s.emitInEllipsoid(size3, d, GridOrder::x_y_z, 3, 4, 5, g);
        };
    };
    // A point of the unit ball from three draws: radius, turn, then polar angle. Taking acos of a
    // value spread evenly over -1 to 1 makes the height even, which keeps directions from crowding
    // at the poles.
    auto uniformPoint = [](std::mt19937& e) {
        const double r = std::sqrt(u(e));
        const double phi = u(e) * twoPi;
        return sphere(r, phi, std::acos(2 * u(e) - 1));
    };
    auto rejection = [uniformPoint](bool centre) {
        return [uniformPoint, centre](std::mt19937& e) {
            for (;;) {
                const glm::dvec3 p = uniformPoint(e);
                const double t = u(e);
                const double r2 = p.x * p.x + p.y * p.y + p.z * p.z;
                // The threshold is the cube of the draw, where the ellipse uses its square. For t
                // = 0.5 that is 0.125, so the centre keeps radii up to about 0.354 and the hole
                // keeps those from there outwards.
                if (centre ? r2 <= t * t * t : t * t * t <= r2) {
                    return p * size3 * 0.5;
                }
            }
        };
    };
    checkDrawRows({
        {"uniform", ellipsoid(Distribution::uniform), [=](auto& e) { return uniformPoint(e) * size3 * 0.5; }},
        {"center", ellipsoid(Distribution::center), rejection(true)},
        {"hole", ellipsoid(Distribution::hole), rejection(false)},
        {"boundary", ellipsoid(Distribution::boundary),
         [](auto& e) {
             // The radius is fixed at 1 and takes no draw, so a boundary point uses two draws
             // against three for a uniform one.
             const double phi = u(e) * twoPi;
             return sphere(1, phi, std::acos(2 * u(e) - 1)) * size3 * 0.5;
         }},
        {"grid_random draws X, Y, Z", ellipsoid(Distribution::grid_random),
         [](auto& e) {
             const double r = cell(e, 3);
             const double phi = (0.75 * twoPi) * cell(e, 4);
             // The polar grid spans the whole half turn: five cells give 0, 45, 90, 135 and 180
             // degrees. Unlike the turn around the axis, its first and last cells are different
             // points, so none has to be left out.
             return sphere(r, phi, 3.141592653589793 * cell(e, 5)) * size3 * 0.5;
         }},
    });
}

TEST(EmissionShapesDraws, CylinderDrawsInOrder) {
    const double w = size3.x, h = size3.y, d = size3.z;
    auto cylinder = [](Distribution dist) {
        return [dist](EmissionShapes& s, std::uint32_t& g) {
            return s.emitInCylinder(size3, dist, GridOrder::x_y_z, 3, 4, 5, g);
        };
    };
    // Joins a unit disc point and a height between -1 and 1, then scales all three by the half
    // extents.
    auto point = [](glm::dvec3 p, double z) { return glm::dvec3(p.x, p.y, z) * size3 * 0.5; };
    auto rejection = [point](bool centre) {
        return [point, centre](std::mt19937& e) {
            // The height is drawn once, before the loop. A refused try draws only radius, angle
            // and threshold again; moving this line into the loop would change the number of
            // draws.
            const double z = 2 * u(e) - 1;
            for (;;) {
                const double r = std::sqrt(u(e));
                const glm::dvec3 p = disc(r, u(e) * twoPi);
                const double t = u(e);
                const double r2 = p.x * p.x + p.y * p.y;
                if (centre ? r2 <= t * t : t * t <= r2) {
                    return point(p, z);
                }
            }
        };
    };
    checkDrawRows({
        {"uniform draws height, angle, radius", cylinder(Distribution::uniform),
         [point](auto& e) {
             const double z = 2 * u(e) - 1;
             // Here the angle comes before the radius, the reverse of the rejection loop above, so
             // it needs its own local.
             const double phi = u(e) * twoPi;
             return point(disc(std::sqrt(u(e)), phi), z);
         }},
        {"center", cylinder(Distribution::center), rejection(true)},
        {"hole", cylinder(Distribution::hole), rejection(false)},
        {"boundary", cylinder(Distribution::boundary),
         [=](auto& e) {
             const double A = 3.141592653589793 * w * h;
             // Picks a part by weight: A for each cap and the remainder for the side. With size3,
             // A is about 18.8 and the total about 116.2, so t = 30 lies between A and 2A and
             // selects the top cap. Each branch then takes one draw, followed by the angle, so a
             // point costs three draws whichever part is chosen.
             const double t = u(e) * (3.141592653589793 * (w + h) * d + 2 * A);
             double z = 0, r = 1;
             if (t < A) {
                 z = -1;
                 // A cap is filled like a disc, with the square root for an even spread. The side
                 // keeps r = 1 and draws a height instead.
                 r = std::sqrt(u(e));
             } else if (t < 2 * A) {
                 z = 1;
                 r = std::sqrt(u(e));
             } else {
                 z = 2 * u(e) - 1;
             }
             return point(disc(r, u(e) * twoPi), z);
         }},
        {"grid_random draws X, Y, Z", cylinder(Distribution::grid_random),
         [point](auto& e) {
             const double r = cell(e, 3);
             const double phi = (0.75 * twoPi) * cell(e, 4);
             return point(disc(r, phi), 2 * cell(e, 5) - 1);
         }},
    });
}

TEST(EmissionShapesDraws, PathReadsTheCacheAtTheDrawnParameter) {
    // A straight path along x from 0 to 1: the sample's x is the parameter, truncated to a
    // cache entry.
    Curve<glm::dvec3> path;
    path.addPoint(0.0, glm::dvec3(0.0, 1.0, 0.0));
    path.addPoint(1.0, glm::dvec3(1.0, 1.0, 0.0));
    const glm::dvec3 scale(2.0, 3.0, 4.0);
    // The scale is applied per component after the curve is read, so with this path t = 0.5 gives
    // about (1, 3, 0).
    auto sample = [&](double t) { return path.at(t) * scale; };
    auto onPath = [&](Distribution d) {
        // Only d is copied, because it is a parameter that is gone when the lambda runs. The path
        // and the scale belong to the test and outlive the rows.
        return [&, d](EmissionShapes& s, std::uint32_t& g) { return s.emitOnPath(scale, path, d, GridOrder::z_y_x, 5, g); };
    };
    checkDrawRows({
        {"uniform", onPath(Distribution::uniform), [&](auto& e) { return sample(u(e)); }},
        {"boundary", onPath(Distribution::boundary), [&](auto& e) { return sample(u(e)); }},
        {"center", onPath(Distribution::center), [&](auto& e) { return sample(N(e, 0, 1)); }},
        {"hole", onPath(Distribution::hole),
         [&](auto& e) {
             // Mirrors each half of the range so that values near the middle go to the ends: 0.7
             // becomes 0.8, 0.2 becomes 0.3, and 0.5 becomes 0.
             const double c = N(e, 0, 1);
             return sample(c > 0.5 ? (1 - c) + 0.5 : 0.5 - c);
         }},
        {"grid_random", onPath(Distribution::grid_random), [&](auto& e) { return sample(cell(e, 5)); }},
    });
}

// --- what draws nothing ---

TEST(EmissionShapesDraws, PointAndUnknownValuesDrawNothing) {
    // Default seeded, so a comparison with a freshly built engine at the end shows whether a draw
    // took place.
    std::mt19937 engine;
    EmissionShapes shapes(engine);
    ParticleEmitter emitter;
    std::uint32_t cursor = 0;
    EXPECT_EQ(shapes.emit(emitter, size3, cursor), glm::dvec3(0.0));
    emitter.shape(static_cast<ParticleEmitter::Shape>(8));
    EXPECT_EQ(shapes.emit(emitter, size3, cursor), glm::dvec3(0.0));

    const auto unknown = static_cast<Distribution>(6);
    EXPECT_EQ(shapes.emitOnSegment(2, unknown, GridOrder::x_y_z, 5, cursor), glm::dvec3(0.0));
    EXPECT_EQ(shapes.emitInEllipse(size2, unknown, GridOrder::x_y_z, 5, 5, cursor), glm::dvec3(0.0));
    EXPECT_EQ(shapes.emitInRectangle(size2, unknown, GridOrder::x_y_z, 5, 5, cursor), glm::dvec3(0.0));
    EXPECT_EQ(shapes.emitInEllipsoid(size3, unknown, GridOrder::x_y_z, 5, 5, 5, cursor), glm::dvec3(0.0));
    EXPECT_EQ(shapes.emitInCuboid(size3, unknown, GridOrder::x_y_z, 5, 5, 5, cursor), glm::dvec3(0.0));
    EXPECT_EQ(shapes.emitInCylinder(size3, unknown, GridOrder::x_y_z, 5, 5, 5, cursor), glm::dvec3(0.0));
    // On the path an unknown distribution gives the path's start.
    Curve<glm::dvec3> path;
    path.addPoint(0.0, glm::dvec3(1.0, 2.0, 3.0));
    path.addPoint(1.0, glm::dvec3(9.0));
    // The scale still applies to the fallback point: the start (1, 2, 3) times 2 gives (2, 4, 6).
    EXPECT_EQ(shapes.emitOnPath(glm::dvec3(2.0), path, unknown, GridOrder::x_y_z, 5, cursor), glm::dvec3(2, 4, 6));

    EXPECT_EQ(engine, std::mt19937());
    // An unknown distribution leaves the cursor alone, in contrast to an unknown grid order, which
    // still advances it.
    EXPECT_EQ(cursor, 0u);
}

TEST(EmissionShapesDraws, ALineOfLengthZeroGivesTheOriginForEveryDistribution) {
    std::mt19937 engine;
    EmissionShapes shapes(engine);
    std::uint32_t cursor = 0;
    // Runs through the values 0 to 5, with 6 being the first one treated as unknown elsewhere. A
    // NaN from the zero length would fail too, since it compares unequal to 0.
    for (int d = 0; d <= 5; ++d) {
        SCOPED_TRACE("distribution " + std::to_string(d));
        const glm::dvec3 p = shapes.emitOnSegment(0.0, static_cast<Distribution>(d), GridOrder::x_y_z, 5, cursor);
        EXPECT_EQ(p.x, 0.0);
        EXPECT_EQ(std::abs(p.y), 0.0);
        EXPECT_EQ(p.z, 0.0);
    }
}

// --- the ordered grid ---

TEST(EmissionShapesGrid, OrderedRectangleVisitsCellsInTheGridOrder) {
    struct Row {
        std::string name;
        GridOrder order;
        std::vector<glm::dvec2> expected;
    };
    // With 3 by 2 cells, x takes -2, 0 and 2 and y takes -1 and 1. Each row lists the six cells
    // and then the first one again to show the wrap.
    const double w = 4.0, h = 2.0;
    const std::vector<Row> rows = {
        {"x fastest", GridOrder::x_y_z, {{-2, -1}, {0, -1}, {2, -1}, {-2, 1}, {0, 1}, {2, 1}, {-2, -1}}},
        {"y fastest", GridOrder::y_x_z, {{-2, -1}, {-2, 1}, {0, -1}, {0, 1}, {2, -1}, {2, 1}, {-2, -1}}},
        {"z skipped, x first", GridOrder::z_x_y, {{-2, -1}, {0, -1}, {2, -1}, {-2, 1}, {0, 1}, {2, 1}, {-2, -1}}},
        {"z skipped, y first", GridOrder::z_y_x, {{-2, -1}, {-2, 1}, {0, -1}, {0, 1}, {2, -1}, {2, 1}, {-2, -1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::mt19937 engine;
        EmissionShapes shapes(engine);
        std::uint32_t cursor = 0;
        for (const glm::dvec2& expected : row.expected) {
            EXPECT_EQ(shapes.emitInRectangle(glm::dvec2(w, h), Distribution::grid_ordered, row.order, 3, 2, cursor),
                      glm::dvec3(expected, 0.0));
        }
        // Seven calls on six cells leave the cursor at 1. It is kept within the grid and does not
        // grow without limit.
        EXPECT_EQ(cursor, 1u);
        EXPECT_EQ(engine, std::mt19937());
    }
}

TEST(EmissionShapesGrid, OrderedCuboidFollowsAllSixOrders) {
    struct Row {
        GridOrder order;
        // The cell (x, y, z) at cursor 1 and at cursor 2 of a 2 x 3 x 4 grid.
        glm::dvec3 second;
        // Tells when the second axis starts to move. x has two cells, so cursor 2 already carries
        // into the next axis; y and z have more, so cursor 2 is still on the first axis of the
        // order.
        glm::dvec3 third;
    };
    const std::vector<Row> rows = {
        {GridOrder::x_y_z, {1, 0, 0}, {0, 1, 0}}, {GridOrder::x_z_y, {1, 0, 0}, {0, 0, 1}},
        {GridOrder::y_x_z, {0, 1, 0}, {0, 2, 0}}, {GridOrder::y_z_x, {0, 1, 0}, {0, 2, 0}},
        {GridOrder::z_x_y, {0, 0, 1}, {0, 0, 2}}, {GridOrder::z_y_x, {0, 0, 1}, {0, 0, 2}},
    };
    // Must match the grid sizes passed to emitInCuboid below, as the expected points are computed
    // from it.
    const glm::dvec3 cells(2, 3, 4);
    const glm::dvec3 size(1.0, 2.0, 3.0);
    // Maps a cell to its point, with the first and last cells on the faces. Cell (1, 0, 0) gives
    // (0.5, -1, -1.5) for this size.
    auto pointOfCell = [&](glm::dvec3 c) { return (c / (cells - 1.0) * 2.0 * size - size) * 0.5; };
    for (const Row& row : rows) {
        SCOPED_TRACE("order " + std::to_string(static_cast<int>(row.order)));
        std::mt19937 engine;
        EmissionShapes shapes(engine);
        std::uint32_t cursor = 0;
        auto next = [&] { return shapes.emitInCuboid(size, Distribution::grid_ordered, row.order, 2, 3, 4, cursor); };
        expectNear(next(), pointOfCell({0, 0, 0}));
        expectNear(next(), pointOfCell(row.second));
        expectNear(next(), pointOfCell(row.third));
        // The last of the 2 * 3 * 4 = 24 cells. It is the far corner in all six orders, and the
        // step after it returns the cursor to 0.
        cursor = 23;
        expectNear(next(), pointOfCell({1, 2, 3}));
        EXPECT_EQ(cursor, 0u);
    }
}

TEST(EmissionShapesGrid, EllipseAnglesNeverReachAFullTurn) {
    std::mt19937 engine;
    EmissionShapes shapes(engine);
    std::uint32_t cursor = 0;
    // Radius grid 2 (0 and 1), angle grid 4; y fastest walks the angles at radius 0 first.
    std::vector<glm::dvec3> points;
    for (int k = 0; k < 8; ++k) {
        // Here the grid's x axis is the radius and its y axis the angle. A size of 2 makes the
        // half extents 1, so the points are plain cosines and sines.
        points.push_back(shapes.emitInEllipse(glm::dvec2(2.0), Distribution::grid_ordered, GridOrder::y_x_z, 2, 4, cursor));
    }
    const std::vector<glm::dvec3> atRadiusOne = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int k = 0; k < 4; ++k) {
        // At radius 0 the four angles fall on the same point, yet each still takes up a cell and a
        // cursor step.
        expectNear(points[k], glm::dvec3(0.0));
        expectNear(points[k + 4], atRadiusOne[k]);
    }
}

TEST(EmissionShapesGrid, EllipsoidPolarGridIncludesBothPoles) {
    std::mt19937 engine;
    EmissionShapes shapes(engine);
    std::uint32_t cursor = 0;
    auto next = [&] {
        return shapes.emitInEllipsoid(glm::dvec3(2.0), Distribution::grid_ordered, GridOrder::z_y_x, 2, 2, 3, cursor);
    };
    // z fastest, then y, then x: the cursor is z + 3 y + 6 x.
    expectNear(next(), glm::dvec3(0.0));
    // 7 = 1 + 3 * 0 + 6 * 1, so the radius is 1, the turn 0 and the polar angle the middle of
    // three, 90 degrees. The cursor is set before each call because the call itself moves it.
    cursor = 7;
    expectNear(next(), glm::dvec3(1, 0, 0));
    cursor = 6;
    expectNear(next(), glm::dvec3(0, 0, 1));
    cursor = 8;
    expectNear(next(), glm::dvec3(0, 0, -1));
}

TEST(EmissionShapesGrid, OneAxisShapesIgnoreTheOrderAndWrapOverTheirCells) {
    std::mt19937 engine;
    EmissionShapes shapes(engine);
    std::uint32_t cursor = 0;
    std::vector<double> ys;
    for (int k = 0; k < 4; ++k) {
        ys.push_back(shapes.emitOnSegment(2.0, Distribution::grid_ordered, GridOrder::z_y_x, 3, cursor).y);
    }
    EXPECT_EQ(ys, (std::vector<double>{-1.0, 0.0, 1.0, -1.0}));

    Curve<glm::dvec3> path;
    path.addPoint(0.0, glm::dvec3(0.0));
    path.addPoint(1.0, glm::dvec3(1.0, 0.0, 0.0));
    // Four calls on three cells left the cursor at 1, so it is reset for the path.
    cursor = 0;
    std::vector<double> xs;
    for (int k = 0; k < 3; ++k) {
        // An order value that makes a rectangle return the origin has no effect here, as a path
        // has a single grid axis.
        xs.push_back(shapes.emitOnPath(glm::dvec3(1.0), path, Distribution::grid_ordered,
                                       static_cast<GridOrder>(42), 2, cursor).x);
    }
    EXPECT_EQ(xs, (std::vector<double>{0.0, 1.0, 0.0}));
}

TEST(EmissionShapesGrid, AnUnknownOrderGivesTheOriginAndStillAdvances) {
    std::mt19937 engine;
    EmissionShapes shapes(engine);
    // The last cell of the 2 by 2 grid, so the advance shows up as a wrap to 0. The cuboid then
    // starts from 0 and moves to 1.
    std::uint32_t cursor = 3;
    const auto order = static_cast<GridOrder>(6);
    EXPECT_EQ(shapes.emitInRectangle(size2, Distribution::grid_ordered, order, 2, 2, cursor), glm::dvec3(0.0));
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(shapes.emitInCuboid(size3, Distribution::grid_ordered, order, 2, 2, 2, cursor), glm::dvec3(0.0));
    EXPECT_EQ(cursor, 1u);
}

TEST(EmissionShapesGrid, DegenerateGridSizesTerminateWithFinitePoints) {
    std::mt19937 engine;
    EmissionShapes shapes(engine);
    // Each size strains the arithmetic differently: 0 means no cells to take a remainder by, 1
    // makes the divisor n - 1 zero, and the largest value makes the product of two sizes too big
    // for 32 bits.
    for (std::uint32_t n : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("grid size " + std::to_string(n));
        for (auto d : {Distribution::grid_random, Distribution::grid_ordered}) {
            // Starts far outside the small grids, at a value where adding one would wrap to 0. The
            // braced list below is evaluated from left to right, so the shapes use this cursor in
            // the order written.
            std::uint32_t cursor = 0xFFFFFFFFu;
            const std::vector<glm::dvec3> points = {
                shapes.emitOnSegment(2, d, GridOrder::x_y_z, n, cursor),
                shapes.emitInEllipse(size2, d, GridOrder::x_y_z, n, n, cursor),
                shapes.emitInRectangle(size2, d, GridOrder::x_y_z, n, n, cursor),
                shapes.emitInEllipsoid(size3, d, GridOrder::x_y_z, n, n, n, cursor),
                shapes.emitInCuboid(size3, d, GridOrder::x_y_z, n, n, n, cursor),
                shapes.emitInCylinder(size3, d, GridOrder::x_y_z, n, n, n, cursor),
            };
            for (const glm::dvec3& p : points) {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    << ::testing::PrintToString(p);
            }
        }
    }
    // A lone cell sits in the middle of its axis.
    std::uint32_t cursor = 0;
    EXPECT_EQ(shapes.emitInRectangle(size2, Distribution::grid_ordered, GridOrder::x_y_z, 1, 1, cursor),
              glm::dvec3(0.0));
}

TEST(EmissionShapesGrid, NegativeSizesWithNormalDrawsTerminate) {
    std::mt19937 engine;
    EmissionShapes shapes(engine);
    std::uint32_t cursor = 0;
    // A negative size turns the range around: for -2 it runs from 2 to -2. A loop waiting for a
    // value between such bounds would never end.
    for (auto d : {Distribution::center, Distribution::hole}) {
        for (int k = 0; k < 50; ++k) {
            // The limit is the full length, not half, because of the hole formula: with L = -2 and
            // c = 2, (L - c) * 0.5 is -2.
            EXPECT_LE(std::abs(shapes.emitOnSegment(-2.0, d, GridOrder::x_y_z, 5, cursor).y), 2.0);
            const glm::dvec3 r = shapes.emitInRectangle(glm::dvec2(-2.0, -4.0), d, GridOrder::x_y_z, 5, 5, cursor);
            EXPECT_LE(std::abs(r.x), 1.0);
            EXPECT_LE(std::abs(r.y), 2.0);
            const glm::dvec3 c = shapes.emitInCuboid(glm::dvec3(-2.0), d, GridOrder::x_y_z, 5, 5, 5, cursor);
            EXPECT_LE(std::abs(c.z), 1.0);
        }
    }
}

// --- geometry of the distributions ---

TEST(EmissionShapesGeometry, BoundaryPointsLieOnTheSurface) {
    std::mt19937 engine(99);
    EmissionShapes shapes(engine);
    std::uint32_t cursor = 0;
    const double w = 3.0, h = 2.0, d = 5.0;
    int leftEdge = 0, topEdge = 0, rightEdge = 0, bottomEdge = 0;
    for (int k = 0; k < 2000; ++k) {
        const glm::dvec3 e = shapes.emitInEllipse(size2, Distribution::boundary, GridOrder::x_y_z, 5, 5, cursor);
        EXPECT_NEAR(e.x * e.x / (w * w / 4) + e.y * e.y / (h * h / 4), 1.0, 1e-9);

        const glm::dvec3 r = shapes.emitInRectangle(size2, Distribution::boundary, GridOrder::x_y_z, 5, 5, cursor);
        // Adds 1 when the comparison holds. Exact equality works because the fixed coordinate is
        // exactly half the size, with no rounding from the walk along the edge.
        leftEdge += r.x == -w / 2;
        rightEdge += r.x == w / 2;
        topEdge += r.y == h / 2;
        bottomEdge += r.y == -h / 2;
        EXPECT_TRUE(std::abs(r.x) == w / 2 || std::abs(r.y) == h / 2) << ::testing::PrintToString(r);

        const glm::dvec3 c = shapes.emitInCuboid(size3, Distribution::boundary, GridOrder::x_y_z, 5, 5, 5, cursor);
        EXPECT_TRUE(std::abs(c.x) == w / 2 || std::abs(c.y) == h / 2 || std::abs(c.z) == d / 2);

        const glm::dvec3 s = shapes.emitInEllipsoid(size3, Distribution::boundary, GridOrder::x_y_z, 5, 5, 5, cursor);
        EXPECT_NEAR(s.x * s.x / (w * w / 4) + s.y * s.y / (h * h / 4) + s.z * s.z / (d * d / 4), 1.0, 1e-9);

        const glm::dvec3 y = shapes.emitInCylinder(size3, Distribution::boundary, GridOrder::x_y_z, 5, 5, 5, cursor);
        const double radial = y.x * y.x / (w * w / 4) + y.y * y.y / (h * h / 4);
        // A cylinder point may lie on the curved side, where the ellipse equation gives 1, or on a
        // cap, where only the height is fixed.
        EXPECT_TRUE(std::abs(radial - 1.0) < 1e-9 || std::abs(y.z) == d / 2);
    }
    // The perimeter walk reaches all four edges, in proportion to their lengths.
    EXPECT_GT(leftEdge, 200);
    // Of 2000 points on a perimeter of 10, about 400 are expected on each edge of length 2 and
    // about 600 on each of length 3, so the limits leave ample room for chance.
    EXPECT_GT(rightEdge, 200);
    EXPECT_GT(topEdge, 400);
    EXPECT_GT(bottomEdge, 400);
}

TEST(EmissionShapesGeometry, CentreAndHoleFavourOppositeRadii) {
    std::mt19937 engine(7);
    EmissionShapes shapes(engine);
    std::uint32_t cursor = 0;
    // Size 2 gives a disc of radius 1. The calls share one engine, so each mean comes from a later
    // stretch of the same sequence.
    auto meanRadius = [&](Distribution d) {
        double sum = 0.0;
        for (int k = 0; k < 4000; ++k) {
            sum += glm::length(shapes.emitInEllipse(glm::dvec2(2.0), d, GridOrder::x_y_z, 5, 5, cursor));
        }
        return sum / 4000;
    };
    const double centre = meanRadius(Distribution::center);
    const double uniform = meanRadius(Distribution::uniform);
    const double hole = meanRadius(Distribution::hole);
    // In theory the means are 1/2 for the centre, 2/3 for uniform and 3/4 for the hole. The gaps
    // of about 0.17 and 0.08 stay above the margins of 0.1 and 0.05.
    EXPECT_LT(centre, uniform - 0.1);
    EXPECT_GT(hole, uniform + 0.05);
}

TEST(EmissionShapesGeometry, PathHoleAvoidsTheMiddleOfThePath) {
    Curve<glm::dvec3> path;
    path.addPoint(0.0, glm::dvec3(0.0));
    path.addPoint(1.0, glm::dvec3(1.0, 0.0, 0.0));
    std::mt19937 engine(3);
    EmissionShapes shapes(engine);
    std::uint32_t cursor = 0;
    int middle = 0, ends = 0;
    for (int k = 0; k < 4000; ++k) {
        const double t = shapes.emitOnPath(glm::dvec3(1.0), path, Distribution::hole, GridOrder::x_y_z, 5, cursor).x;
        ASSERT_GE(t, 0.0);
        ASSERT_LE(t, 1.0);
        // The path runs straight from 0 to 1 in x, so x serves as the parameter. The middle band
        // and the two end bands both have a total width of 0.2, which makes their counts directly
        // comparable.
        middle += t > 0.4 && t < 0.6;
        ends += t < 0.1 || t > 0.9;
    }
    EXPECT_GT(ends, 5 * middle);
}

// --- rotation and grid helpers ---

TEST(EmissionShapesRotation, Rotate3dAgreesWithTheNodeTransform) {
    std::mt19937 engine(11);
    for (int k = 0; k < 50; ++k) {
        // The order in which these arguments are drawn does not matter, since both sides of the
        // comparison receive the same finished vectors.
        const glm::dvec3 rotation(rnd::uniform(engine, -360, 360), rnd::uniform(engine, -360, 360),
                                  rnd::uniform(engine, -360, 360));
        const glm::dvec3 point(rnd::uniform(engine, -3, 3), rnd::uniform(engine, -3, 3),
                               rnd::uniform(engine, -3, 3));
        const emberlume::Transform transform(glm::dvec3(0.0), rotation, glm::dvec3(1.0));
        // A fourth component of 0 makes the matrix treat the point as a direction, so only
        // rotation and scale can act on it.
        const glm::dvec4 expected = transform * glm::dvec4(point, 0.0);
        expectNear(EmissionShapes::rotate3d(point, rotation), glm::dvec3(expected), 1e-9);
    }
}

TEST(EmissionShapesRotation, NamedAngles) {
    struct Row {
        std::string name;
        glm::dvec3 point;
        glm::dvec3 rotation;
        glm::dvec3 expected;
    };
    // Angles are in degrees, and the components name the axes in reverse: the first turns about z,
    // the second about y, the third about x. The last row fixes their order: (1, 0, 0) goes to y
    // about z and then to z about x. Turning about x first would leave it at (0, 1, 0).
    const std::vector<Row> rows = {
        {"x turns about z", {1, 0, 0}, {90, 0, 0}, {0, 1, 0}},
        {"z turns about x", {0, 1, 0}, {0, 0, 90}, {0, 0, 1}},
        {"y turns about y", {0, 0, 1}, {0, 90, 0}, {1, 0, 0}},
        {"about z before about x", {1, 0, 0}, {90, 0, 90}, {0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectNear(EmissionShapes::rotate3d(row.point, row.rotation), row.expected);
    }
    // The 2D rotation returns z = 0 whatever comes in, here 5.
    expectNear(EmissionShapes::rotate2d(glm::dvec3(1, 0, 5), 90), glm::dvec3(0, 1, 0));
    expectNear(EmissionShapes::rotate2d(glm::dvec3(0, 2, 5), 45), glm::dvec3(-std::sqrt(2.0), std::sqrt(2.0), 0));
}

TEST(EmissionShapesGridHelpers, CoordinatesOfAnXFastestGrid) {
    // A 3 x 2 x 5 grid: index 17 is x = 2, y = 1, z = 2.
    EXPECT_DOUBLE_EQ(EmissionShapes::sampleGrid1D(17, 3, -1, 1), 1.0);
    EXPECT_DOUBLE_EQ(EmissionShapes::sampleGrid2D(17, 3, 2, -1, 1), 1.0);
    // 17 / 3 leaves x = 2 and carries 5; 5 / 2 leaves y = 1 and carries 2, which is z. Over five
    // cells from 0 to 8 that reads 2 / 4 * 8 = 4.
    EXPECT_DOUBLE_EQ(EmissionShapes::sampleGrid3D(17, 3, 2, 5, 0, 8), 4.0);
    // An index past the axis wraps: 4 modulo 3 is cell 1, the middle of three.
    EXPECT_DOUBLE_EQ(EmissionShapes::sampleGrid1D(4, 3, 0, 10), 5.0);
    // Degenerate sizes read the middle instead of dividing by zero.
    EXPECT_DOUBLE_EQ(EmissionShapes::sampleGrid1D(4, 0, 0, 10), 5.0);
    EXPECT_DOUBLE_EQ(EmissionShapes::sampleGrid3D(4, 0, 0, 1, 0, 10), 5.0);
}
