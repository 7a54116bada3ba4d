/*
 * Turns an emitter's shape settings into one birth point in the emitter's local space. `emit`
 * picks a shape, the shape's method picks a distribution, and that method either draws random
 * numbers or takes the next cell from the caller's grid cursor. Shapes work in convenient
 * coordinates first, a unit disc or sphere or a range twice as wide as the shape, and are scaled
 * to the real size at the end. The random engine is shared with its owner, so the number and order
 * of draws in a branch are part of the result: reordering two draws changes what a given seed
 * produces.
 */
#include "engine/engine/EmissionShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/engine/Random.h"

namespace emberlume {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double degreesToRadians = 0.017453292519943295;

using Distribution = ParticleEmitter::Distribution;
using GridOrder = ParticleEmitter::GridOrder;

// A grid axis needs one cell at least to be indexed at all.
std::uint32_t usableCells(std::uint32_t n) { return std::max<std::uint32_t>(n, 1); }

// Cell i of n at i / (n - 1), both ends included; a lone cell sits in the middle.
double cellFraction(std::uint32_t i, std::uint32_t n) {
    // Testing for fewer than two cells also keeps the divisor from being 0. With n = 5 the cells
    // give 0, 0.25, 0.5, 0.75 and 1.
    return n < 2 ? 0.5 : static_cast<double>(i) / static_cast<double>(n - 1);
}

// The angle of a grid: n cells over the full turn without reaching 2 pi itself.
double gridAngle(double fraction, std::uint32_t n) {
    // The last cell has fraction 1, which at a full turn would fall on top of the first, so the
    // turn is shortened by one cell. With n = 4 the factor is 3/4 of 2 pi and the fractions 0,
    // 1/3, 2/3, 1 give 0, 90, 180 and 270 degrees. With one cell the factor is 0, so the angle is
    // 0.
    return ((1.0 - 1.0 / static_cast<double>(usableCells(n))) * twoPi) * fraction;
}

double square(double v) { return v * v; }

// The cell fractions per axis (x, y, z) of the ordered grid's current cell.
struct OrderedCell {
    // Stays false only for an order outside the table on a shape with several axes; those shapes
    // then return the origin. One-axis shapes always get a valid cell and need no check.
    bool valid = false;
    std::array<double, 3> fraction{0.0, 0.0, 0.0};
};

// The axes of each grid order from the fastest-changing to the slowest.
constexpr std::array<std::array<int, 3>, 6> gridAxisOrders{{
    {0, 1, 2},
    {0, 2, 1},
    {1, 0, 2},
    {1, 2, 0},
    {2, 0, 1},
    {2, 1, 0},
}};

// Reads the cursor for a shape with `axisCount` axes (x, then y, then z) and advances it by
// one modulo the number of cells. Axes the shape does not have are skipped in the order;
// a one-axis shape ignores the order.
OrderedCell nextOrderedCell(GridOrder order, std::array<std::uint32_t, 3> sizes, int axisCount,
                            std::uint32_t& cursor) {
    // Sizes are raised to at least one cell before they are multiplied, so the modulo and the
    // divisions below never meet a 0 from an empty axis.
    std::uint32_t cellTotal = 1;
    for (int axis = 0; axis < axisCount; ++axis) {
        sizes[axis] = usableCells(sizes[axis]);
        cellTotal *= sizes[axis];
    }
    // The cell is read from the value before the advance, so a cursor at 0 yields the first cell.
    // The advance comes before the order is checked, so the cursor moves even when the order turns
    // out to be invalid.
    const std::uint32_t g = cursor;
    // A product that wraps to 0 in 32 bits leaves the cursor to wrap by itself.
    cursor = cellTotal == 0 ? g + 1 : (g + 1) % cellTotal;

    // The order is compared as a signed integer because an enum can hold a value without a named
    // constant, and the value is about to index the table.
    const auto orderIndex = static_cast<std::int32_t>(order);
    if (axisCount > 1 && (orderIndex < 0 || orderIndex >= static_cast<std::int32_t>(gridAxisOrders.size()))) {
        return {};
    }
    OrderedCell cell;
    cell.valid = true;
    // The cursor is split like a number with a different base per digit, the fastest axis first.
    // With sizes 3 by 2 and cursor 4, x-first order gives x = 4 % 3 = 1 and y = 1 % 2 = 1,
    // fractions 0.5 and 1; y-first order gives y = 4 % 2 = 0 and x = 2 % 3 = 2, fractions 0 and 1.
    // The modulo also brings a cursor left over from a larger grid back into range.
    std::uint32_t rest = g;
    for (int axis : axisCount > 1 ? gridAxisOrders[orderIndex] : gridAxisOrders[0]) {
        if (axis >= axisCount) {
            continue;
        }
        cell.fraction[axis] = cellFraction(rest % sizes[axis], sizes[axis]);
        rest /= sizes[axis];
    }
    return cell;
}

// The polar angle is measured from +z: 0 gives (0, 0, r) and pi gives (0, 0, -r). The azimuth
// turns from x towards y.
glm::dvec3 unitSpherePoint(double r, double azimuth, double polar) {
    const double sinPolar = std::sin(polar);
    return glm::dvec3(r * sinPolar * std::cos(azimuth), r * sinPolar * std::sin(azimuth), r * std::cos(polar));
}

glm::dvec2 unitDiscPoint(double r, double angle) { return glm::dvec2(r * std::cos(angle), r * std::sin(angle)); }

}

// These three draw from the engine the constructor bound by reference, so the engine must outlive
// this object, and each call moves the sequence on for its other users too.
double EmissionShapes::canonical() { return random::canonical(rng); }

double EmissionShapes::uniform(double a, double b) { return random::uniform(rng, a, b); }

double EmissionShapes::normal(double min, double max) { return random::normal(rng, min, max); }

double EmissionShapes::randomCellFraction(std::uint32_t n) {
    // Cell indices are drawn as signed 32-bit values; larger grids are cut to that range.
    const std::uint32_t cells = std::min<std::uint32_t>(usableCells(n), std::numeric_limits<std::int32_t>::max());
    // There is at least one cell, so the upper bound cannot wrap below 0. A single cell still goes
    // through the draw, and its fraction is then 0.5.
    const std::int32_t cell = random::uniformInt(rng, 0, static_cast<std::int32_t>(cells - 1));
    return cellFraction(static_cast<std::uint32_t>(cell), cells);
}

// For a candidate at radius r the third draw t accepts when t >= r for the centre and when t <= r
// for the hole. A point at 0.8 is thus kept about 20% of the time in the first case and 80% in the
// second.
glm::dvec2 EmissionShapes::weightedDiscPoint(bool favourCentre) {
    glm::dvec2 p(0.0);
    for (int round = 0; round < maxRejectionRounds; ++round) {
        // The radius has its own statement because C++ does not fix the order in which function
        // arguments are evaluated; with both draws inside the call below, radius and angle could
        // swap between compilers.
        const double r = std::sqrt(canonical());
        p = unitDiscPoint(r, canonical() * twoPi);
        const double t = canonical();
        const double radius2 = square(p.x) + square(p.y);
        // The comparisons are negated so that equality accepts, and so would a NaN, which ends the
        // loop instead of running it to its limit.
        if (favourCentre ? !(radius2 > square(t)) : !(square(t) > radius2)) {
            break;
        }
    }
    return p;
}

// The settings are read once and handed to the method of the shape. A line takes its length from
// size.x although it lies along y, and the flat shapes drop size.z. A point, or a shape value
// without a case, gives the origin without a draw or a cursor step.
glm::dvec3 EmissionShapes::emit(const ParticleEmitter& emitter, const glm::dvec3& size, std::uint32_t& gridCursor) {
    const Distribution distribution = emitter.distribution();
    const GridOrder order = emitter.gridOrder();
    const std::uint32_t nx = emitter.gridSizeX();
    const std::uint32_t ny = emitter.gridSizeY();
    const std::uint32_t nz = emitter.gridSizeZ();
    switch (emitter.shape()) {
        case ParticleEmitter::Shape::line:
            return emitOnSegment(size.x, distribution, order, nx, gridCursor);
        case ParticleEmitter::Shape::ellipse:
            return emitInEllipse(glm::dvec2(size), distribution, order, nx, ny, gridCursor);
        case ParticleEmitter::Shape::rectangle:
            return emitInRectangle(glm::dvec2(size), distribution, order, nx, ny, gridCursor);
        case ParticleEmitter::Shape::path:
            return emitOnPath(size, emitter.path(), distribution, order, nx, gridCursor);
        case ParticleEmitter::Shape::ellipsoid:
            return emitInEllipsoid(size, distribution, order, nx, ny, nz, gridCursor);
        case ParticleEmitter::Shape::cuboid:
            return emitInCuboid(size, distribution, order, nx, ny, nz, gridCursor);
        case ParticleEmitter::Shape::cylinder:
            return emitInCylinder(size, distribution, order, nx, ny, nz, gridCursor);
        case ParticleEmitter::Shape::point:
        default:
            return glm::dvec3(0.0);
    }
}

glm::dvec3 EmissionShapes::emitOnSegment(double length, Distribution distribution, GridOrder gridOrder,
                                         std::uint32_t gridSize, std::uint32_t& gridCursor) {
    // Positions are computed over -l to l, twice the segment, and halved in each return. The
    // rectangle and the cuboid use the same doubled range.
    const double l = length;
    switch (distribution) {
        case Distribution::uniform:
        case Distribution::boundary:
            return glm::dvec3(0.0, uniform(-l, l) * 0.5, 0.0);
        case Distribution::center:
            return glm::dvec3(0.0, normal(-l, l) * 0.5, 0.0);
        case Distribution::hole: {
            // The normal draw folded about the midpoint, so values near the middle land near
            // the ends.
            const double c = normal(-l, l);
            const double m = 0.0;
            // With l = 10, a draw of 4 becomes (10 - 4) * 0.5 = 3 and a draw of -4 becomes -3. A
            // draw of 0 takes the second branch and lands on the lower end, -5, while draws near
            // 10 or -10 end up near the middle.
            return glm::dvec3(0.0, c > m ? (m + (l - c)) * 0.5 : (m - (c + l)) * 0.5, 0.0);
        }
        case Distribution::grid_random:
            // A fraction of 0.25 with l = 10 gives (5 - 10) * 0.5 = -2.5, a quarter of the way up
            // from the lower end at -5.
            return glm::dvec3(0.0, (randomCellFraction(gridSize) * 2.0 * l - l) * 0.5, 0.0);
        case Distribution::grid_ordered: {
            const OrderedCell cell = nextOrderedCell(gridOrder, {gridSize, 1, 1}, 1, gridCursor);
            return glm::dvec3(0.0, (cell.fraction[0] * 2.0 * l - l) * 0.5, 0.0);
        }
        default:
            return glm::dvec3(0.0);
    }
}

glm::dvec3 EmissionShapes::emitInEllipse(const glm::dvec2& size, Distribution distribution, GridOrder gridOrder,
                                         std::uint32_t gridSizeX, std::uint32_t gridSizeY,
                                         std::uint32_t& gridCursor) {
    glm::dvec2 p(0.0);
    switch (distribution) {
        case Distribution::uniform: {
            // The square root spreads points evenly over the area: a quarter of the draws lie
            // below 0.25 and so give r below 0.5, and the disc of half the radius holds a quarter
            // of the area.
            const double r = std::sqrt(canonical());
            p = unitDiscPoint(r, canonical() * twoPi);
            break;
        }
        case Distribution::center:
        case Distribution::hole: {
            p = weightedDiscPoint(distribution == Distribution::center);
            break;
        }
        case Distribution::boundary:
            // The angle is uniform on the unit circle before scaling, so on a stretched ellipse
            // points sit closer together near the ends of the long axis.
            p = unitDiscPoint(1.0, canonical() * twoPi);
            break;
        case Distribution::grid_random: {
            // No square root here: rings are evenly spaced in radius. With two or more rings the
            // first has radius 0, so its angle cells all coincide at the centre.
            const double r = randomCellFraction(gridSizeX);
            p = unitDiscPoint(r, gridAngle(randomCellFraction(gridSizeY), gridSizeY));
            break;
        }
        case Distribution::grid_ordered: {
            const OrderedCell cell = nextOrderedCell(gridOrder, {gridSizeX, gridSizeY, 1}, 2, gridCursor);
            if (!cell.valid) {
                return glm::dvec3(0.0);
            }
            p = unitDiscPoint(cell.fraction[0], gridAngle(cell.fraction[1], gridSizeY));
            break;
        }
        default:
            return glm::dvec3(0.0);
    }
    // The unit disc has radius 1 and size is the full extent, hence the half: p.x = 1 with size.x
    // = 4 gives 2.
    return glm::dvec3(p.x * size.x * 0.5, p.y * size.y * 0.5, 0.0);
}

glm::dvec3 EmissionShapes::emitInRectangle(const glm::dvec2& size, Distribution distribution, GridOrder gridOrder,
                                           std::uint32_t gridSizeX, std::uint32_t gridSizeY,
                                           std::uint32_t& gridCursor) {
    const double w = size.x;
    const double h = size.y;
    double x = 0.0;
    double y = 0.0;
    switch (distribution) {
        case Distribution::uniform:
            // y is drawn before x, here and in the other random branches that draw both; keep that
            // order for a seed to give the same points.
            y = uniform(-h, h);
            x = uniform(-w, w);
            break;
        case Distribution::center:
            y = normal(-h, h);
            x = normal(-w, w);
            break;
        case Distribution::hole: {
            double xn = 0.0;
            double yn = 0.0;
            for (int round = 0; round < maxRejectionRounds; ++round) {
                yn = 2.0 * canonical() - 1.0;
                xn = 2.0 * canonical() - 1.0;
                const double t = canonical();
                // The chance to accept grows with the squared distance from the middle: 0 at the
                // centre, 0.5 at the middle of an edge and 1 at a corner. Testing in the -1 to 1
                // square, before w and h are applied, keeps the pattern independent of the
                // rectangle's proportions.
                if (!(t > (square(xn) + square(yn)) * 0.5)) {
                    break;
                }
            }
            x = xn * w;
            y = yn * h;
            break;
        }
        case Distribution::boundary: {
            // A walk along the perimeter: left edge up, top edge right, right edge up, bottom
            // edge right. These are final coordinates, not doubled ones.
            const double t = canonical() * 2.0 * (w + h);
            // With w = 4 and h = 2 the walk is 12 long: t = 1 gives (-2, 0), t = 3 gives (-1, 1),
            // t = 7 gives (2, 0) and t = 9 gives (-1, -1). The branches return directly because
            // the halving at the end of the method would shrink them.
            if (t < h) {
                return glm::dvec3(-w * 0.5, -h * 0.5 + t, 0.0);
            }
            if (t < w + h) {
                return glm::dvec3(-w * 0.5 + (t - h), h * 0.5, 0.0);
            }
            if (t < w + 2.0 * h) {
                return glm::dvec3(w * 0.5, -h * 0.5 + (t - (w + h)), 0.0);
            }
            return glm::dvec3(-w * 0.5 + (t - (w + 2.0 * h)), -h * 0.5, 0.0);
        }
        case Distribution::grid_random: {
            const double fy = randomCellFraction(gridSizeY);
            const double fx = randomCellFraction(gridSizeX);
            x = fx * 2.0 * w - w;
            y = fy * 2.0 * h - h;
            break;
        }
        case Distribution::grid_ordered: {
            const OrderedCell cell = nextOrderedCell(gridOrder, {gridSizeX, gridSizeY, 1}, 2, gridCursor);
            if (!cell.valid) {
                return glm::dvec3(0.0);
            }
            x = cell.fraction[0] * 2.0 * w - w;
            y = cell.fraction[1] * 2.0 * h - h;
            break;
        }
        default:
            return glm::dvec3(0.0);
    }
    return glm::dvec3(x * 0.5, y * 0.5, 0.0);
}

glm::dvec3 EmissionShapes::emitOnPath(const glm::dvec3& scale, const Curve<glm::dvec3>& path,
                                      Distribution distribution, GridOrder gridOrder, std::uint32_t gridSize,
                                      std::uint32_t& gridCursor) {
    // A distribution without a case leaves this at 0 and so yields the start of the path, where
    // the other shapes yield their origin.
    double t = 0.0;
    switch (distribution) {
        case Distribution::uniform:
        case Distribution::boundary:
            t = canonical();
            break;
        case Distribution::center:
            t = normal(0.0, 1.0);
            break;
        case Distribution::hole: {
            const double c = normal(0.0, 1.0);
            // Folds the draw about 0.5 so that the ends are favoured: 0.7 becomes 0.8, 0.3 becomes
            // 0.2, and 0.5 itself goes to 0.
            t = c > 0.5 ? (1.0 - c) + 0.5 : 0.5 - c;
            break;
        }
        case Distribution::grid_random:
            t = randomCellFraction(gridSize);
            break;
        case Distribution::grid_ordered:
            t = nextOrderedCell(gridOrder, {gridSize, 1, 1}, 1, gridCursor).fraction[0];
            break;
        default:
            break;
    }
    // Curve::at clamps the parameter to [0, 1] and reads the cache without interpolation.
    return path.at(t) * scale;
}

glm::dvec3 EmissionShapes::emitInEllipsoid(const glm::dvec3& size, Distribution distribution, GridOrder gridOrder,
                                           std::uint32_t gridSizeX, std::uint32_t gridSizeY,
                                           std::uint32_t gridSizeZ, std::uint32_t& gridCursor) {
    glm::dvec3 p(0.0);
    switch (distribution) {
        case Distribution::uniform: {
            // The square root, as for the disc, so the points are denser towards the centre
            // than a uniform volume would be.
            const double r = std::sqrt(canonical());
            const double azimuth = canonical() * twoPi;
            // Taking the arc cosine of a uniform value in -1 to 1 makes directions even over the
            // sphere; a uniform polar angle would crowd them at the poles. A draw of 0.75 gives a
            // cosine of 0.5, that is 60 degrees from +z.
            p = unitSpherePoint(r, azimuth, std::acos(2.0 * canonical() - 1.0));
            break;
        }
        case Distribution::center:
        case Distribution::hole: {
            const bool favourCentre = distribution == Distribution::center;
            for (int round = 0; round < maxRejectionRounds; ++round) {
                const double r = std::sqrt(canonical());
                const double azimuth = canonical() * twoPi;
                p = unitSpherePoint(r, azimuth, std::acos(2.0 * canonical() - 1.0));
                const double t3 = canonical();
                const double cube = t3 * t3 * t3;
                const double radius2 = square(p.x) + square(p.y) + square(p.z);
                // The squared radius is compared with the cube of a draw, so the hole keeps a
                // candidate with probability r^(2/3) and the centre with one minus that. At r =
                // 0.125 this is 25% for the hole and 75% for the centre.
                if (favourCentre ? !(radius2 > cube) : !(cube > radius2)) {
                    break;
                }
            }
            break;
        }
        case Distribution::boundary: {
            const double azimuth = canonical() * twoPi;
            p = unitSpherePoint(1.0, azimuth, std::acos(2.0 * canonical() - 1.0));
            break;
        }
        case Distribution::grid_random: {
            const double r = randomCellFraction(gridSizeX);
            const double azimuth = gridAngle(randomCellFraction(gridSizeY), gridSizeY);
            // The polar angle runs over the full 0 to pi, both poles included, because its two
            // ends are different points. Only the azimuth needs `gridAngle` to keep its ends
            // apart.
            p = unitSpherePoint(r, azimuth, pi * randomCellFraction(gridSizeZ));
            break;
        }
        case Distribution::grid_ordered: {
            const OrderedCell cell = nextOrderedCell(gridOrder, {gridSizeX, gridSizeY, gridSizeZ}, 3, gridCursor);
            if (!cell.valid) {
                return glm::dvec3(0.0);
            }
            p = unitSpherePoint(cell.fraction[0], gridAngle(cell.fraction[1], gridSizeY), pi * cell.fraction[2]);
            break;
        }
        default:
            return glm::dvec3(0.0);
    }
    return p * size * 0.5;
}

glm::dvec3 EmissionShapes::emitInCuboid(const glm::dvec3& size, Distribution distribution, GridOrder gridOrder,
                                        std::uint32_t gridSizeX, std::uint32_t gridSizeY, std::uint32_t gridSizeZ,
                                        std::uint32_t& gridCursor) {
    const double w = size.x;
    const double h = size.y;
    const double d = size.z;
    glm::dvec3 p(0.0);
    switch (distribution) {
        case Distribution::uniform:
            // The axes are drawn z, y, x; the hole and the random grid follow the same order.
            p.z = uniform(-d, d);
            p.y = uniform(-h, h);
            p.x = uniform(-w, w);
            break;
        case Distribution::center:
            p.z = normal(-d, d);
            p.y = normal(-h, h);
            p.x = normal(-w, w);
            break;
        case Distribution::hole: {
            glm::dvec3 n(0.0);
            for (int round = 0; round < maxRejectionRounds; ++round) {
                n.z = 2.0 * canonical() - 1.0;
                n.y = 2.0 * canonical() - 1.0;
                n.x = 2.0 * canonical() - 1.0;
                const double t = canonical();
                // The weighted sum reaches 1.5 at a corner, so candidates whose squared distance
                // is 2 or more are always kept, while those near the centre are nearly always
                // rejected.
                if (!(t > 0.5 * (square(n.x) + square(n.y) + square(n.z)))) {
                    break;
                }
            }
            p = n * size;
            break;
        }
        case Distribution::boundary: {
            // Each face is equally likely whatever its area.
            const std::int32_t face = random::uniformInt(rng, 0, 5);
            // Faces come in pairs per axis, the even one on the negative side. Face 3 gives sign 1
            // and p.y = h, which the final halving turns into the face at h / 2.
            const double sign = face % 2 == 0 ? -1.0 : 1.0;
            if (face < 2) {
                p.x = sign * w;
                p.z = uniform(-d, d);
                p.y = uniform(-h, h);
            } else if (face < 4) {
                p.y = sign * h;
                p.z = uniform(-d, d);
                p.x = uniform(-w, w);
            } else {
                p.z = sign * d;
                p.y = uniform(-h, h);
                p.x = uniform(-w, w);
            }
            break;
        }
        case Distribution::grid_random: {
            const double fz = randomCellFraction(gridSizeZ);
            const double fy = randomCellFraction(gridSizeY);
            const double fx = randomCellFraction(gridSizeX);
            // Maps fractions 0 to 1 onto -size to size per component, so a lone cell at 0.5 gives
            // 0, the middle of its axis.
            p = glm::dvec3(fx, fy, fz) * 2.0 * size - size;
            break;
        }
        case Distribution::grid_ordered: {
            const OrderedCell cell = nextOrderedCell(gridOrder, {gridSizeX, gridSizeY, gridSizeZ}, 3, gridCursor);
            if (!cell.valid) {
                return glm::dvec3(0.0);
            }
            p = glm::dvec3(cell.fraction[0], cell.fraction[1], cell.fraction[2]) * 2.0 * size - size;
            break;
        }
        default:
            return glm::dvec3(0.0);
    }
    return p * 0.5;
}

glm::dvec3 EmissionShapes::emitInCylinder(const glm::dvec3& size, Distribution distribution, GridOrder gridOrder,
                                          std::uint32_t gridSizeX, std::uint32_t gridSizeY,
                                          std::uint32_t gridSizeZ, std::uint32_t& gridCursor) {
    glm::dvec2 disc(0.0);
    double height = 0.0;
    switch (distribution) {
        case Distribution::uniform: {
            // Height is kept in -1 to 1 and the disc in the unit circle until the last line scales
            // both. The height is drawn before the disc in this branch and in the next.
            height = 2.0 * canonical() - 1.0;
            const double angle = canonical() * twoPi;
            disc = unitDiscPoint(std::sqrt(canonical()), angle);
            break;
        }
        case Distribution::center:
        case Distribution::hole: {
            height = 2.0 * canonical() - 1.0;
            disc = weightedDiscPoint(distribution == Distribution::center);
            break;
        }
        case Distribution::boundary: {
            const double capArea = pi * size.x * size.y;
            const double total = pi * (size.x + size.y) * size.z + 2.0 * capArea;
            const double t = canonical() * total;
            // The radius stays 1 for a point on the side wall and is redrawn for a cap, so that
            // its whole disc is filled. A cap draws a radius where the wall draws a height, so
            // every path makes three draws.
            double r = 1.0;
            if (t < capArea) {
                height = -1.0;
                r = std::sqrt(canonical());
            } else if (t < 2.0 * capArea) {
                height = 1.0;
                r = std::sqrt(canonical());
            } else {
                height = 2.0 * canonical() - 1.0;
            }
            disc = unitDiscPoint(r, canonical() * twoPi);
            break;
        }
        case Distribution::grid_random: {
            const double r = randomCellFraction(gridSizeX);
            const double angle = gridAngle(randomCellFraction(gridSizeY), gridSizeY);
            height = 2.0 * randomCellFraction(gridSizeZ) - 1.0;
            disc = unitDiscPoint(r, angle);
            break;
        }
        case Distribution::grid_ordered: {
            const OrderedCell cell = nextOrderedCell(gridOrder, {gridSizeX, gridSizeY, gridSizeZ}, 3, gridCursor);
            if (!cell.valid) {
                return glm::dvec3(0.0);
            }
            disc = unitDiscPoint(cell.fraction[0], gridAngle(cell.fraction[1], gridSizeY));
            height = 2.0 * cell.fraction[2] - 1.0;
            break;
        }
        default:
            return glm::dvec3(0.0);
    }
    return glm::dvec3(disc.x, disc.y, height) * size * 0.5;
}

// A positive angle turns from x towards y: (1, 0) at 90 degrees becomes (0, 1), up to rounding.
glm::dvec3 EmissionShapes::rotate2d(const glm::dvec3& point, double angle) {
    const double a = angle * degreesToRadians;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return glm::dvec3(point.x * c - point.y * s, point.x * s + point.y * c, 0.0);
}

// The three turns are multiplied out into one matrix. The component names do not match the axes:
// with rotation (90, 0, 0) the point (1, 0, 0) goes to (0, 1, 0), and with (0, 0, 90) the point
// (0, 1, 0) goes to (0, 0, 1).
glm::dvec3 EmissionShapes::rotate3d(const glm::dvec3& point, const glm::dvec3& rotation) {
    const double cx = std::cos(rotation.x * degreesToRadians);
    const double sx = std::sin(rotation.x * degreesToRadians);
    const double cy = std::cos(rotation.y * degreesToRadians);
    const double sy = std::sin(rotation.y * degreesToRadians);
    const double cz = std::cos(rotation.z * degreesToRadians);
    const double sz = std::sin(rotation.z * degreesToRadians);
    const glm::dvec3& p = point;
    return glm::dvec3((cx * cy + sx * sz * sy) * p.x + (cx * sz * sy - sx * cy) * p.y + (cz * sy) * p.z,
                      (sx * cz) * p.x + (cx * cz) * p.y - sz * p.z,
                      (sx * sz * cy - cx * sy) * p.x + (sx * sy + cx * sz * cy) * p.y + (cz * cy) * p.z);
}

// Unlike the ordered grid above, these three functions keep no cursor: the caller passes the
// index, and one past the end wraps. Index 4 with n = 3 is cell 1, the middle of the range.
double EmissionShapes::sampleGrid1D(std::uint32_t index, std::uint32_t n, double min, double max) {
    const std::uint32_t cells = usableCells(n);
    return min + cellFraction(index % cells, cells) * (max - min);
}

double EmissionShapes::sampleGrid2D(std::uint32_t index, std::uint32_t nA, std::uint32_t nB, double min,
                                    double max) {
    // Dividing by the first axis's size drops its digit: index 4 with nA = 3 and nB = 2 is cell 1
    // of the second axis, which lies at max.
    const std::uint32_t cellsB = usableCells(nB);
    return min + cellFraction((index / usableCells(nA)) % cellsB, cellsB) * (max - min);
}

double EmissionShapes::sampleGrid3D(std::uint32_t index, std::uint32_t nA, std::uint32_t nB, std::uint32_t nC,
                                    double min, double max) {
    // Two divisions in a row avoid the product nA * nB, which could overflow 32 bits. Index 7 with
    // sizes 3, 2, 2 gives 7 / 3 / 2 = 1, the last cell of the third axis.
    const std::uint32_t cellsC = usableCells(nC);
    return min + cellFraction((index / usableCells(nA) / usableCells(nB)) % cellsC, cellsC) * (max - min);
}

}
