/*
 * Turns world-space shapes into ImGui lines and circles. The outline methods build points around a
 * local origin, `place` rotates and moves them into the world, and `drawPolyline` or `drawLine`
 * sends them on as single segments. The two-point `drawLine` is where every segment is clipped and
 * projected, while circles marking points are tested by `pointVisible` and drawn straight to the
 * list. The only state is the draw domain and the clipping flag, which no drawing method changes,
 * so shapes can be drawn in any order.
 */
#include "editor/ui/scene/PrimitiveRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumeditor::ui {

// The domain is stored by value, but its draw list is reached through a pointer and has to stay
// valid for as long as shapes are drawn.
PrimitiveRenderer::PrimitiveRenderer(const DrawDomain& domain, bool clipping) : domain(domain), clipping(clipping) {}

PrimitiveRenderer::PrimitiveRenderer(ImDrawList* drawList, ImVec2 position, ImVec2 size, const glm::dmat4& viewMatrix,
                                     const glm::dmat4& projectionMatrix, bool clipping)
    : domain(drawList, position, size, viewMatrix, projectionMatrix), clipping(clipping) {}

void PrimitiveRenderer::drawLine(const glm::dvec3& a, const glm::dvec3& b, ImU32 color, float thickness) const {
    glm::dvec4 ca = domain.worldToClip(a);
    glm::dvec4 cb = domain.worldToClip(b);
    ImDrawList* list = domain.drawList();
    bool aVisible = ca.z >= clipThreshold;
    bool bVisible = cb.z >= clipThreshold;
    // Without clipping both ends are projected whatever their z, so that mode suits only views in
    // which nothing lies behind the camera.
    if (!clipping || (aVisible && bVisible)) {
        list->AddLine(domain.clipToScreen(ca), domain.clipToScreen(cb), color, thickness);
        return;
    }
    if (!aVisible && !bVisible) {
        return;
    }
    // Exactly one end is visible, so the z values differ and the cut lies on the segment at the
    // threshold itself, where clip w is positive: cutting at z = 0 instead would divide 0 by 0
    // for two ends sitting at the threshold.
    double t = (ca.z - clipThreshold) / (ca.z - cb.z);
    // Clip z is linear along the segment, so the same t cuts the world-space line. With the
    // threshold at 0.001, a at z 3.001 and b at z -0.999 give t = 3 / 4 = 0.75. If a is the hidden
    // end instead, both differences are negative and t is 0.25, still measured from a.
    glm::dvec3 cut = a + (b - a) * t;
    list->AddLine(domain.worldToScreen(cut), domain.clipToScreen(aVisible ? ca : cb), color, thickness);
}

void PrimitiveRenderer::drawPolyline(const std::vector<glm::dvec3>& points, ImU32 color, float thickness,
                                     bool closed) const {
    // A single point has no segment, and on an empty vector `back` and `front` below would be
    // undefined.
    if (points.size() < 2) {
        return;
    }
    // Each segment is clipped on its own, so a shape partly behind the camera keeps its visible
    // parts.
    for (std::size_t i = 1; i < points.size(); ++i) {
        drawLine(points[i - 1], points[i], color, thickness);
    }
    if (closed) {
        drawLine(points.back(), points.front(), color, thickness);
    }
}

void PrimitiveRenderer::drawLine(const glm::dvec3& origin, const glm::dvec3& direction, double length,
                                 const glm::dvec3& rotation, const glm::dvec3& pivot, ImU32 color,
                                 float thickness) const {
    // The direction is not normalised, so its own length scales the result: direction (0, 2, 0)
    // with length 3 gives ends at y = -3 and y = 3, a segment 6 long.
    glm::dvec3 half = direction * (length * 0.5);
    std::vector<glm::dvec3> ends = place({-half, half}, origin, rotation, pivot);
    drawLine(ends[0], ends[1], color, thickness);
}

void PrimitiveRenderer::drawLine(const glm::dvec3& origin, double length, const glm::dvec3& rotation,
                                 const glm::dvec3& pivot, ImU32 color, float thickness) const {
    drawLine(origin, glm::dvec3(0.0, 1.0, 0.0), length, rotation, pivot, color, thickness);
}

void PrimitiveRenderer::drawLineFromCenter(const glm::dvec3& origin, const glm::dvec3& direction, double length,
                                           const glm::dvec3& rotation, const glm::dvec3& pivot, ImU32 color,
                                           float thickness) const {
    // The start is local zero, which stays on the origin only when the pivot is zero or there is
    // no rotation. Otherwise it swings about the pivot like the far end.
    std::vector<glm::dvec3> ends = place({glm::dvec3(0.0), direction * length}, origin, rotation, pivot);
    drawLine(ends[0], ends[1], color, thickness);
}

void PrimitiveRenderer::drawLineFromCenter(const glm::dvec3& origin, double length, const glm::dvec3& rotation,
                                           const glm::dvec3& pivot, ImU32 color, float thickness) const {
    drawLineFromCenter(origin, glm::dvec3(0.0, 1.0, 0.0), length, rotation, pivot, color, thickness);
}

void PrimitiveRenderer::drawPath(const std::vector<glm::dvec3>& points, ImU32 color, float pointRadius,
                                 float thickness) const {
    drawPolyline(points, color, thickness, false);
    for (const glm::dvec3& point : points) {
        glm::dvec4 clip = domain.worldToClip(point);
        // Only the centre is tested, so a circle is drawn whole or not at all, whereas the lines
        // joining the points are cut at the threshold.
        if (pointVisible(clip)) {
            domain.drawList()->AddCircle(domain.clipToScreen(clip), pointRadius, color, pathPointSegments, thickness);
        }
    }
}

void PrimitiveRenderer::drawPath(const emberlume::Curve<glm::dvec3>& curve, ImU32 color, float pointRadius,
                                 float thickness) const {
    std::vector<glm::dvec3> points;
    points.reserve(curve.points().size());
    // Takes the values of the curve's own points and joins them with straight lines, unlike
    // `drawCurve`, which follows the interpolated cache.
    for (const auto& point : curve.points()) {
        points.push_back(point.value);
    }
    drawPath(points, color, pointRadius, thickness);
}

void PrimitiveRenderer::drawRectangleOutline(const glm::dvec3& center, const glm::dvec2& size,
                                             const glm::dvec3& rotation, const glm::dvec3& pivot, ImU32 color,
                                             float thickness) const {
    double w = size.x * 0.5;
    double h = size.y * 0.5;
    // The corners run around the perimeter. Any other order would make the closed polyline cross
    // the rectangle diagonally.
    std::vector<glm::dvec3> corners = {glm::dvec3(-w, -h, 0.0), glm::dvec3(w, -h, 0.0), glm::dvec3(w, h, 0.0),
                                       glm::dvec3(-w, h, 0.0)};
    drawPolyline(place(corners, center, rotation, pivot), color, thickness, true);
}

void PrimitiveRenderer::drawCircleOutline(const glm::dvec3& center, const glm::dvec2& size,
                                          const glm::dvec3& rotation, const glm::dvec3& pivot, ImU32 color,
                                          int segments, float thickness) const {
    // The size holds full widths, hence the halving into radii.
    drawPolyline(place(ellipse(size.x * 0.5, size.y * 0.5, segments), center, rotation, pivot), color, thickness,
                 true);
}

void PrimitiveRenderer::drawCubeOutline(const glm::dvec3& center, const glm::dvec3& size, const glm::dvec3& rotation,
                                        const glm::dvec3& pivot, ImU32 color, float thickness) const {
    glm::dvec3 h = size * 0.5;
    // Faces x = -w/2, x = w/2, y = -h/2, y = h/2, z = -d/2, z = d/2, each a loop of its corners.
    const std::vector<std::vector<glm::dvec3>> faces = {
        {{-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}},
        {{h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}},
        {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}},
        {{-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}},
        {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}},
        {{-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}},
    };
    for (const auto& face : faces) {
        // All faces share one centre, rotation and pivot, so their common edges coincide. Each
        // edge belongs to two faces and is drawn twice.
        drawPolyline(place(face, center, rotation, pivot), color, thickness, true);
    }
}

void PrimitiveRenderer::drawSphereOutline(const glm::dvec3& center, const glm::dvec3& size,
                                          const glm::dvec3& rotation, const glm::dvec3& pivot, ImU32 color,
                                          int segments, float thickness) const {
    std::vector<glm::dvec3> front = ellipse(size.x * 0.5, size.y * 0.5, segments);
    std::vector<glm::dvec3> side(front.size());
    // The count comes from the finished ellipse, not from `segments`, which may have been raised:
    // for 4 requested segments both loops have 12 points.
    int n = static_cast<int>(front.size());
    for (int i = 0; i < n; ++i) {
        double theta = 2.0 * std::numbers::pi * i / n;
        // This loop lies in the local yz plane and the front one in the xy plane, so the outline
        // shows all three extents of the size.
        side[i] = glm::dvec3(0.0, size.y * 0.5 * std::sin(theta), size.z * 0.5 * std::cos(theta));
    }
    drawPolyline(place(front, center, rotation, pivot), color, thickness, true);
    drawPolyline(place(side, center, rotation, pivot), color, thickness, true);
}

void PrimitiveRenderer::drawCylinderOutline(const glm::dvec3& center, const glm::dvec3& size,
                                            const glm::dvec3& rotation, ImU32 color, int segments,
                                            float thickness) const {
    double halfDepth = size.z * 0.5;
    glm::dvec2 ring(size.x, size.y);
    // The pivot undoes the ring's offset, so both rings turn about the cylinder's centre and not
    // their own. For a centre at z = 10 and a depth of 4, this ring's origin is z = 8 and its
    // pivot 2, which puts the turning point back at 10.
    drawCircleOutline(center - glm::dvec3(0.0, 0.0, halfDepth), ring, rotation, glm::dvec3(0.0, 0.0, halfDepth),
                      color, segments, thickness);
    drawCircleOutline(center + glm::dvec3(0.0, 0.0, halfDepth), ring, rotation, glm::dvec3(0.0, 0.0, -halfDepth),
                      color, segments, thickness);
    double w = size.x * 0.5;
    double h = size.y * 0.5;
    // The four lines run parallel to the local z axis and touch the rings where they cross the
    // local x and y axes.
    const glm::dvec2 sides[] = {{-w, 0.0}, {w, 0.0}, {0.0, -h}, {0.0, h}};
    for (const glm::dvec2& side : sides) {
        std::vector<glm::dvec3> ends = place({glm::dvec3(side, -halfDepth), glm::dvec3(side, halfDepth)}, center,
                                             rotation, glm::dvec3(0.0));
        drawLine(ends[0], ends[1], color, thickness);
    }
}

void PrimitiveRenderer::drawConeOutline(const glm::dvec3& apex, double length, double angle,
                                        const glm::dvec3& rotation, ImU32 color, int segments,
                                        float thickness) const {
    // Half the opening angle gives the radius at the far end: length 10 and angle 90 give 10 x
    // tan(45) = 10. Towards 180 degrees the radius grows without bound.
    double r = length * std::tan(angle * 0.5 * emberlume::Transform::degreesToRadians);
    int n = std::max(segments, minSegments);
    std::vector<glm::dvec3> ring(n);
    for (int i = 0; i < n; ++i) {
        double theta = 2.0 * std::numbers::pi * i / n;
        ring[i] = glm::dvec3(r * std::cos(theta), length, r * std::sin(theta));
    }
    drawPolyline(place(ring, apex, rotation, glm::dvec3(0.0)), color, thickness, true);
    // Computed apart from the ring because a segment count that is not a multiple of 4 has no
    // vertex at some of these positions.
    std::vector<glm::dvec3> rims = place({glm::dvec3(0.0, length, r), glm::dvec3(0.0, length, -r),
                                          glm::dvec3(r, length, 0.0), glm::dvec3(-r, length, 0.0)},
                                         apex, rotation, glm::dvec3(0.0));
    for (const glm::dvec3& rim : rims) {
        // The apex needs no placing: it is local zero, and with a zero pivot the rotation leaves
        // it where it is.
        drawLine(apex, rim, color, thickness);
    }
}

void PrimitiveRenderer::drawBillboardCircle(const glm::dvec3& center, ImU32 color, float radius,
                                            int segments) const {
    glm::dvec4 clip = domain.worldToClip(center);
    // The circle is drawn in screen space, so it faces the viewer and keeps its pixel radius at
    // any distance. The segment count goes to ImGui as given.
    if (pointVisible(clip)) {
        domain.drawList()->AddCircleFilled(domain.clipToScreen(clip), radius, color, segments);
    }
}

void PrimitiveRenderer::drawCurve(const emberlume::Curve<glm::dvec3>& curve, ImU32 color, float thickness) const {
    // A curve without samples yields an empty vector, which `drawPolyline` ignores.
    drawPolyline(curveSamples(curve), color, thickness, false);
}

void PrimitiveRenderer::drawCurve(const emberlume::Curve<glm::dvec3>& curve, const emberlume::Transform& transform,
                                  ImU32 color, float thickness) const {
    std::vector<glm::dvec3> samples = curveSamples(curve);
    for (glm::dvec3& sample : samples) {
        // The samples are a copy, so the curve's cache stays untouched. They are positions, hence
        // w = 1.
        sample = glm::dvec3(transform * glm::dvec4(sample, 1.0));
    }
    drawPolyline(samples, color, thickness, false);
}

std::vector<glm::dvec3> PrimitiveRenderer::place(const std::vector<glm::dvec3>& local, const glm::dvec3& origin,
                                                 const glm::dvec3& rotation, const glm::dvec3& pivot) const {
    glm::dmat3 turn = rotationMatrix(rotation);
    std::vector<glm::dvec3> placed;
    placed.reserve(local.size());
    for (const glm::dvec3& point : local) {
        // With origin x = 10, pivot x = 1 and a point at x = 3, a half turn about z gives 10 + 1 -
        // 2 = 9, while no rotation gives 13. The pivot cancels out when there is no rotation.
        placed.push_back(origin + pivot + turn * (point - pivot));
    }
    return placed;
}

std::vector<glm::dvec3> PrimitiveRenderer::ellipse(double radiusX, double radiusY, int segments) {
    // The minimum also keeps zero or negative counts away from the division below. The first point
    // is not repeated at the end, so callers have to close the loop.
    int n = std::max(segments, minSegments);
    std::vector<glm::dvec3> points(n);
    for (int i = 0; i < n; ++i) {
        double theta = 2.0 * std::numbers::pi * i / n;
        points[i] = glm::dvec3(radiusX * std::cos(theta), radiusY * std::sin(theta), 0.0);
    }
    return points;
}

// Uses the same threshold as `drawLine`, so a point's circle disappears together with the line end
// beneath it.
bool PrimitiveRenderer::pointVisible(const glm::dvec4& clip) const { return !clipping || clip.z >= clipThreshold; }

std::vector<glm::dvec3> PrimitiveRenderer::curveSamples(const emberlume::Curve<glm::dvec3>& curve) const {
    std::vector<glm::dvec3> samples;
    const std::vector<glm::dvec3>& cache = curve.cache();
    // The empty check also protects `n - 1` below, which would wrap around for an unsigned zero.
    if (curve.interpolation() == emberlume::CurveInterpolation::none || cache.empty()) {
        return samples;
    }
    // Positions 0, 1/n, ..., 1 counted as integers, so rounding never drops the last one.
    std::size_t n = cache.size();
    samples.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        double t = static_cast<double>(i) / static_cast<double>(n);
        // Truncation makes n + 1 positions cover n entries: for n = 4 the products 0, 0.75, 1.5,
        // 2.25 and 3 pick entries 0, 0, 1, 2 and 3. The first entry appears twice, and the last
        // one is reached exactly at t = 1.
        auto index = static_cast<std::size_t>(static_cast<double>(n - 1) * std::clamp(t, 0.0, 1.0));
        samples.push_back(cache[index]);
    }
    return samples;
}

}
