/*
 * Turns the active force fields of a scene into changes of particle force and, for vector fields,
 * velocity. prepare has to come first: it copies the active fields by kind and stores the
 * resources and the dimension flag, which the later passes only read. run looks up the particle
 * type and hands over to apply, which goes through the copies kind by kind and skips the fields
 * that exclude the type. An applyForce overload then derives a FieldFrame from the scene graph,
 * samples the field at the particle positions and scales the samples by the field's strength and
 * the type's weight over life. The public sample methods answer for a single point with the same
 * helpers, but leave strength and weight to the caller.
 */
#include "engine/engine/ForceModifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/gtx/euler_angles.hpp>

#include "engine/common/Math.h"
#include "engine/common/NumberConversion.h"
#include "engine/common/Transform.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/ResourceCollection.h"
#include "engine/effect/SceneGraph.h"
#include "engine/effect/VectorFieldResource.h"
#include "engine/engine/CurlNoise.h"
#include "engine/engine/CurlNoiseBatch.h"
#include "engine/engine/CurveReader.h"
#include "engine/engine/ModifierLookup.h"
#include "engine/engine/ModifierStorage.h"
#include "engine/engine/Noise.h"

namespace emberlume {

namespace {

using modifierstorage::keepFirst;

double radians(double degrees) { return degrees * Transform::degreesToRadians; }

// Node rotations turn into matrices as yaw from y, pitch from z and roll from x.
glm::dmat4 rotationMatrix(double yawDegrees, double pitchDegrees, double rollDegrees) {
    // GLM multiplies the turns as yaw about Y, pitch about X, roll about Z. The node's z angle
    // therefore turns about the X axis and its x angle about the Z axis, and the roll reaches a
    // vector first.
    return glm::yawPitchRoll(radians(yawDegrees), radians(pitchDegrees), radians(rollDegrees));
}

double clampUnit(double value) {
    // The negated comparison also catches NaN, which becomes 0 instead of passing through.
    if (!(value > 0.0)) {
        return 0.0;
    }
    return value > 1.0 ? 1.0 : value;
}

// One more or one less, saturating, so cells next to a saturated coordinate stay defined.
std::int64_t neighbour(std::int64_t cell, bool above) {
    if (above) {
        return cell == std::numeric_limits<std::int64_t>::max() ? cell : cell + 1;
    }
    return cell == std::numeric_limits<std::int64_t>::min() ? cell : cell - 1;
}

// Where a box flattened to no length along an axis puts an offset, as a tiny length would:
// its middle for an offset on it, past its far or near side (well outside [0, 1], where
// grids hold nothing) for one off it.
double flatBoxCoordinate(double offset, double fieldPosition) {
    // Adding and subtracting the field position rounds the offset just as the box test does. An
    // offset of 1e-20 at position 1 becomes exactly 0 and counts as the middle, so inside a finite
    // field this function gives 0.5; the other results arise for infinite fields.
    const double fromCentre = (offset + fieldPosition) - fieldPosition;
    if (fromCentre > 0.0) {
        return 2.0;
    }
    if (fromCentre < 0.0) {
        return -1.0;
    }
    // A NaN fails both comparisons above and is passed on as NaN.
    return fromCentre == 0.0 ? 0.5 : fromCentre;
}

// The acceleration grid cell of one coordinate: the nearest edge cell for points outside the
// box, cell 0 for a box without extent or a grid without cells.
std::int64_t accelerationCell(double offset, double fieldPosition, double halfSize, std::int32_t gridSize) {
    // Written so that a NaN half size gives cell 0 too. Ruling out sizes below 1 also keeps the
    // upper bound of the clamp from dropping below its lower bound, which std::clamp does not
    // allow.
    if (!(halfSize > 0.0) || gridSize < 1) {
        return 0;
    }
    // With 4 cells, field position 10, half size 2 and offset 1 this is 4 * (11 - 8) / 4 = 3, so
    // cell 3. The far face, offset 2, gives 4, which the clamp brings back to cell 3.
    const double scaled =
        static_cast<double>(gridSize) * ((offset + fieldPosition) - (fieldPosition - halfSize)) / (2.0 * halfSize);
    return std::clamp<std::int64_t>(truncateToInt(scaled), 0, gridSize - 1);
}

// Position in [0, 1] of an offset along one axis of the field's box; a flattened box would
// divide 0 by 0 for the offsets on it, and a NaN coordinate spoils linear filtering.
double boxCoordinate(double offset, double fieldPosition, double halfSize) {
    if (halfSize == 0.0) {
        return flatBoxCoordinate(offset, fieldPosition);
    }
    // With half size 2, an offset of -2 maps to 0, 0 to 0.5, 1 to 0.75 and 2 to 1. In an infinite
    // field offsets beyond the half size give values outside [0, 1].
    return ((offset + fieldPosition) - fieldPosition + halfSize) / (2.0 * halfSize);
}

// The two cells and the weight of the second one of linear filtering along one axis: the cell
// of the coordinate and its neighbour on the side of the nearer cell border.
struct AxisFilter {
    std::int64_t near;
    std::int64_t far;
    double weight;
};

// Cell values count as sitting at cell centres. For coordinate 0.3 and 4 cells, scaled is 1.2: the
// cell is 1, the fraction 0.2 is below one half so the neighbour is cell 0, and its weight is 0.3.
// The weight is 0 at a cell centre and reaches 0.5 at a border, where the cells on both sides
// count equally, so the result does not jump there.
AxisFilter axisFilter(double coordinate, std::size_t size) {
    const double scaled = coordinate * static_cast<double>(size);
    const double fraction = scaled - std::floor(scaled);
    const std::int64_t cell = truncateToInt(scaled);
    return {cell, neighbour(cell, fraction > 0.5), std::abs(fraction - 0.5)};
}

glm::dvec3 filterNearest(const Grid3d<glm::dvec3>& grid, const glm::dvec3& box, bool is3d) {
    const glm::dvec3 zero(0.0);
    const std::int64_t x = truncateToInt(box.x * static_cast<double>(grid.width()));
    const std::int64_t y = truncateToInt(box.y * static_cast<double>(grid.height()));
    // In 2D the first layer is read whatever the z offset is.
    const std::int64_t z = is3d ? truncateToInt(box.z * static_cast<double>(grid.depth())) : 0;
    return grid.value(x, y, z, zero);
}

glm::dvec3 filterLinear(const Grid3d<glm::dvec3>& grid, const glm::dvec3& box, bool is3d) {
    const glm::dvec3 zero(0.0);
    const AxisFilter fx = axisFilter(box.x, grid.width());
    const AxisFilter fy = axisFilter(box.y, grid.height());
    // The blend goes along x first, then y, then z, which takes 4 grid reads in 2D and 8 in 3D.
    // The far cell gets the filter weight and the near cell the rest, so the weights sum to 1
    // along an axis.
    auto alongX = [&](std::int64_t y, std::int64_t z) {
        return grid.value(fx.far, y, z, zero) * fx.weight + grid.value(fx.near, y, z, zero) * (1.0 - fx.weight);
    };
    auto alongY = [&](std::int64_t z) { return alongX(fy.far, z) * fy.weight + alongX(fy.near, z) * (1.0 - fy.weight); };
    if (!is3d) {
        return alongY(0);
    }
    const AxisFilter fz = axisFilter(box.z, grid.depth());
    return alongY(fz.far) * fz.weight + alongY(fz.near) * (1.0 - fz.weight);
}

using NoiseSettings = CurlNoiseBatch::Settings;

NoiseSettings noiseSettings(const NoiseField& field, double fieldLife, double time) {
    // The clamp comes before the cast to unsigned because a negative count would wrap to a huge
    // one: -1 becomes 0 and 200 becomes 64. The three curves are read at the field's life, so they
    // hold for a whole pass. For the time, 2 with scale 0.5 and base 3 gives 4.
    const std::int64_t octaves =
        std::clamp<std::int64_t>(field.noiseOctaves().result(), 0, ForceModifier::maxNoiseOctaves);
    return {static_cast<std::uint32_t>(octaves),
            field.noiseFrequency().at(fieldLife),
            field.noisePersistence().at(fieldLife),
            field.noiseLacunarity().at(fieldLife),
            field.noiseAnimated(),
            time * field.noiseAnimationTimeScale().result() + field.noiseAnimationTimeBase().result()};
}

// The offset is in the field's frame, so the noise pattern moves and turns with the field. The
// time matters only for animated noise.
glm::dvec3 noiseDirection(const NoiseSettings& s, const glm::dvec3& offset, bool is3d) {
    if (is3d) {
        return s.animated ? ForceModifier::computeAnimatedCurlNoise3d(offset, s.time, s.octaves, s.frequency,
                                                                      s.persistence, s.lacunarity)
                          : ForceModifier::computeStaticCurlNoise3d(offset, s.octaves, s.frequency, s.persistence,
                                                                    s.lacunarity);
    }
    // The z offset is dropped, so in 2D particles at different depths get the same direction.
    const glm::dvec2 planar(offset);
    return s.animated ? ForceModifier::computeAnimatedCurlNoise2d(planar, s.time, s.octaves, s.frequency,
                                                                  s.persistence, s.lacunarity)
                      : ForceModifier::computeStaticCurlNoise2d(planar, s.octaves, s.frequency, s.persistence,
                                                                s.lacunarity);
}

// Central difference of one coordinate of a noise function of n coordinates.
template <typename Noise, typename Point>
double partialDerivative(const Noise& noise, Point point, int axis) {
    // The point is taken by value and copied twice, so the shift applies to one axis while the
    // others, and anything the noise function captured, stay fixed. One derivative costs two noise
    // evaluations.
    Point above = point;
    Point below = point;
    above[axis] += curlnoise::epsilon;
    below[axis] -= curlnoise::epsilon;
    return curlnoise::centralDifference(noise(above), noise(below));
}

template <typename Noise>
glm::dvec3 gradient3d(const Noise& noise, const glm::dvec3& point) {
    return glm::dvec3(partialDerivative(noise, point, 0), partialDerivative(noise, point, 1),
                      partialDerivative(noise, point, 2));
}

// Two gradients of three derivatives each make 12 noise evaluations per point, which is why the
// number of octaves weighs so heavily on the cost in 3D.
template <typename Noise>
glm::dvec3 curl3d(const Noise& noise, const glm::dvec3& point) {
    return curlnoise::curl(gradient3d(noise, point),
                           gradient3d(noise, point + glm::dvec3(curlnoise::secondGradientOffset)));
}

template <typename Noise>
glm::dvec3 gradient2d(const Noise& noise, const glm::dvec2& point) {
    // The zero z component keeps 2D noise from pushing particles out of the plane. The gradient is
    // not normalised, so its length varies with the steepness of the noise.
    return glm::dvec3(partialDerivative(noise, point, 0), partialDerivative(noise, point, 1), 0.0);
}

// Against the motion; with both influences 0 a unit vector, with influence 1 growing with the
// square of the speed and with the particle's size.
glm::dvec3 dragAcceleration(const glm::dvec3& velocity, double sizeMax, double velocityInfluence,
                            double sizeInfluence) {
    // The floor keeps the division below defined for a particle at rest, which gets zero drag.
    // Below a speed of 0.001 the direction is shorter than a unit vector: a speed of 0.0005 gives
    // length 0.5, so drag fades out instead of flipping a nearly still particle about.
    const double speed = std::max(0.001, glm::length(velocity));
    const double sizeFactor = (sizeMax - 1.0) * sizeInfluence + 1.0;
    // For speed 5 and influence 0.5 the velocity factor is 24 * 0.5 + 1 = 13. For size 3 and
    // influence 0.5 the size factor is 2 * 0.5 + 1 = 2, so the drag has length 26. At speed 1 or
    // size 1 the matching influence has no effect.
    const double velocityFactor = (speed * speed - 1.0) * velocityInfluence + 1.0;
    return -velocity / speed * velocityFactor * sizeFactor;
}

double largestComponent(const glm::dvec3& v) { return std::max(v.x, std::max(v.y, v.z)); }

// The values of the cells met last, one slot per cell index modulo the slot count: a grid of
// up to that many cells is worked out once per pass, a larger one once per change of cell
// within a slot. Values come from the same function either way, so they are the same bits.
class RecentCells {
public:
    // Only the keys need a starting value: no cell index equals noCell, so a slot is computed
    // before its value is first read.
    RecentCells() { cells.fill(noCell); }

    // The result of compute may depend on nothing but the cell index while this object lives,
    // which is why a pass makes its own instance per field. The reference points into the slot and
    // holds its value until another cell with the same slot is asked for.
    template <typename Compute>
    const glm::dvec3& value(std::size_t cell, const Compute& compute) {
        // Cells 5 and 133 share slot 5, so particles alternating between those two cells cause a
        // computation at each change.
        const std::size_t slot = cell % slots;
        if (cells[slot] != cell) {
            values[slot] = compute(cell);
            cells[slot] = cell;
        }
        return values[slot];
    }

private:
    static constexpr std::size_t slots = 128;
    // Cell indices stay below 100^3, so this marks an empty slot.
    static constexpr std::size_t noCell = std::numeric_limits<std::size_t>::max();
    std::array<std::size_t, slots> cells;
    std::array<glm::dvec3, slots> values;
};

// Copies assigned over the previous step's copies reuse their storage.
template <typename Field>
void assignCopy(std::vector<Field>& copies, std::size_t& used, const Field& field) {
    // The counter starts at 0 for a step and stays at or below the vector's size, so existing
    // elements are overwritten before new ones are added. Elements past the final count still hold
    // the previous step's fields until prepare passes that count to keepFirst.
    if (used < copies.size()) {
        copies[used] = field;
    } else {
        copies.push_back(field);
    }
    ++used;
}

}

// The position is subtracted before the turn, so the rotation is about the field's centre. The
// result stays relative to that centre, which is why the box helpers add the field position again.
glm::dvec3 ForceModifier::FieldFrame::localOffset(const glm::dvec3& point) const {
    return glm::dvec3(inverseOrientation * glm::dvec4(point - position, 1.0));
}

bool ForceModifier::FieldFrame::contains(const glm::dvec3& offset) const {
    if (infinite) {
        return true;
    }
    // The comparison is made around the field position rather than around 0, so rounding agrees
    // with the grid helpers. With position 10 and half size 2, an offset of 2 gives 12 and is
    // still inside. A NaN coordinate fails the test, except in an infinite field, which has
    // already returned true.
    const glm::dvec3 local = offset + position;
    const glm::dvec3 low = position - halfSize;
    const glm::dvec3 high = position + halfSize;
    return low.x <= local.x && local.x <= high.x && low.y <= local.y && local.y <= high.y && low.z <= local.z &&
           local.z <= high.z;
}

ForceModifier::FieldFrame ForceModifier::fieldFrame(const ForceField& field, const SceneGraph& sceneGraph,
                                                    const RuntimeContext& context) {
    FieldFrame frame;
    frame.fieldLife = field.life(context, true);
    // The field passed in is usually a copy, matched to its node by id: strength, life and the
    // infinite flag come from the copy, while transform and orientation come from the scene graph
    // given here.
    const Transform transform = sceneGraph.globalTransform(field.id(), context, true);
    frame.position = transform.position();
    // The scale is the full edge length of the box, so a scale of 4 reaches 2 to either side of
    // the position.
    frame.halfSize = 0.5 * transform.scale();
    const glm::dvec3 rotation = sceneGraph.globalOrientation(field.id(), transform, context, true);
    // When only one of the three angles is nonzero, the matrix with negated angles is the exact
    // inverse of this one. With several it generally is not, so a localOffset turned back by
    // orientation need not give the original vector.
    frame.orientation = rotationMatrix(rotation.y, rotation.z, rotation.x);
    // Negated angles rather than the transpose: the product of the three turns is not
    // inverted by negating them, and stored effects rely on exactly this frame.
    frame.inverseOrientation = rotationMatrix(-rotation.y, -rotation.z, -rotation.x);
    frame.strength = field.strength().at(frame.fieldLife);
    frame.infinite = field.infinite();
    return frame;
}

// This writes without a lock the members that run reads, so it has to finish before workers start
// on the step.
void ForceModifier::prepare(const Effect& effect, const RuntimeContext& runtimeContext) {
    // Only the address is kept, so the effect must outlive the passes that use vector fields.
    resourceCollection = &effect.resources();
    threeDimensional = effect.is3d();
    // These count the copies made in this step, kind by kind; the vectors themselves may still be
    // longer from the step before.
    std::size_t attractions = 0, accelerations = 0, vectors = 0, noises = 0, drags = 0;
    for (const auto& node : effect.sceneGraph()) {
        const auto* field = dynamic_cast<const ForceField*>(node.get());
        if (field == nullptr || !field->active(runtimeContext, true)) {
            continue;
        }
        // The casts below are unchecked, so the reported type has to match the node's real class.
        switch (field->forceFieldType()) {
        case ForceFieldType::attraction:
            assignCopy(attractionSnapshot, attractions, static_cast<const AttractionField&>(*field));
            break;
        case ForceFieldType::acceleration:
            assignCopy(accelerationSnapshot, accelerations, static_cast<const AccelerationField&>(*field));
            break;
        case ForceFieldType::vector:
            assignCopy(vectorSnapshot, vectors, static_cast<const VectorField&>(*field));
            break;
        case ForceFieldType::noise:
            assignCopy(noiseSnapshot, noises, static_cast<const NoiseField&>(*field));
            break;
        case ForceFieldType::drag:
            assignCopy(dragSnapshot, drags, static_cast<const DragField&>(*field));
            break;
        }
    }
    // This is done for kinds with a count of 0 as well; otherwise a field that was active in the
    // last step would go on acting.
    keepFirst(attractionSnapshot, attractions);
    keepFirst(accelerationSnapshot, accelerations);
    keepFirst(vectorSnapshot, vectors);
    keepFirst(noiseSnapshot, noises);
    keepFirst(dragSnapshot, drags);
}

void ForceModifier::run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
                        ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (particleCount == 0) {
        return;
    }
    // An id without a particle type leaves the particles untouched. The effect is dereferenced
    // here, so it may be null only when the count is 0.
    if (const ParticleType* type = findParticleType(*effect, runtimeId)) {
        apply(*effect, runtimeContext, *type, particles, particleCount);
    }
}

void ForceModifier::apply(const Effect& effect, const RuntimeContext& context, const ParticleType& type,
                          ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (particleCount == 0) {
        return;
    }
    // Transforms come from the effect passed here but vector resources from the one given to
    // prepare, so both calls need the same effect.
    const SceneGraph& sceneGraph = effect.sceneGraph();
    applyAll(attractionSnapshot, particles, particleCount, context, type, sceneGraph);
    applyAll(accelerationSnapshot, particles, particleCount, context, type, sceneGraph);
    applyAll(vectorSnapshot, particles, particleCount, context, type, sceneGraph);
    applyAll(noiseSnapshot, particles, particleCount, context, type, sceneGraph);
    applyAll(dragSnapshot, particles, particleCount, context, type, sceneGraph);
}

template <typename Field>
void ForceModifier::applyAll(const std::vector<Field>& fields, ParticleCollection::WritePtr particles,
                             std::uint32_t count, const RuntimeContext& context, const ParticleType& type,
                             const SceneGraph& sceneGraph) const {
    for (const Field& field : fields) {
        // The exclusion is tested once per field, before the frame is derived, so an excluded type
        // costs no work per particle. The static type of the field picks the applyForce overload.
        if (!field.exclusionSet().contains(type.id())) {
            applyForce(particles, count, context, type, field, sceneGraph);
        }
    }
}

glm::dvec3 ForceModifier::sampleAttractionField(const AttractionField& field, const glm::dvec3& fieldPosition,
                                                double radius, const glm::dvec3& position) {
    const glm::dvec3 towardsCentre = fieldPosition - position;
    const double distance = glm::length(towardsCentre);
    // The bound is inclusive: a particle exactly at the radius is still pulled.
    if (distance > radius && !field.infinite()) {
        return glm::dvec3(0.0);
    }
    // Within 0.01 of the centre the pull falls linearly to 0 instead of growing without bound.
    const double denominator = distance < 0.01 ? 1e-4 : distance * distance;
    // The vector has the length of the distance, so dividing by its square leaves a pull of 1 /
    // distance: 0.5 at distance 2. At 0.01 both forms give 100, so there is no jump, and at 0.005
    // the inner form gives 50.
    return towardsCentre * (1.0 / denominator);
}

void ForceModifier::applyForce(ParticleCollection::WritePtr particles, std::uint32_t count,
                               const RuntimeContext& context, const ParticleType& type, const AttractionField& field,
                               const SceneGraph& sceneGraph) const {
    // Attraction works on global positions and needs only the position, x half size and strength
    // of the frame; a sphere has no use for its rotation.
    const FieldFrame frame = fieldFrame(field, sceneGraph, context);
    // The sphere's radius follows the x scale alone.
    const double radius = frame.halfSize.x;
    const CurveReader<double> weight(type.weight());
    for (std::uint32_t i = 0; i < count; ++i) {
        const glm::dvec3 sample = sampleAttractionField(field, frame.position, radius, particles.globalPosition[i]);
        particles.force[i] += sample * frame.strength * weight.at(particles.life[i]);
    }
}

glm::dvec3 ForceModifier::sampleAccelerationField(const AccelerationField& field, const FieldFrame& frame,
                                                  const glm::dvec4& directionUp, double directionVariance,
                                                  double strengthVariance, const glm::dvec3& position) {
    // The box test uses the same local offset as the cell lookup, so a point accepted here gets
    // its cell from the same coordinates.
    const glm::dvec3 offset = frame.localOffset(position);
    if (!frame.contains(offset)) {
        return glm::dvec3(0.0);
    }
    return cellAcceleration(field, frame, directionUp, directionVariance, strengthVariance,
                            accelerationCellIndex(field, frame, offset));
}

std::size_t ForceModifier::accelerationCellIndex(const AccelerationField& field, const FieldFrame& frame,
                                                 const glm::dvec3& offset) {
    const std::int32_t gx = field.accelerationGridSizeX();
    const std::int32_t gy = field.accelerationGridSizeY();
    const std::int32_t gz = field.accelerationGridSizeZ();
    const std::int64_t ix = accelerationCell(offset.x, frame.position.x, frame.halfSize.x, gx);
    const std::int64_t iy = accelerationCell(offset.y, frame.position.y, frame.halfSize.y, gy);
    const std::int64_t iz = accelerationCell(offset.z, frame.position.z, frame.halfSize.z, gz);
    // x runs fastest, then y, then z. In a grid of 4 by 3 by 2, cell (1, 2, 1) has index 1 * 3 * 4
    // + 2 * 4 + 1 = 21. Negative sizes count as 0, which keeps the index from going negative
    // before the cast to unsigned.
    return static_cast<std::size_t>(iz * std::max(gy, 0) * std::max(gx, 0) + iy * std::max(gx, 0) + ix);
}

glm::dvec3 ForceModifier::cellAcceleration(const AccelerationField& field, const FieldFrame& frame,
                                           const glm::dvec4& directionUp, double directionVariance,
                                           double strengthVariance, std::size_t index) {
    // A grid shorter than its sizes (a node built by hand, not through the editor) reads as
    // zero entries: the field's own direction and strength, unvaried.
    const auto& directions = field.accelerationDirectionGrid();
    const auto& strengths = field.accelerationStrengthGrid();
    const glm::dvec3 cellDirection = index < directions.size() ? directions[index] : glm::dvec3(0.0);
    const double cellStrength = index < strengths.size() ? strengths[index] : 0.0;

    // The cell stores angles in degrees and the variance scales them, so a variance of 0 gives the
    // identity and the field's plain direction.
    const glm::dmat4 cellRotation = rotationMatrix(cellDirection.y * directionVariance,
                                                   cellDirection.z * directionVariance,
                                                   cellDirection.x * directionVariance);
    // A variance of 0.5 with a cell strength of -0.4 gives a factor of 0.8; a variance of 0 gives
    // 1.
    const double factor = 1.0 + strengthVariance * cellStrength;
    // Read from right to left: the field's direction, already turned from world up, is varied by
    // the cell and only then turned with the field's node. Swapping the matrices would vary the
    // direction about the wrong axes.
    return factor * glm::dvec3(frame.orientation * (cellRotation * directionUp));
}

void ForceModifier::applyForce(ParticleCollection::WritePtr particles, std::uint32_t count,
                               const RuntimeContext& context, const ParticleType& type,
                               const AccelerationField& field, const SceneGraph& sceneGraph) const {
    const FieldFrame frame = fieldFrame(field, sceneGraph, context);
    const glm::dvec3 direction = field.accelerationDirection().at(frame.fieldLife);
    // The direction holds angles in degrees, not a vector: all zeros means world up. The product
    // is the same for the whole pass, so it is worked out before the loop.
    const glm::dvec4 directionUp = rotationMatrix(direction.y, direction.z, direction.x) * worldUpVector4;
    // Both variances are read at the start of their curves, whatever the field's age.
    const double directionVariance = field.accelerationDirectionVariance().at(0.0);
    const double strengthVariance = field.accelerationStrengthVariance().at(0.0);
    const CurveReader<double> weight(type.weight());
    // Every particle in a cell gets the cell's acceleration, which takes three sines and
    // cosines and two matrix products: a pass works it out once per cell.
    RecentCells recent;
    // Everything captured here stays fixed during the pass, which is what makes it valid to reuse
    // a cell's value for later particles.
    const auto compute = [&](std::size_t index) {
        return cellAcceleration(field, frame, directionUp, directionVariance, strengthVariance, index);
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        // Particles outside the field add a zero sample too: that keeps a force of -0 at +0 and
        // lets a non-finite strength or weight show, as it always has.
        const glm::dvec3 offset = frame.localOffset(particles.globalPosition[i]);
        const glm::dvec3 sample = frame.contains(offset)
                                      ? recent.value(accelerationCellIndex(field, frame, offset), compute)
                                      : glm::dvec3(0.0);
        particles.force[i] += sample * frame.strength * weight.at(particles.life[i]);
    }
}

glm::dvec3 ForceModifier::sampleVectorField(const VectorField& field, const VectorFieldResource& resource,
                                            const FieldFrame& frame, const glm::dvec3& position, bool& inside) const {
    const glm::dvec3 offset = frame.localOffset(position);
    // The flag tells a point outside from a zero vector inside. The caller needs the difference,
    // because a zero inside still slows the particle when the tightness is above 0.
    inside = frame.contains(offset);
    if (!inside) {
        return glm::dvec3(0.0);
    }
    const glm::dvec3 box(boxCoordinate(offset.x, frame.position.x, frame.halfSize.x),
                         boxCoordinate(offset.y, frame.position.y, frame.halfSize.y),
                         boxCoordinate(offset.z, frame.position.z, frame.halfSize.z));
    const glm::dvec3 value = field.vectorFieldFilter() == VectorField::Filter::linear
                                 ? filterLinear(resource.field(), box, threeDimensional)
                                 : filterNearest(resource.field(), box, threeDimensional);
    // The grid vector is given in the field's frame; w is 0 because it is a direction, and the
    // orientation turns it into the global frame.
    return glm::dvec3(frame.orientation * glm::dvec4(value, 0.0));
}

void ForceModifier::applyForce(ParticleCollection::WritePtr particles, std::uint32_t count,
                               const RuntimeContext& context, const ParticleType& type, const VectorField& field,
                               const SceneGraph& sceneGraph) const {
    if (resourceCollection == nullptr) {
        return;
    }
    const auto& resources = resourceCollection->vectorFields();
    const auto found = resources.find(field.vectorFieldResourceId());
    // A field whose resource id is not in the collection has no effect, and this is settled before
    // the frame is derived.
    if (found == resources.end()) {
        return;
    }
    const FieldFrame frame = fieldFrame(field, sceneGraph, context);
    // Tightness is used below as a blend weight, so it must stay in [0, 1]; a value above 1 would
    // reverse the particle's own velocity.
    const double tightness = clampUnit(field.tightness().at(frame.fieldLife));
    const CurveReader<double> weight(type.weight());
    for (std::uint32_t i = 0; i < count; ++i) {
        bool inside = false;
        const glm::dvec3 v = sampleVectorField(field, found->second, frame, particles.globalPosition[i], inside);
        if (!inside) {
            continue;
        }
        // With tightness 0.25, a scaled field vector of 8 and a velocity of 4, the force gains 6
        // and the velocity becomes 4 * 0.75 + 8 * 0.25 = 5. Tightness 0 acts on the force alone,
        // while 1 replaces the velocity and adds no force.
        const double scale = frame.strength * weight.at(particles.life[i]);
        particles.force[i] += (1.0 - tightness) * v * scale;
        particles.velocity[i] = particles.velocity[i] * (1.0 - tightness) + v * scale * tightness;
    }
}

glm::dvec3 ForceModifier::sampleNoiseField(const NoiseField& field, const FieldFrame& frame,
                                           const glm::dvec3& position, double time) const {
    const glm::dvec3 offset = frame.localOffset(position);
    if (!frame.contains(offset)) {
        return glm::dvec3(0.0);
    }
    // The settings are built anew for a single point, whereas the pass below builds them once and
    // shares them between its blocks.
    return noiseDirection(noiseSettings(field, frame.fieldLife, time), offset, threeDimensional);
}

void ForceModifier::applyForce(ParticleCollection::WritePtr particles, std::uint32_t count,
                               const RuntimeContext& context, const ParticleType& type, const NoiseField& field,
                               const SceneGraph& sceneGraph) const {
    const FieldFrame frame = fieldFrame(field, sceneGraph, context);
    const CurlNoiseBatch batch(noiseSettings(field, frame.fieldLife, context.time()), threeDimensional);
    const CurveReader<double> weight(type.weight());
    // The particles inside the field go through the noise a block at a time.
    std::array<glm::dvec3, CurlNoiseBatch::maxPoints> offsets;
    std::array<glm::dvec3, CurlNoiseBatch::maxPoints> directions;
    // Particles outside the field leave gaps, so the place in a block differs from the particle's
    // index and has to be remembered. The buffers are local, so worker threads share none of them.
    std::array<std::uint32_t, CurlNoiseBatch::maxPoints> indices;
    std::size_t pending = 0;
    const auto flush = [&] {
        // Both spans cover just the filled part of the buffers; entries behind it may be unset or
        // left over from an earlier block.
        batch.directions(std::span(offsets.data(), pending), std::span(directions.data(), pending));
        for (std::size_t k = 0; k < pending; ++k) {
            const std::uint32_t i = indices[k];
            particles.force[i] += directions[k] * frame.strength * weight.at(particles.life[i]);
        }
        pending = 0;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const glm::dvec3 offset = frame.localOffset(particles.globalPosition[i]);
        if (!frame.contains(offset)) {
            continue;
        }
        offsets[pending] = offset;
        indices[pending] = i;
        // Flushing as soon as the block is full resets pending to 0, so the writes above stay
        // within the arrays.
        if (++pending == CurlNoiseBatch::maxPoints) {
            flush();
        }
    }
    // The last block is usually only partly filled, and without this call its particles would get
    // no noise. When nothing is pending the spans are empty and the loop does nothing.
    flush();
}

glm::dvec3 ForceModifier::sampleDragField(const DragField& field, const FieldFrame& frame, const glm::dvec3& position,
                                          const glm::dvec3& velocity, double particleSize) {
    if (!frame.contains(frame.localOffset(position))) {
        return glm::dvec3(0.0);
    }
    // The size is used as given, so a caller has to pass the largest component itself to match the
    // pass below.
    return dragAcceleration(velocity, particleSize, field.velocityInfluence().result(), field.sizeInfluence().result());
}

void ForceModifier::applyForce(ParticleCollection::WritePtr particles, std::uint32_t count,
                               const RuntimeContext& context, const ParticleType& type, const DragField& field,
                               const SceneGraph& sceneGraph) const {
    const FieldFrame frame = fieldFrame(field, sceneGraph, context);
    const double velocityInfluence = field.velocityInfluence().result();
    const double sizeInfluence = field.sizeInfluence().result();
    const CurveReader<double> weight(type.weight());
    const CurveReader<double> physicalSize(type.physicalSize());
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!frame.contains(frame.localOffset(particles.globalPosition[i]))) {
            continue;
        }
        const double life = particles.life[i];
        // The largest of the three scaled components stands for the particle's size: a size of (1,
        // 3, 2) with a physical size of 1 counts as 3.
        const double sizeMax = largestComponent(particles.size[i] * physicalSize.at(life));
        // This reads the velocity after the vector fields of the same apply call have blended it,
        // so drag opposes the motion they produced.
        const glm::dvec3 sample = dragAcceleration(particles.velocity[i], sizeMax, velocityInfluence, sizeInfluence);
        particles.force[i] += sample * frame.strength * weight.at(life);
    }
}

glm::dvec3 ForceModifier::computeStaticCurlNoise2d(const glm::dvec2& position, std::uint32_t octaves, double frequency,
                                                   double persistence, double lacunarity) {
    // The noise settings are captured, which leaves a function of the point alone for the
    // derivative helpers to shift.
    auto noise = [&](const glm::dvec2& p) { return noise::simplexFBM(octaves, frequency, persistence, lacunarity, p.x, p.y); };
    return gradient2d(noise, position);
}

glm::dvec3 ForceModifier::computeStaticCurlNoise3d(const glm::dvec3& position, std::uint32_t octaves, double frequency,
                                                   double persistence, double lacunarity) {
    auto noise = [&](const glm::dvec3& p) {
        return noise::simplexFBM(octaves, frequency, persistence, lacunarity, p.x, p.y, p.z);
    };
    return curl3d(noise, position);
}

glm::dvec3 ForceModifier::computeAnimatedCurlNoise2d(const glm::dvec2& position, double time, std::uint32_t octaves,
                                                     double frequency, double persistence, double lacunarity) {
    // Time enters as a third noise coordinate. Only x and y are differentiated, so advancing time
    // reshapes the pattern without adding a component of its own.
    auto noise = [&](const glm::dvec2& p) {
        return noise::simplexFBM(octaves, frequency, persistence, lacunarity, p.x, p.y, time);
    };
    return gradient2d(noise, position);
}

glm::dvec3 ForceModifier::computeAnimatedCurlNoise3d(const glm::dvec3& position, double time, std::uint32_t octaves,
                                                     double frequency, double persistence, double lacunarity) {
    // As in 2D, time is one more coordinate, here the fourth. It is the same for both gradients,
    // so they come from the same moment of the noise.
    auto noise = [&](const glm::dvec3& p) {
        return noise::simplexFBM(octaves, frequency, persistence, lacunarity, p.x, p.y, p.z, time);
    };
    return curl3d(noise, position);
}

}
