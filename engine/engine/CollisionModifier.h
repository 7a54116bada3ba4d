#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/common/Curve.h"
#include "engine/common/Id.h"
#include "engine/engine/LineQueryGrid.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

class Collider;
class ParticleType;
class Transform;

// The pipeline's collision stage. `prepare` turns the colliders active at the step's time
// into plain objects: in 2D effects segments (one per pair of consecutive line points, one
// per plane collider) entered into a line query grid, in 3D effects bounded planes. `run`
// tests every particle against them and either kills it (life 1) or bounces it: velocity
// reflected and scaled by the bounce, a friction-controlled share of the force along the
// collider added, and the particle pushed out. There is no search for the earliest hit:
// every collider a particle touches or would cross as it enters the stage responds in turn,
// in ascending order, to the particle as the earlier responses left it.
//
// `run` is const and keeps no state: the multi-threaded engine calls it on several worker
// threads at once for disjoint ranges, which read the objects and the grid only.
class CollisionModifier final : public ParticleModifier {
public:
    // The per-step copy of what every collider shares.
    struct ColliderObject {
        // Bit k is set when the particle type with id k passes through the collider.
        std::bitset<256> exclusionSet;
        // Excluded ids the bit set cannot hold, ascending.
        std::vector<id_t> wideExclusionSet;
        double start = 0.0;
        double duration = 1.0;
        bool killOnContact = false;
        Curve<double> bounce;
        Curve<double> friction;

        bool excludes(id_t particleTypeId) const {
            if (particleTypeId.value() < exclusionSet.size()) {
                return exclusionSet.test(particleTypeId.value());
            }
            return excludesWide(particleTypeId);
        }
        bool excludesWide(id_t particleTypeId) const;
        // The collider's life at a time, without its repeat flag and without trigger offsets.
        double life(double time) const;
    };

    struct Line2dColliderObject : ColliderObject {
        glm::dvec2 startPoint{-1.0, 0.0};
        glm::dvec2 endPoint{1.0, 0.0};
        // Derived from the two points when they are set, so a particle's tests need neither
        // a square root nor a division before they know whether it is near.
        glm::dvec2 direction{2.0, 0.0};
        double squaredLength = 4.0;
        double inverseSquaredLength = 0.25;
        glm::dvec2 tangent{1.0, 0.0};

        void points(const glm::dvec2& start, const glm::dvec2& end);
    };

    // The unit square of the plane collider's local x-z plane in world space. Unlike the
    // transformed local y axis, `normal` is of unit length, so that projections onto the
    // plane stay right for scaled planes.
    struct Plane3dColliderObject : ColliderObject {
        glm::dvec3 position{0.0};
        glm::dvec3 normal{0.0, 1.0, 0.0};
        std::array<glm::dvec3, 4> corners{};
        // c0 - c1, c3 - c1, c0 - c2 and c3 - c2: the edges the inside test measures against.
        std::array<glm::dvec3, 4> edges{};

        void square(const std::array<glm::dvec3, 4>& corners);
    };

    struct Intersection {
        Intersection() = default;
        explicit Intersection(const glm::dvec3& point) : hit(true), point(point) {}

        bool hit = false;
        glm::dvec3 point{0.0};
    };

    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect& effect, const RuntimeContext& runtimeContext) override;
    // The pass itself for a type already looked up; the context is not copied.
    void apply(const RuntimeContext& context, const ParticleType& type, ParticleCollection::WritePtr particles,
               std::uint32_t particleCount) const;

    const std::vector<Line2dColliderObject>& line2dColliderObjects() const { return lineObjects; }
    const std::vector<Plane3dColliderObject>& plane3dColliderObjects() const { return planeObjects; }
    const LineQueryGrid& lineQueryGrid() const { return grid; }
    // True in a step whose segments the grid refused (coordinates too far apart for its cell
    // limit): every particle is then tested against every segment, slower but still right.
    bool searchesAllSegments() const { return searchAllSegments; }

    // Up to this many segments every particle is tested against each of them: the exact test
    // of a segment costs less than a grid query.
    static constexpr std::size_t directSegmentLimit = 16;

    // One particle against one segment or plane.
    void collide(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t index, double time,
                 double deltaTime, const Line2dColliderObject& collider) const;
    void collide(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t index, double time,
                 double deltaTime, const Plane3dColliderObject& collider) const;

    // 0 <= dot(point - start, end - start) < |end - start|²: the foot of the point lies on the
    // segment, its start included and its end not.
    static bool isPointOnLineSegment(const glm::dvec2& point, const glm::dvec2& start, const glm::dvec2& end);
    static bool isPointOnLineSegment(const glm::dvec3& point, const glm::dvec3& start, const glm::dvec3& end);
    // Strictly inside the plane's corner quadrilateral.
    static bool isPointOnCollider(const glm::dvec3& point, const Plane3dColliderObject& collider);
    // The projection onto the infinite line through the segment; the point itself for a
    // segment of length 0.
    static glm::dvec2 calculateClosestPointOnLine(const glm::dvec2& point, const Line2dColliderObject& collider);
    static glm::dvec3 calculateClosestPointOnPlane(const glm::dvec3& point, const Plane3dColliderObject& collider);
    // Where the path from `start` to `end` crosses the segment or the plane's quadrilateral;
    // paths (nearly) parallel to the collider never hit.
    static Intersection calculateRayColliderIntersection(const Line2dColliderObject& collider,
                                                         const glm::dvec2& start, const glm::dvec2& end);
    static Intersection calculateRayColliderIntersection(const Plane3dColliderObject& collider,
                                                         const glm::dvec3& start, const glm::dvec3& end);

private:
    void prepareCollider(const Collider& collider, const Transform& transform, bool is3d, std::size_t& lines,
                         std::size_t& planes);
    void appendSegment(const Collider& collider, const glm::dvec2& start, const glm::dvec2& end, std::size_t& lines);
    void buildGrid();
    void run2d(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t count, double time,
               double deltaTime) const;
    void run3d(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t count, double time,
               double deltaTime) const;
    template <typename Begin, typename Respond>
    void runFewSegments(const ParticleType& type, std::uint32_t count, Begin& begin, Respond& respond) const;

    std::vector<Line2dColliderObject> lineObjects;
    std::vector<Plane3dColliderObject> planeObjects;
    LineQueryGrid grid;
    bool searchAllSegments = false;
    // The largest magnitude of the segments' coordinates: the scale of the rounding that the
    // screening of particles against the segments allows for.
    double segmentCoordinateScale = 0.0;
    // The segments handed to the grid, kept so that their storage is reused from step to step.
    std::vector<LineQueryGrid::Segment> segments;
};

}
