#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <imgui.h>

#include "editor/ui/scene/DrawDomain.h"
#include "engine/common/Curve.h"
#include "engine/common/Transform.h"

namespace lumeditor::ui {

// Draws the wireframe shapes of the scene overlays, given in world space, into the overlay's
// draw list. With clipping (3D effects) every segment is cut where its clip-space z falls
// below `clipThreshold`, so geometry behind the camera never shows up mirrored.
//
// A shape is given by local points around an origin and placed by origin, rotation (degrees,
// the engine's component order) and pivot (an offset from the origin about which it turns):
// world = origin + pivot + R x (local - pivot). Colours are packed ImGui colours, thicknesses
// and radii are pixels, and segment counts are raised to at least `minSegments`.
class PrimitiveRenderer {
public:
    static constexpr double clipThreshold = 0.001;
    static constexpr int minSegments = 12;
    static constexpr int pathPointSegments = 32;

    PrimitiveRenderer(const DrawDomain& domain, bool clipping);
    PrimitiveRenderer(ImDrawList* drawList, ImVec2 position, ImVec2 size, const glm::dmat4& viewMatrix,
                      const glm::dmat4& projectionMatrix, bool clipping);

    const DrawDomain& drawDomain() const { return domain; }

    void drawLine(const glm::dvec3& a, const glm::dvec3& b, ImU32 color, float thickness) const;
    void drawPolyline(const std::vector<glm::dvec3>& points, ImU32 color, float thickness, bool closed) const;
    // The segment centred on the origin along the direction (0, 1, 0 when not given).
    void drawLine(const glm::dvec3& origin, const glm::dvec3& direction, double length, const glm::dvec3& rotation,
                  const glm::dvec3& pivot, ImU32 color, float thickness) const;
    void drawLine(const glm::dvec3& origin, double length, const glm::dvec3& rotation, const glm::dvec3& pivot,
                  ImU32 color, float thickness) const;
    // The segment from the origin along the direction (0, 1, 0 when not given).
    void drawLineFromCenter(const glm::dvec3& origin, const glm::dvec3& direction, double length,
                            const glm::dvec3& rotation, const glm::dvec3& pivot, ImU32 color, float thickness) const;
    void drawLineFromCenter(const glm::dvec3& origin, double length, const glm::dvec3& rotation,
                            const glm::dvec3& pivot, ImU32 color, float thickness) const;
    // The open polyline and a circle outline at every point that is not clipped away.
    void drawPath(const std::vector<glm::dvec3>& points, ImU32 color, float pointRadius, float thickness) const;
    void drawPath(const emberlume::Curve<glm::dvec3>& curve, ImU32 color, float pointRadius, float thickness) const;
    void drawRectangleOutline(const glm::dvec3& center, const glm::dvec2& size, const glm::dvec3& rotation,
                              const glm::dvec3& pivot, ImU32 color, float thickness) const;
    void drawCircleOutline(const glm::dvec3& center, const glm::dvec2& size, const glm::dvec3& rotation,
                           const glm::dvec3& pivot, ImU32 color, int segments, float thickness) const;
    void drawCubeOutline(const glm::dvec3& center, const glm::dvec3& size, const glm::dvec3& rotation,
                         const glm::dvec3& pivot, ImU32 color, float thickness) const;
    void drawSphereOutline(const glm::dvec3& center, const glm::dvec3& size, const glm::dvec3& rotation,
                           const glm::dvec3& pivot, ImU32 color, int segments, float thickness) const;
    void drawCylinderOutline(const glm::dvec3& center, const glm::dvec3& size, const glm::dvec3& rotation, ImU32 color,
                             int segments, float thickness) const;
    // Opens along the local y axis from the apex; the angle (degrees) is the full opening.
    void drawConeOutline(const glm::dvec3& apex, double length, double angle, const glm::dvec3& rotation, ImU32 color,
                         int segments, float thickness) const;
    void drawBillboardCircle(const glm::dvec3& center, ImU32 color, float radius, int segments) const;
    // An open polyline through the curve's cache; nothing for a curve without interpolation.
    void drawCurve(const emberlume::Curve<glm::dvec3>& curve, ImU32 color, float thickness) const;
    void drawCurve(const emberlume::Curve<glm::dvec3>& curve, const emberlume::Transform& transform, ImU32 color,
                   float thickness) const;

private:
    // Local points placed in the world.
    std::vector<glm::dvec3> place(const std::vector<glm::dvec3>& local, const glm::dvec3& origin,
                                  const glm::dvec3& rotation, const glm::dvec3& pivot) const;
    static std::vector<glm::dvec3> ellipse(double radiusX, double radiusY, int segments);
    bool pointVisible(const glm::dvec4& clip) const;
    std::vector<glm::dvec3> curveSamples(const emberlume::Curve<glm::dvec3>& curve) const;

    DrawDomain domain;
    bool clipping = false;
};

}
