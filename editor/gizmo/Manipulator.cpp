/*
 * Draws translation, scaling and rotation handles for a matrix and turns mouse movement into
 * changes of it. After beginFrame has set the draw list and viewport, each manipulate call derives
 * a Frame, projects the handles into Shapes, and hit-tests them against the mouse. A press on a
 * handle stores a Drag with the starting matrix, axis and grip point; later calls compute a new
 * matrix from that start, never from the previous result. The drag is shared by every id, so one
 * active drag blocks the others from starting.
 */
#include "editor/gizmo/Manipulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/glm.hpp>

namespace lumeditor::gizmo {

namespace {

// How close the pointer must come to a handle, in pixels.
constexpr double hitDistance = 7.0;
// An arrow shorter than this share of its full length on screen points at the camera and is
// hidden: its direction could not be followed by the mouse.
constexpr double minimumVisibleShare = 0.15;
// A ring seen this close to edge-on is hidden for the same reason.
constexpr double minimumRingFacing = 0.05;
// At a radius of 100 pixels this many chords stray only about 0.12 pixels from the true circle.
constexpr int ringSegments = 64;
// Keeps the screen ring outside the axis rings so that each can be picked: 120 pixels against 100.
constexpr double screenRingScale = 1.2;
constexpr double minimumScaleFactor = 0.001;

const ImU32 axisColors[3] = {IM_COL32(220, 56, 56, 255), IM_COL32(72, 200, 64, 255), IM_COL32(64, 110, 235, 255)};
const ImU32 screenRingColor = IM_COL32(230, 230, 230, 255);
const ImU32 highlightColor = IM_COL32(255, 210, 40, 255);

int handleIndex(Manipulator::Handle handle) { return static_cast<int>(handle); }

// Relies on the three translation handles coming first in Handle.
bool isTranslation(Manipulator::Handle handle) { return handleIndex(handle) <= handleIndex(Manipulator::Handle::translateZ); }

bool isScaling(Manipulator::Handle handle) {
    return handle == Manipulator::Handle::scaleX || handle == Manipulator::Handle::scaleY ||
           handle == Manipulator::Handle::scaleZ;
}

// The table follows the order of Handle, which puts scaling before rotation, while the Operation
// bits have them the other way round. scaleX has index 3 but bit 7, so the index can't simply be
// shifted into a bit. A new handle needs an entry at its own position.
unsigned operationOf(Manipulator::Handle handle) {
    static constexpr unsigned operations[] = {translateX, translateY, translateZ, scaleX, scaleY,
                                              scaleZ,     rotateX,    rotateY,    rotateZ, rotateScreen};
    return operations[handleIndex(handle)];
}

// Handles come in x, y, z triples, so rotateY with index 7 gives 1. The result means nothing for
// rotateScreen, which callers deal with before asking for an axis.
int axisOf(Manipulator::Handle handle) { return handleIndex(handle) % 3; }

// Zero-length, NaN and infinite vectors all end up as the fallback.
glm::dvec3 unitOr(const glm::dvec3& vector, const glm::dvec3& fallback) {
    const double length = glm::length(vector);
    return length > 1e-12 && std::isfinite(length) ? vector / length : fallback;
}

// Two unit vectors spanning the plane normal to `axis`.
std::pair<glm::dvec3, glm::dvec3> planeBasis(const glm::dvec3& axis) {
    // The cross product needs a helper well away from the axis. An axis of (1, 0, 0) takes the y
    // helper, which gives u = (0, 0, 1) and v = (0, -1, 0).
    const glm::dvec3 helper = std::abs(axis.x) < 0.9 ? glm::dvec3(1.0, 0.0, 0.0) : glm::dvec3(0.0, 1.0, 0.0);
    const glm::dvec3 u = glm::normalize(glm::cross(axis, helper));
    return {u, glm::cross(axis, u)};
}

}

// Everything one manipulate call derives from its arguments.
struct Manipulator::Frame {
    glm::dmat4 matrix{1.0};
    glm::dmat4 viewProjection{1.0};
    glm::dvec3 origin{0.0};
    glm::dvec2 screenOrigin{0.0};
    // Unit vector from the object towards the viewer; the screen ring turns about it.
    glm::dvec3 towardsViewer{0.0, 0.0, 1.0};
    // Directions for arrows and rings, which follow the mode; ownAxes below serve scaling in
    // either mode.
    std::array<glm::dvec3, 3> axes{};
    std::array<glm::dvec3, 3> ownAxes{};
    // World length that covers handlePixels on screen at the object's depth.
    double worldLength = 1.0;
};

void Manipulator::beginFrame(ImDrawList* list, const Viewport& area) {
    drawList = list;
    viewport = area;
    dragStartedThisFrame = false;
    over = false;
    // A drag ends with its button even when its handle is not shown in that frame (a keyframe
    // dragged behind the near plane, a node deselected meanwhile); held on, it would keep every
    // other handle from being taken. A frame missed in between may have been one with the
    // button up.
    const int frame = ImGui::GetFrameCount();
    if (drag && (!ImGui::GetIO().MouseDown[0] || frame != lastFrame + 1)) {
        drag.reset();
    }
    lastFrame = frame;
}

// Takes 12 percent of the viewport height within limits: 600 pixels give 72, while 300 would give
// 36 and are raised to 48.
double Manipulator::handlePixels() const { return std::clamp(viewport.size.y * 0.12, 48.0, 160.0); }

bool Manipulator::manipulate(int id, const glm::mat4& view, const glm::mat4& projection, unsigned operations,
                             Mode mode, glm::mat4& matrix, const glm::vec3* snap) {
    over = false;
    const ImGuiIO& io = ImGui::GetIO();
    if (drag && drag->id == id && !io.MouseDown[0]) {
        drag.reset();
    }
    if (viewport.empty() || operations == 0) {
        return false;
    }
    Frame frame;
    frame.matrix = glm::dmat4(matrix);
    const glm::dmat4 viewMatrix(view);
    frame.viewProjection = glm::dmat4(projection) * viewMatrix;
    frame.origin = glm::dvec3(frame.matrix[3]);
    const std::optional<glm::dvec2> screenOrigin = worldToScreen(frame.origin, frame.viewProjection, viewport);
    if (!screenOrigin || !finite(frame.matrix) || !finite(frame.viewProjection)) {
        // Behind the camera (or unusable input): nothing to show and nothing to hit.
        return false;
    }
    frame.screenOrigin = *screenOrigin;
    // The columns of the inverse view are the camera's axes in world space: 0 points right and 2
    // backwards, towards the viewer. Only the camera's orientation counts, so the direction is the
    // same for every object.
    const glm::dmat4 cameraToWorld = glm::inverse(viewMatrix);
    frame.towardsViewer = unitOr(glm::dvec3(cameraToWorld[2]), glm::dvec3(0.0, 0.0, 1.0));
    const glm::dvec3 cameraRight = unitOr(glm::dvec3(cameraToWorld[0]), glm::dvec3(1.0, 0.0, 0.0));
    // A step to the camera's right keeps the view depth, so its length in pixels is the scale at
    // the object. With 50 pixels per unit and handles of 100 pixels, worldLength becomes 2.
    const std::optional<glm::dvec2> rightOnScreen =
        worldToScreen(frame.origin + cameraRight, frame.viewProjection, viewport);
    const double pixelsPerUnit = rightOnScreen ? glm::length(*rightOnScreen - frame.screenOrigin) : 0.0;
    if (!(pixelsPerUnit > 1e-9) || !std::isfinite(pixelsPerUnit)) {
        return false;
    }
    frame.worldLength = handlePixels() / pixelsPerUnit;
    static const glm::dvec3 worldAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (int axis = 0; axis < 3; ++axis) {
        // A column scaled down to zero has no direction, so the world axis stands in for it.
        frame.ownAxes[axis] = unitOr(glm::dvec3(frame.matrix[axis]), worldAxes[axis]);
        frame.axes[axis] = mode == Mode::world ? worldAxes[axis] : frame.ownAxes[axis];
    }

    const std::vector<Shape> handles = shapes(frame, operations);
    const glm::dvec2 mouse(io.MousePos.x, io.MousePos.y);
    const std::optional<Ray> ray = screenRay(mouse, frame.viewProjection, viewport);
    std::optional<Handle> highlighted = ray ? hovered(handles, mouse) : std::nullopt;
    over = highlighted.has_value();

    bool modified = false;
    if (drag && drag->id == id) {
        // The dragged handle stays highlighted even when the pointer has left it; over still
        // reports the real hit test.
        highlighted = drag->handle;
        // A missing snap becomes a step of zero, which snapped leaves without effect.
        const glm::dvec3 steps = snap != nullptr ? glm::dvec3(*snap) : glm::dvec3(0.0);
        const std::optional<glm::dmat4> result = ray ? dragged(*ray, steps) : std::nullopt;
        // Single precision must hold the result too: a huge translation would become infinity.
        if (result && finite(*result) && finite(glm::dmat4(glm::mat4(*result))) && glm::mat4(*result) != matrix) {
            // Reached only when the stored matrix really changes, so a resting pointer reports no
            // modification.
            matrix = glm::mat4(*result);
            modified = true;
        }
    } else if (!drag && !dragStartedThisFrame && highlighted && ray && io.MouseClicked[0]) {
        // The search can't fail, because the highlighted handle was picked from this same list.
        const auto shape = std::find_if(handles.begin(), handles.end(),
                                        [&](const Shape& candidate) { return candidate.handle == *highlighted; });
        // The press itself never moves the object; the first change can come with the next call
        // for this id. If no drag can start, drag stays empty.
        drag = startDrag(frame, id, *shape, *ray);
        dragStartedThisFrame = drag.has_value();
    } else if (drag) {
        // Another manipulator holds the drag: show, but never highlight.
        highlighted.reset();
    }
    draw(handles, highlighted);
    return modified;
}

std::vector<Manipulator::Shape> Manipulator::shapes(const Frame& frame, unsigned operations) const {
    std::vector<Shape> result;
    const double fullPixels = handlePixels();
    for (int index = 0; index < handleIndex(Handle::count); ++index) {
        const Handle handle = static_cast<Handle>(index);
        if ((operations & operationOf(handle)) == 0) {
            continue;
        }
        Shape shape;
        shape.handle = handle;
        if (handle == Handle::rotateScreen) {
            shape.axis = frame.towardsViewer;
            shape.closed = true;
            shape.color = screenRingColor;
            // This ring is built directly in pixels, so it is a true circle under any projection.
            const double radius = fullPixels * screenRingScale;
            for (int step = 0; step < ringSegments; ++step) {
                const double angle = 2.0 * std::numbers::pi * step / ringSegments;
                shape.points.push_back(frame.screenOrigin + radius * glm::dvec2(std::cos(angle), std::sin(angle)));
            }
            result.push_back(std::move(shape));
            continue;
        }
        const int axis = axisOf(handle);
        shape.color = axisColors[axis];
        if (isTranslation(handle) || isScaling(handle)) {
            shape.axis = isScaling(handle) ? frame.ownAxes[axis] : frame.axes[axis];
            // Scale grips sit at three quarters of the arrow length, so they don't cover the arrow
            // tip on a shared axis.
            const double length = isScaling(handle) ? frame.worldLength * 0.75 : frame.worldLength;
            const std::optional<glm::dvec2> tip =
                worldToScreen(frame.origin + shape.axis * length, frame.viewProjection, viewport);
            const double expected = isScaling(handle) ? fullPixels * 0.75 : fullPixels;
            // With a full length of 100 pixels, an arrow is hidden below 15 pixels and a scale
            // grip below 11.25.
            if (!tip || glm::length(*tip - frame.screenOrigin) < expected * minimumVisibleShare) {
                continue;
            }
            // Origin first, tip second: draw depends on this order and on there being exactly two
            // points.
            shape.points = {frame.screenOrigin, *tip};
            result.push_back(std::move(shape));
            continue;
        }
        shape.axis = frame.axes[axis];
        // The dot product is the sine of the angle between the line of sight and the ring's plane,
        // so 0.05 hides rings within about 3 degrees of edge-on.
        if (std::abs(glm::dot(shape.axis, frame.towardsViewer)) < minimumRingFacing) {
            continue;
        }
        shape.closed = true;
        const auto [u, v] = planeBasis(shape.axis);
        bool complete = true;
        for (int step = 0; step < ringSegments; ++step) {
            const double angle = 2.0 * std::numbers::pi * step / ringSegments;
            const glm::dvec3 point = frame.origin + frame.worldLength * (std::cos(angle) * u + std::sin(angle) * v);
            const std::optional<glm::dvec2> onScreen = worldToScreen(point, frame.viewProjection, viewport);
            if (!onScreen) {
                complete = false;
                continue;
            }
            shape.points.push_back(*onScreen);
        }
        // With a point behind the camera the ring stays open, and neither drawing nor hit testing
        // joins the last point to the first.
        shape.closed = complete;
        // hovered subtracts one from the unsigned point count, so an empty shape must not get
        // through.
        if (shape.points.size() >= 2) {
            result.push_back(std::move(shape));
        }
    }
    return result;
}

std::optional<Manipulator::Handle> Manipulator::hovered(const std::vector<Shape>& handles, const glm::dvec2& mouse) const {
    // The first handle within reach wins, not the nearest, so the order of Handle decides where
    // handles overlap.
    for (const Shape& shape : handles) {
        const std::size_t count = shape.points.size();
        const std::size_t segments = shape.closed ? count : count - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            // The modulo matters only for the closing segment of a ring, which leads back to point
            // 0.
            if (distanceToSegment(mouse, shape.points[i], shape.points[(i + 1) % count]) <= hitDistance) {
                return shape.handle;
            }
        }
    }
    return std::nullopt;
}

std::optional<Manipulator::Drag> Manipulator::startDrag(const Frame& frame, int id, const Shape& shape,
                                                        const Ray& ray) const {
    Drag started;
    started.id = id;
    started.handle = shape.handle;
    started.start = frame.matrix;
    // The axis is frozen here, so turning the object or the camera during the drag doesn't change
    // the direction being followed.
    started.axis = shape.axis;
    if (isTranslation(shape.handle) || isScaling(shape.handle)) {
        const std::optional<double> parameter = closestAxisParameter(ray, frame.origin, shape.axis);
        // A grip taken at the object's origin gives no scale reference.
        if (!parameter || (isScaling(shape.handle) && std::abs(*parameter) < frame.worldLength * 1e-3)) {
            return std::nullopt;
        }
        started.startParameter = *parameter;
        return started;
    }
    const std::optional<glm::dvec3> hit = rayPlaneIntersection(ray, frame.origin, shape.axis);
    if (!hit) {
        return std::nullopt;
    }
    // The grip as seen from the object's origin is the zero angle for the whole drag.
    started.startVector = *hit - frame.origin;
    return started;
}

std::optional<glm::dmat4> Manipulator::dragged(const Ray& ray, const glm::dvec3& snap) const {
    const glm::dmat4& start = drag->start;
    const glm::dvec3 startOrigin(start[3]);
    if (isTranslation(drag->handle)) {
        const std::optional<double> parameter = closestAxisParameter(ray, startOrigin, drag->axis);
        if (!parameter) {
            return std::nullopt;
        }
        // Only the change is rounded, not the position: a grip at 1.0 now at 2.6 moved 1.6, which
        // a step of 0.5 turns into 1.5.
        const double moved = snapped(*parameter - drag->startParameter, snap[axisOf(drag->handle)]);
        glm::dmat4 result = start;
        result[3] += glm::dvec4(drag->axis * moved, 0.0);
        return result;
    }
    if (isScaling(drag->handle)) {
        const std::optional<double> parameter = closestAxisParameter(ray, startOrigin, drag->axis);
        if (!parameter) {
            return std::nullopt;
        }
        const int axis = axisOf(drag->handle);
        // The ratio to the grip point gives the factor. From 2.0 to 3.2 it is 1.6, a change of
        // 0.6, which a step of 0.25 rounds to 0.5 for a factor of 1.5.
        const double change = snapped(*parameter / drag->startParameter - 1.0, snap[axis]);
        glm::dvec3 factors(1.0);
        // Pulling the grip through the origin would give a zero or negative factor. The lower
        // limit prevents mirroring and a zero column, which no later factor could bring back.
        factors[axis] = std::max(1.0 + change, minimumScaleFactor);
        return scaledAlongOwnAxes(start, factors);
    }
    const std::optional<glm::dvec3> hit = rayPlaneIntersection(ray, startOrigin, drag->axis);
    if (!hit) {
        return std::nullopt;
    }
    // The angle stays within half a turn either way; past that it continues from the opposite
    // sign, which describes the same orientation.
    const std::optional<double> angle = signedAngle(drag->startVector, *hit - startOrigin, drag->axis);
    if (!angle) {
        return std::nullopt;
    }
    // Steps are in degrees, and the x step serves every ring whatever its axis. A turn of 50
    // degrees with a step of 15 becomes 45.
    const double degrees = snapped(glm::degrees(*angle), snap.x);
    return rotatedAboutOrigin(start, drag->axis, glm::radians(degrees));
}

void Manipulator::draw(const std::vector<Shape>& handles, std::optional<Handle> highlighted) const {
    if (drawList == nullptr) {
        return;
    }
    for (const Shape& shape : handles) {
        const ImU32 color = highlighted == shape.handle ? highlightColor : shape.color;
        std::vector<ImVec2> points;
        points.reserve(shape.points.size());
        for (const glm::dvec2& point : shape.points) {
            points.emplace_back(static_cast<float>(point.x), static_cast<float>(point.y));
        }
        if (isTranslation(shape.handle) || isScaling(shape.handle)) {
            // shapes has dropped arrows that are too short on screen, so the length here isn't
            // zero.
            const glm::dvec2 direction = glm::normalize(shape.points[1] - shape.points[0]);
            const glm::dvec2 side(-direction.y, direction.x);
            const glm::dvec2 tip = shape.points[1];
            drawList->AddLine(points[0], points[1], color, 3.0f);
            if (isTranslation(shape.handle)) {
                // The arrowhead reaches 14 pixels back from the tip and is 12 wide, whatever the
                // length of the arrow.
                const glm::dvec2 base = tip - direction * 14.0;
                const glm::dvec2 left = base + side * 6.0;
                const glm::dvec2 right = base - side * 6.0;
                drawList->AddTriangleFilled(points[1], ImVec2(float(left.x), float(left.y)),
                                            ImVec2(float(right.x), float(right.y)), color);
            } else {
                drawList->AddRectFilled(ImVec2(float(tip.x - 5.0), float(tip.y - 5.0)),
                                        ImVec2(float(tip.x + 5.0), float(tip.y + 5.0)), color);
            }
            continue;
        }
        drawList->AddPolyline(points.data(), static_cast<int>(points.size()), color,
                              shape.closed ? ImDrawFlags_Closed : ImDrawFlags_None, 2.5f);
    }
}

}
