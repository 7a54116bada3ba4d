#include "engine/engine/CollisionModifier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "engine/common/Transform.h"
#include "engine/effect/Effect.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/SceneGraph.h"
#include "engine/engine/CurveReader.h"
#include "engine/engine/ModifierLookup.h"
#include "engine/engine/ModifierStorage.h"
#include "engine/engine/UnitVector.h"

namespace emberlume {

namespace {

using modifierstorage::keepFirst;

constexpr std::uint32_t gridSizeFactor = 3;
constexpr double gridMargin = 0.25;
// Particles smaller than this collide as if they had this radius, touching within 1e-4 squared.
constexpr double minimumRadius = 0.01;
constexpr double minimumSquaredDistance = 1e-4;
constexpr double parallelThreshold = 1e-5;

glm::dvec2 transformPoint2d(const Transform& transform, const glm::dvec3& point) {
    return glm::dvec2(transform * glm::dvec4(point, 1.0));
}

glm::dvec3 transformPoint3d(const Transform& transform, const glm::dvec3& point) {
    return glm::dvec3(transform * glm::dvec4(point, 1.0));
}

bool isFinite(const glm::dvec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The radius of a particle and whether it touches a collider at the squared distance.
struct Contact {
    double radius;
    bool touching;
};

Contact contactAt(double smallestSize, double physicalSize, double squaredDistance) {
    const double radius = 0.5 * smallestSize * physicalSize;
    if (radius < minimumRadius) {
        return {minimumRadius, squaredDistance <= minimumSquaredDistance};
    }
    return {radius, squaredDistance <= radius * radius};
}

// The bounce and the share of the force that slides along the collider, both the collider's
// and the particle type's.
struct Response {
    double bounce;
    double slide;
};

Response responseOf(const CollisionModifier::ColliderObject& collider, const ParticleType& type, double colliderLife,
                    double life) {
    const double bounce = collider.bounce.at(colliderLife) * type.bounce().at(life);
    const double friction = collider.friction.at(colliderLife) * type.friction().at(life);
    return {bounce, friction > 1.0 ? 0.0 : 1.0 - friction};
}

template <typename Vector>
Vector reflect(const Vector& v, const Vector& normal) {
    return v - 2.0 * glm::dot(v, normal) * normal;
}

void fillColliderObject(CollisionModifier::ColliderObject& object, const Collider& collider) {
    object.exclusionSet.reset();
    object.wideExclusionSet.clear();
    // The set iterates in ascending order, which keeps the wide ids sorted.
    for (const id_t id : collider.exclusionSet()) {
        if (id.value() < object.exclusionSet.size()) {
            object.exclusionSet.set(id.value());
        } else {
            object.wideExclusionSet.push_back(id);
        }
    }
    object.start = collider.start();
    object.duration = collider.duration();
    object.killOnContact = collider.killOnContact().result();
    object.bounce = collider.bounce().result();
    object.friction = collider.friction().result();
}

// Assigned over the previous step's object where there is one, so its storage is reused.
template <typename Object>
Object& nextObject(std::vector<Object>& objects, std::size_t& used) {
    if (used == objects.size()) {
        objects.emplace_back();
    }
    return objects[used++];
}

// The plane's unit normal: its transformed local y axis, or, for a plane flattened to no
// thickness along that axis, the normal of its corner square. Zero for a degenerate plane.
glm::dvec3 planeNormal(const Transform& transform, const std::array<glm::dvec3, 4>& corners) {
    const glm::dvec3 axis = unitOrZero(glm::dvec3(transform * glm::dvec4(0.0, 1.0, 0.0, 0.0)));
    if (axis != glm::dvec3(0.0)) {
        return axis;
    }
    return unitOrZero(glm::cross(corners[2] - corners[0], corners[1] - corners[0]));
}

// Strictly inside the quadrilateral of the plane's corners.
bool insideSquare(const glm::dvec3& point, const CollisionModifier::Plane3dColliderObject& plane) {
    const glm::dvec3 fromC1 = point - plane.corners[1];
    const glm::dvec3 fromC2 = point - plane.corners[2];
    return glm::dot(plane.edges[0], fromC1) > 0.0 && glm::dot(plane.edges[1], fromC1) > 0.0 &&
           glm::dot(plane.edges[2], fromC2) > 0.0 && glm::dot(plane.edges[3], fromC2) > 0.0;
}

}

bool CollisionModifier::ColliderObject::excludesWide(id_t particleTypeId) const {
    return std::binary_search(wideExclusionSet.begin(), wideExclusionSet.end(), particleTypeId);
}

void CollisionModifier::Line2dColliderObject::points(const glm::dvec2& start, const glm::dvec2& end) {
    startPoint = start;
    endPoint = end;
    direction = end - start;
    squaredLength = glm::dot(direction, direction);
    inverseSquaredLength = 1.0 / squaredLength;
    tangent = direction / glm::length(direction);
}

void CollisionModifier::Plane3dColliderObject::square(const std::array<glm::dvec3, 4>& squareCorners) {
    corners = squareCorners;
    const auto& [c0, c1, c2, c3] = corners;
    edges = {c0 - c1, c3 - c1, c0 - c2, c3 - c2};
}

double CollisionModifier::ColliderObject::life(double time) const {
    return std::fmod(time - start, duration) / duration;
}

void CollisionModifier::prepare(const Effect& effect, const RuntimeContext& runtimeContext) {
    grid.clear();
    searchAllSegments = false;
    std::size_t lines = 0;
    std::size_t planes = 0;
    const SceneGraph& sceneGraph = effect.sceneGraph();
    for (const auto& node : sceneGraph) {
        const auto* collider = dynamic_cast<const Collider*>(node.get());
        if (collider != nullptr && collider->active(runtimeContext, true)) {
            const Transform transform = sceneGraph.globalTransform(collider->id(), runtimeContext, true);
            prepareCollider(*collider, transform, effect.is3d(), lines, planes);
        }
    }
    keepFirst(lineObjects, lines);
    keepFirst(planeObjects, planes);
    if (!effect.is3d()) {
        buildGrid();
    }
}

void CollisionModifier::prepareCollider(const Collider& collider, const Transform& transform, bool is3d,
                                        std::size_t& lines, std::size_t& planes) {
    if (is3d) {
        if (collider.colliderType() != ColliderType::plane) {
            return;
        }
        const std::array<glm::dvec3, 4> corners = {
            transformPoint3d(transform, glm::dvec3(-0.5, 0.0, -0.5)), transformPoint3d(transform, glm::dvec3(0.5, 0.0, -0.5)),
            transformPoint3d(transform, glm::dvec3(-0.5, 0.0, 0.5)), transformPoint3d(transform, glm::dvec3(0.5, 0.0, 0.5))};
        const glm::dvec3 normal = planeNormal(transform, corners);
        if (normal == glm::dvec3(0.0)) {
            // A plane without area has no inside that a foot point could lie in.
            return;
        }
        Plane3dColliderObject& object = nextObject(planeObjects, planes);
        fillColliderObject(object, collider);
        object.position = transformPoint3d(transform, glm::dvec3(0.0));
        object.normal = normal;
        object.square(corners);
        return;
    }
    if (collider.colliderType() == ColliderType::plane) {
        appendSegment(collider, transformPoint2d(transform, glm::dvec3(-0.5, 0.0, 0.0)),
                      transformPoint2d(transform, glm::dvec3(0.5, 0.0, 0.0)), lines);
        return;
    }
    const auto& points = static_cast<const LineCollider&>(collider).points();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        appendSegment(collider, transformPoint2d(transform, points[i]), transformPoint2d(transform, points[i + 1]),
                      lines);
    }
}

// Segments of length 0 have no direction and never pass the foot-point test, and segments
// with non-finite points have no place in the grid: both are left out.
void CollisionModifier::appendSegment(const Collider& collider, const glm::dvec2& start, const glm::dvec2& end,
                                      std::size_t& lines) {
    if (start == end || !isFinite(start) || !isFinite(end)) {
        return;
    }
    Line2dColliderObject& object = nextObject(lineObjects, lines);
    fillColliderObject(object, collider);
    object.points(start, end);
}

// A grid the segments would make too large (colliders very far apart along one axis) is
// refused by the grid; the step then tests every segment instead of failing every step.
void CollisionModifier::buildGrid() {
    segments.clear();
    segmentCoordinateScale = 0.0;
    for (const Line2dColliderObject& object : lineObjects) {
        segments.emplace_back(object.startPoint, object.endPoint);
        const glm::dvec2 extent = glm::max(glm::abs(object.startPoint), glm::abs(object.endPoint));
        segmentCoordinateScale = std::max(segmentCoordinateScale, std::max(extent.x, extent.y));
    }
    try {
        grid.build(segments, gridSizeFactor, gridMargin);
    } catch (const std::length_error&) {
        grid.clear();
        searchAllSegments = true;
    } catch (const std::invalid_argument&) {
        grid.clear();
        searchAllSegments = true;
    }
}

void CollisionModifier::run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
                            ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (particleCount == 0) {
        return;
    }
    if (const ParticleType* type = findParticleType(*effect, runtimeId)) {
        apply(runtimeContext, *type, particles, particleCount);
    }
}

void CollisionModifier::apply(const RuntimeContext& context, const ParticleType& type,
                              ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (particleCount == 0) {
        return;
    }
    if (!lineObjects.empty()) {
        run2d(type, particles, particleCount, context.time(), context.deltaTime());
    }
    if (!planeObjects.empty()) {
        run3d(type, particles, particleCount, context.time(), context.deltaTime());
    }
}

namespace {

using LineObject = CollisionModifier::Line2dColliderObject;
using PlaneObject = CollisionModifier::Plane3dColliderObject;

// The responses are kept out of line: most particles touch nothing, and the tests that find
// that out stay small enough to be inlined into the particle loops.
[[gnu::noinline]] void touchSegment(const LineObject& collider, const ParticleType& type,
                                    ParticleCollection::WritePtr particles, std::uint32_t i, double colliderLife,
                                    const glm::dvec2& offset, double squaredDistance, double radius) {
    if (collider.killOnContact) {
        particles.life[i] = 1.0;
        return;
    }
    const Response response = responseOf(collider, type, colliderLife, particles.life[i]);
    const glm::dvec2& tangent = collider.tangent;
    const double distance = std::sqrt(squaredDistance);
    // A particle right on the segment is pushed out along the segment's own normal.
    const glm::dvec2 normal = isDirectionLength(distance) ? offset / distance : glm::dvec2(-tangent.y, tangent.x);
    const double tangential = glm::dot(glm::dvec2(particles.force[i]), tangent) * distance / radius;
    const glm::dvec2 velocity(particles.velocity[i]);
    const glm::dvec2 bounced = reflect(velocity, normal) * response.bounce + tangent * tangential * response.slide;
    particles.velocity[i] = glm::dvec3(bounced, particles.velocity[i].z);
    const glm::dvec2 pushed = glm::dvec2(particles.position[i]) + normal * (radius - distance);
    particles.position[i] = glm::dvec3(pushed, particles.position[i].z);
}

// Whether the particle's velocity or life changed.
[[gnu::noinline]] bool crossSegment(const LineObject& collider, const ParticleType& type,
                                    ParticleCollection::WritePtr particles, std::uint32_t i, double colliderLife,
                                    const glm::dvec2& position, const glm::dvec2& next, const glm::dvec2& offset,
                                    double squaredDistance) {
    if (!CollisionModifier::calculateRayColliderIntersection(collider, position, next).hit) {
        return false;
    }
    if (collider.killOnContact) {
        particles.life[i] = 1.0;
        return true;
    }
    const Response response = responseOf(collider, type, colliderLife, particles.life[i]);
    const double distance = std::sqrt(squaredDistance);
    const glm::dvec2 normal =
        isDirectionLength(distance) ? offset / distance : glm::dvec2(-collider.tangent.y, collider.tangent.x);
    const glm::dvec2 velocity(particles.velocity[i]);
    particles.velocity[i] = glm::dvec3(reflect(velocity, normal) * response.bounce, particles.velocity[i].z);
    return true;
}

// What the segment tests need of one particle: its position, its contact radius and the end of
// its path of the step. Taken again after every response, since a response changes the
// velocity (and a kill the life) that later segments see.
struct SegmentProbe {
    glm::dvec2 position;
    glm::dvec2 next;
    double radius;
    double contactDistance;
};

inline SegmentProbe probeParticle(const CurveReader<double>& physicalSize, ParticleCollection::WritePtr particles,
                                  std::uint32_t i, double deltaTime) {
    const glm::dvec2 position(particles.globalPosition[i]);
    const glm::dvec2 next = position + glm::dvec2(particles.velocity[i]) * deltaTime +
                            glm::dvec2(particles.force[i]) * (deltaTime * deltaTime);
    const glm::dvec3& size = particles.size[i];
    const double radius = 0.5 * std::min(size.x, size.y) * physicalSize.at(particles.life[i]);
    if (radius < minimumRadius) {
        return {position, next, minimumRadius, minimumSquaredDistance};
    }
    return {position, next, radius, radius * radius};
}

// Where a particle lies relative to a segment: its offset from its foot point on the line, which
// counts only when the foot point lies on the segment.
struct SegmentFoot {
    bool onSegment;
    glm::dvec2 relative;
    glm::dvec2 offset;
};

inline SegmentFoot footOn(const LineObject& collider, const glm::dvec2& position) {
    const glm::dvec2 relative = position - collider.startPoint;
    const double along = glm::dot(relative, collider.direction);
    if (!(along >= 0.0 && along < collider.squaredLength)) {
        return {false, relative, glm::dvec2(0.0)};
    }
    const glm::dvec2 foot = collider.startPoint + collider.direction * (along * collider.inverseSquaredLength);
    return {true, relative, position - foot};
}

// Only particles whose foot point lies on the segment are handled, even when their path of
// the step would cross it. Whether the particle changed.
inline bool collideWithSegment(const LineObject& collider, const ParticleType& type,
                               ParticleCollection::WritePtr particles, std::uint32_t i, double colliderLife,
                               const SegmentProbe& probe) {
    const SegmentFoot at = footOn(collider, probe.position);
    if (!at.onSegment) {
        return false;
    }
    const glm::dvec2& a = collider.startPoint;
    const glm::dvec2& relative = at.relative;
    const glm::dvec2& offset = at.offset;
    const double squaredDistance = glm::dot(offset, offset);
    if (squaredDistance <= probe.contactDistance) {
        touchSegment(collider, type, particles, i, colliderLife, offset, squaredDistance, probe.radius);
        return true;
    }
    // A path that stays on one side of the line cannot cross the segment.
    const glm::dvec2& tangent = collider.tangent;
    const double startSide = tangent.x * relative.y - tangent.y * relative.x;
    const double endSide = tangent.x * (probe.next.y - a.y) - tangent.y * (probe.next.x - a.x);
    if ((startSide > 0.0 && endSide > 0.0) || (startSide < 0.0 && endSide < 0.0)) {
        return false;
    }
    return crossSegment(collider, type, particles, i, colliderLife, probe.position, probe.next, offset,
                        squaredDistance);
}

// Whether `collideWithSegment` would respond to a particle of this probe, without changing it.
inline bool hitsSegment(const LineObject& collider, const SegmentProbe& probe) {
    const SegmentFoot at = footOn(collider, probe.position);
    if (!at.onSegment) {
        return false;
    }
    if (glm::dot(at.offset, at.offset) <= probe.contactDistance) {
        return true;
    }
    return CollisionModifier::calculateRayColliderIntersection(collider, probe.position, probe.next).hit;
}

// One particle's pass over its candidate segments. The candidates are the segments the particle
// touches or crosses as it enters the stage; each of them, in ascending order, then responds to
// the particle as the earlier responses left it, and may no longer be hit. A segment that only
// the changed path would reach is not a candidate: the responses then depend neither on how the
// segments were searched (grid cells, segment count) nor on their number.
struct ParticlePass {
    SegmentProbe initial;
    SegmentProbe current;
    bool changed = false;
};

[[gnu::noinline]] void touchPlane(const PlaneObject& collider, const ParticleType& type,
                                  ParticleCollection::WritePtr particles, std::uint32_t i, double colliderLife,
                                  const glm::dvec3& foot, const glm::dvec3& offset, double squaredDistance,
                                  double radius) {
    if (collider.killOnContact) {
        particles.life[i] = 1.0;
        return;
    }
    const Response response = responseOf(collider, type, colliderLife, particles.life[i]);
    const double distance = std::sqrt(squaredDistance);
    // A particle right on the plane is pushed out along the plane's normal.
    const glm::dvec3 normal = isDirectionLength(distance) ? offset * (1.0 / distance) : collider.normal;
    const glm::dvec3 force = particles.force[i];
    const double strength = glm::length(force);
    // A force too small to have a direction slides nothing (its strength is 0 as well).
    const glm::dvec3 forceDirection =
        isDirectionLength(strength) ? force * (1.0 / strength) : glm::dvec3(0.0, 1.0, 0.0);
    const glm::dvec3 tangent =
        unitOrZero(CollisionModifier::calculateClosestPointOnPlane(foot + forceDirection, collider) - foot);
    const double tangential = glm::dot(forceDirection, tangent) * strength * (distance / radius);
    particles.velocity[i] =
        reflect(particles.velocity[i], normal) * response.bounce + tangent * tangential * response.slide;
    particles.position[i] += normal * (radius - distance);
}

[[gnu::noinline]] void crossPlane(const PlaneObject& collider, const ParticleType& type,
                                  ParticleCollection::WritePtr particles, std::uint32_t i, double colliderLife,
                                  const glm::dvec3& position, const glm::dvec3& next, const glm::dvec3& offset,
                                  double squaredDistance) {
    if (!CollisionModifier::calculateRayColliderIntersection(collider, position, next).hit) {
        return;
    }
    if (collider.killOnContact) {
        particles.life[i] = 1.0;
        return;
    }
    const Response response = responseOf(collider, type, colliderLife, particles.life[i]);
    const double distance = std::sqrt(squaredDistance);
    const glm::dvec3 normal = isDirectionLength(distance) ? offset / distance : collider.normal;
    particles.velocity[i] = reflect(particles.velocity[i], normal) * response.bounce;
}

// The foot point must lie in the square for either response; that test is made last, once the
// particle is known to touch the plane or to cross it, since most particles do neither.
inline void collideWithPlane(const PlaneObject& collider, const ParticleType& type,
                             const CurveReader<double>& physicalSize, ParticleCollection::WritePtr particles,
                             std::uint32_t i, double colliderLife, double deltaTime) {
    const glm::dvec3 position = particles.globalPosition[i];
    const double startSide = glm::dot(position - collider.position, collider.normal);
    const glm::dvec3 foot = position - collider.normal * startSide;
    const glm::dvec3 offset = position - foot;
    const double squaredDistance = glm::dot(offset, offset);
    const glm::dvec3& size = particles.size[i];
    const Contact contact =
        contactAt(std::min(size.x, std::min(size.y, size.z)), physicalSize.at(particles.life[i]), squaredDistance);
    if (contact.touching) {
        if (insideSquare(foot, collider)) {
            touchPlane(collider, type, particles, i, colliderLife, foot, offset, squaredDistance, contact.radius);
        }
        return;
    }
    const glm::dvec3 next =
        position + particles.velocity[i] * deltaTime + particles.force[i] * (deltaTime * deltaTime);
    // A path that stays on one side of the plane cannot cross it.
    const double endSide = glm::dot(next - collider.position, collider.normal);
    if ((startSide > 0.0 && endSide > 0.0) || (startSide < 0.0 && endSide < 0.0)) {
        return;
    }
    if (insideSquare(foot, collider)) {
        crossPlane(collider, type, particles, i, colliderLife, position, next, offset, squaredDistance);
    }
}

// How far from a segment's line a particle may be and still be handled; see `screenBatch`.
inline double reachOf(const SegmentProbe& probe, double coordinateScale) {
    return probe.radius + 1e-9 * (coordinateScale + probe.radius + 1.0);
}

}

// Every particle is handled on its own, so testing segment by segment gives each particle its
// responses in the same ascending segment order as testing particle by particle.
void CollisionModifier::run2d(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t count,
                              double time, double deltaTime) const {
    // The colliders' lives of the step, computed once per call rather than per contact. One
    // buffer per thread, so that it stops allocating once it has grown.
    thread_local std::vector<double> lives;
    lives.resize(lineObjects.size());
    for (std::size_t k = 0; k < lineObjects.size(); ++k) {
        lives[k] = lineObjects[k].life(time);
    }
    const CurveReader<double> physicalSize(type.physicalSize());
    const double* colliderLives = lives.data();
    auto begin = [&](std::uint32_t i) {
        const SegmentProbe probe = probeParticle(physicalSize, particles, i, deltaTime);
        return ParticlePass{probe, probe, false};
    };
    // Until the first response the particle is as it entered, and the exact test of the
    // response itself decides whether the segment is a candidate.
    auto respond = [&](std::uint32_t i, std::uint32_t segment, ParticlePass& pass) {
        const Line2dColliderObject& collider = lineObjects[segment];
        if (pass.changed && !hitsSegment(collider, pass.initial)) {
            return;
        }
        if (collideWithSegment(collider, type, particles, i, colliderLives[segment], pass.current)) {
            pass.current = probeParticle(physicalSize, particles, i, deltaTime);
            pass.changed = true;
        }
    };
    const auto segments = static_cast<std::uint32_t>(lineObjects.size());
    if (segments <= directSegmentLimit) {
        runFewSegments(type, count, begin, respond);
        return;
    }
    if (searchAllSegments) {
        for (std::uint32_t i = 0; i < count; ++i) {
            ParticlePass pass = begin(i);
            for (std::uint32_t segment = 0; segment < segments; ++segment) {
                if (!lineObjects[segment].excludes(type.id())) {
                    respond(i, segment, pass);
                }
            }
        }
        return;
    }
    thread_local std::vector<std::uint32_t> candidates;
    for (std::uint32_t i = 0; i < count; ++i) {
        ParticlePass pass = begin(i);
        const glm::dvec3& size = particles.size[i];
        // Tiny particles touch within the minimum radius, which the grid must search as well.
        const glm::dvec2 extent =
            glm::max(physicalSize.at(particles.life[i]) * glm::dvec2(size.x, size.y), glm::dvec2(2.0 * minimumRadius));
        grid.queryLine(pass.initial.position, pass.initial.next, extent, candidates);
        for (const std::uint32_t segment : candidates) {
            if (!lineObjects[segment].excludes(type.id())) {
                respond(i, segment, pass);
            }
        }
    }
}

namespace {

// The probes of a run of particles, one array per quantity, so that screening them against a
// segment is one loop the compiler can run over several particles at a time.
struct ProbeBatch {
    static constexpr std::uint32_t capacity = 256;
    double x[capacity];
    double y[capacity];
    double nextX[capacity];
    double nextY[capacity];
    double reach[capacity];
    std::uint32_t mask[capacity];
};

// Whether each particle of the batch may touch the segment or cross it in this step, as a bit
// of its mask: a test without branches of what `collideWithSegment` decides, so that a
// particle far from every segment costs no mispredicted jumps. It never rejects a particle that
// `collideWithSegment` would handle: the foot-point and side tests are the same computations,
// and the touch test compares the particle's distance from the line with its radius widened far
// beyond the rounding by which the two ways of measuring that distance can differ (a few units
// in the last place of the coordinates, which a touching particle has no larger than the
// segments' plus its radius).
void screenBatch(const LineObject& collider, std::uint32_t bit, ProbeBatch& batch, std::uint32_t count) {
    const double ax = collider.startPoint.x;
    const double ay = collider.startPoint.y;
    const double dx = collider.direction.x;
    const double dy = collider.direction.y;
    const double squaredLength = collider.squaredLength;
    const double tx = collider.tangent.x;
    const double ty = collider.tangent.y;
    for (std::uint32_t j = 0; j < count; ++j) {
        const double relativeX = batch.x[j] - ax;
        const double relativeY = batch.y[j] - ay;
        const double along = relativeX * dx + relativeY * dy;
        const double startSide = tx * relativeY - ty * relativeX;
        const double endSide = tx * (batch.nextY[j] - ay) - ty * (batch.nextX[j] - ax);
        const bool onSegment = (along >= 0.0) & (along < squaredLength);
        const bool sameSide = ((startSide > 0.0) & (endSide > 0.0)) | ((startSide < 0.0) & (endSide < 0.0));
        const bool near = std::abs(startSide) <= batch.reach[j];
        batch.mask[j] |= (onSegment & (near | !sameSide)) ? bit : 0u;
    }
}

}

// Particles are taken in batches: the batch's probes are screened against every segment at
// once (usually no segment is left), and only the segments a particle may touch or cross are
// tested exactly, in ascending order. The screening uses the particle as it entered the stage,
// like the grid's query: a response does not make further segments candidates.
template <typename Begin, typename Respond>
void CollisionModifier::runFewSegments(const ParticleType& type, std::uint32_t count, Begin& begin,
                                       Respond& respond) const {
    static_assert(directSegmentLimit <= 32, "a segment mask holds at most 32 segments");
    const auto segments = static_cast<std::uint32_t>(lineObjects.size());
    std::uint32_t included = 0;
    for (std::uint32_t k = 0; k < segments; ++k) {
        included |= static_cast<std::uint32_t>(!lineObjects[k].excludes(type.id())) << k;
    }
    if (included == 0) {
        return;
    }
    const Line2dColliderObject* objects = lineObjects.data();
    ProbeBatch batch;
    for (std::uint32_t first = 0; first < count; first += ProbeBatch::capacity) {
        const std::uint32_t batchCount = std::min(ProbeBatch::capacity, count - first);
        for (std::uint32_t j = 0; j < batchCount; ++j) {
            const SegmentProbe probe = begin(first + j).initial;
            batch.x[j] = probe.position.x;
            batch.y[j] = probe.position.y;
            batch.nextX[j] = probe.next.x;
            batch.nextY[j] = probe.next.y;
            batch.reach[j] = reachOf(probe, segmentCoordinateScale);
            batch.mask[j] = 0;
        }
        for (std::uint32_t k = 0; k < segments; ++k) {
            if ((included >> k) & 1u) {
                screenBatch(objects[k], 1u << k, batch, batchCount);
            }
        }
        for (std::uint32_t j = 0; j < batchCount; ++j) {
            std::uint32_t pending = batch.mask[j];
            if (pending == 0) {
                continue;
            }
            const std::uint32_t i = first + j;
            ParticlePass pass = begin(i);
            while (pending != 0) {
                const auto segment = static_cast<std::uint32_t>(std::countr_zero(pending));
                pending &= pending - 1;
                respond(i, segment, pass);
            }
        }
    }
}

void CollisionModifier::run3d(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t count,
                              double time, double deltaTime) const {
    const CurveReader<double> physicalSize(type.physicalSize());
    for (const Plane3dColliderObject& collider : planeObjects) {
        if (collider.excludes(type.id())) {
            continue;
        }
        const double colliderLife = collider.life(time);
        for (std::uint32_t i = 0; i < count; ++i) {
            collideWithPlane(collider, type, physicalSize, particles, i, colliderLife, deltaTime);
        }
    }
}

void CollisionModifier::collide(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t i,
                                double time, double deltaTime, const Line2dColliderObject& collider) const {
    const CurveReader<double> physicalSize(type.physicalSize());
    collideWithSegment(collider, type, particles, i, collider.life(time),
                       probeParticle(physicalSize, particles, i, deltaTime));
}

void CollisionModifier::collide(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t i,
                                double time, double deltaTime, const Plane3dColliderObject& collider) const {
    collideWithPlane(collider, type, CurveReader<double>(type.physicalSize()), particles, i, collider.life(time),
                     deltaTime);
}

bool CollisionModifier::isPointOnLineSegment(const glm::dvec2& point, const glm::dvec2& start, const glm::dvec2& end) {
    const double t = glm::dot(point - start, end - start);
    return 0.0 <= t && t < glm::dot(end - start, end - start);
}

bool CollisionModifier::isPointOnLineSegment(const glm::dvec3& point, const glm::dvec3& start, const glm::dvec3& end) {
    const double t = glm::dot(point - start, end - start);
    return 0.0 <= t && t < glm::dot(end - start, end - start);
}

bool CollisionModifier::isPointOnCollider(const glm::dvec3& point, const Plane3dColliderObject& collider) {
    const auto& [c0, c1, c2, c3] = collider.corners;
    return glm::dot(c0 - c1, point - c1) > 0.0 && glm::dot(c3 - c1, point - c1) > 0.0 &&
           glm::dot(c0 - c2, point - c2) > 0.0 && glm::dot(c3 - c2, point - c2) > 0.0;
}

glm::dvec2 CollisionModifier::calculateClosestPointOnLine(const glm::dvec2& point, const Line2dColliderObject& collider) {
    const glm::dvec2 direction = collider.endPoint - collider.startPoint;
    const double squaredLength = glm::dot(direction, direction);
    if (squaredLength == 0.0) {
        return point;
    }
    return collider.startPoint + direction * (glm::dot(point - collider.startPoint, direction) / squaredLength);
}

glm::dvec3 CollisionModifier::calculateClosestPointOnPlane(const glm::dvec3& point,
                                                           const Plane3dColliderObject& collider) {
    return point - collider.normal * glm::dot(point - collider.position, collider.normal);
}

CollisionModifier::Intersection CollisionModifier::calculateRayColliderIntersection(const Line2dColliderObject& collider,
                                                                                    const glm::dvec2& start,
                                                                                    const glm::dvec2& end) {
    const glm::dvec2& a = collider.startPoint;
    const glm::dvec2& b = collider.endPoint;
    // Both lines as x * dx + y * dy = k.
    const double a1 = b.y - a.y;
    const double b1 = a.x - b.x;
    const double k1 = a1 * a.x + b1 * a.y;
    const double a2 = end.y - start.y;
    const double b2 = start.x - end.x;
    const double k2 = a2 * start.x + b2 * start.y;
    const double determinant = a1 * b2 - b1 * a2;
    if (!(std::abs(determinant) >= parallelThreshold)) {
        return Intersection();
    }
    const glm::dvec2 crossing((b2 * k1 - b1 * k2) / determinant, (a1 * k2 - a2 * k1) / determinant);
    if (isPointOnLineSegment(crossing, a, b) && isPointOnLineSegment(crossing, start, end)) {
        return Intersection(glm::dvec3(crossing, 0.0));
    }
    return Intersection();
}

CollisionModifier::Intersection CollisionModifier::calculateRayColliderIntersection(
    const Plane3dColliderObject& collider, const glm::dvec3& start, const glm::dvec3& end) {
    const double length = glm::length(end - start);
    if (!(length > 0.0)) {
        return Intersection();
    }
    const glm::dvec3 direction = (end - start) / length;
    const double denominator = glm::dot(collider.normal, direction);
    if (!(std::abs(denominator) >= parallelThreshold)) {
        return Intersection();
    }
    const double distance = -glm::dot(start - collider.position, collider.normal) / denominator;
    const glm::dvec3 crossing = start + direction * distance;
    if (isPointOnCollider(crossing, collider) && isPointOnLineSegment(crossing, start, end)) {
        return Intersection(crossing);
    }
    return Intersection();
}

}
