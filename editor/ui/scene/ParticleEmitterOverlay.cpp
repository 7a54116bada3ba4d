/*
 * Draws the outlines of primary particle emitters and lets the user move, turn, resize and reshape
 * them. draw() looks each emitter up by id, draws its shape at the base pose, draws a selected one
 * again at its simulated pose and then offers the controls that fit the shape. Drags of a whole
 * emitter go through the gizmos of NodeOverlay and are queued, but commitPath broadcasts a path
 * edit at once, which may replace the emitter. So editPath comes last for each emitter, and
 * nothing reads the emitter after a commit.
 */
#include "editor/ui/scene/ParticleEmitterOverlay.h"

#include <cmath>

#include "editor/events/EventHandlerQueue.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiDrawUtil.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/BaseTransforms.h"
#include "editor/ui/scene/OverlayGeometry.h"
#include "editor/ui/scene/PrimitiveRenderer.h"
#include "engine/common/Transform.h"

namespace lumeditor::ui {

namespace {

using Shape = emberlume::ParticleEmitter::Shape;

// 2D shapes turn in the drawing plane; the screen's y axis points down, hence the minus.
float screenAngleOf(const glm::dvec3& rotation) {
    return static_cast<float>(-rotation.x * emberlume::Transform::degreesToRadians);
}

}

// Converting a colour needs no ImGui context, so these constants can be set up before one exists.
const ImU32 ParticleEmitterOverlay::selectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
// The same white at a quarter of the opacity, an alpha of 64 out of 255. It marks unselected
// emitters and also the simulated pose of the selected one.
const ImU32 ParticleEmitterOverlay::unselectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.25f));

ParticleEmitterOverlay::ParticleEmitterOverlay(SceneState& sceneState, SelectionState& selectionState)
    : NodeOverlay(sceneState, selectionState, icons::accessPoint),
      pathPointGizmo3d(sceneState, pathPointGizmo3dIndex, GizmoType3d::translation) {
    // The move handle is a rectangle of selectionSize and the two size handles are half as large,
    // which helps to tell them apart on a small emitter.
    translationGizmo2d.geometry(TransformationGizmo2d::Geometry::rectangle);
    translationGizmo2d.size(selectionSize, true);
    translationGizmo2d.color(unselectedColor);
    translationGizmo2d.activeColor(selectedColor);
    for (TransformationGizmo2d* gizmo : {&widthGizmo2d, &heightGizmo2d}) {
        gizmo->size(0.5 * selectionSize, true);
        gizmo->color(unselectedColor);
        gizmo->activeColor(selectedColor);
    }
}

// Requires a shown asset; draw() returns before reaching this when there is none.
bool ParticleEmitterOverlay::is3d() const { return effectAsset()->effect().is3d(); }

void ParticleEmitterOverlay::draw(ImVec2 position, ImVec2 size) {
    // Both are dereferenced further down without another check, the engine even when only the base
    // pose is wanted.
    if (effectAsset() == nullptr || effectEngine() == nullptr) {
        return;
    }
    emberlume::id_t selectedId = selectedNodeIn(effectAsset()->effect().sceneGraph(), selectionState.selectedNode());
    DrawDomain domain = createDrawDomain(position, size);
    for (emberlume::id_t id : nodeIdsOf<emberlume::ParticleEmitter>(effectAsset()->effect().sceneGraph())) {
        // A path edit of an earlier emitter is applied at once, and a failed one puts back the
        // whole asset: every emitter is looked up anew.
        const auto* emitter = nodeOf<emberlume::ParticleEmitter>(effectAsset()->effect().sceneGraph(), id);
        bool selected = id == selectedId;
        // A disabled overlay still shows the selected emitter, while an emitter that is not
        // primary is skipped even when selected.
        if (emitter == nullptr || (!enabled() && !selected) || !emitter->primary()) {
            continue;
        }
        // The selected emitter appears twice: in full white at its time-0 pose, which the handles
        // edit, and faintly at the pose the simulation has now.
        drawParticleEmitter(domain, *emitter, true, selected);
        if (selected) {
            drawParticleEmitter(domain, *emitter, false, false);
        }
        // In 2D each emitter drawn gets a move handle, so that an unselected one can be grabbed
        // directly; in 3D only the selected one has controls. This call stays last in the loop
        // because a path edit inside it may leave the emitter pointer dangling.
        if (selected || !is3d()) {
            drawParticleEmitterControls(domain, *emitter, selected);
        }
    }
}

// Splits the node's world transform into position, angles and scale for the shapes that are drawn
// from a centre and a size. With base false it shows the simulated pose instead of the one at time
// 0.
void ParticleEmitterOverlay::drawParticleEmitter(const DrawDomain& domain, const emberlume::ParticleEmitter& emitter,
                                                 bool base, bool selected) const {
    emberlume::Transform transform = nodeTransform(effectAsset()->effect().sceneGraph(), emitter.id(), *effectEngine(), base);
    glm::dvec3 position = transform.position();
    // A flat emitter (a scale of 0) reads its angles with that axis rebuilt, unturned where none
    // can be read.
    glm::dvec3 rotation = rotationOf(transform.matrix(), glm::dvec3(1.0)).value_or(glm::dvec3(0.0));
    glm::dvec3 scale = transform.scale();
    switch (emitter.shape()) {
    case Shape::point:
        drawPointEmitter(domain, position, selected);
        break;
    case Shape::line:
        drawLineEmitter(domain, position, scale.x, rotation, selected);
        break;
    case Shape::ellipse:
        drawEllipseEmitter(domain, position, scale, rotation, selected);
        break;
    case Shape::rectangle:
        drawRectangleEmitter(domain, position, scale, rotation, selected);
        break;
    case Shape::path:
        // A path takes the whole transform, because its keyframes are points in the emitter's
        // local space and not a centre with a size.
        drawPathEmitter(domain, transform, emitter.path(), selected);
        break;
    case Shape::ellipsoid:
        drawEllipsoidEmitter(domain, position, scale, rotation, selected);
        break;
    case Shape::cuboid:
        drawCuboidEmitter(domain, position, scale, rotation, selected);
        break;
    case Shape::cylinder:
        drawCylinderEmitter(domain, position, scale, rotation, selected);
        break;
    }
}

void ParticleEmitterOverlay::drawPointEmitter(const DrawDomain& domain, const glm::dvec3& position,
                                              bool selected) const {
    ImU32 color = selected ? selectedColor : unselectedColor;
    if (is3d()) {
        PrimitiveRenderer(domain, true).drawBillboardCircle(position, color, pathPointRadius, circleSegmentCount);
        return;
    }
    ImVec2 s = domain.worldToScreen(position);
    // The radius is measured between two projected scene points, so in 2D the dot grows and
    // shrinks with the zoom. In 3D the circle gets the fixed pathPointRadius instead.
    float radius = domain.worldToScreen(position + glm::dvec3(0.25 * selectionSize)).x - s.x;
    ImGui::DrawCircle(domain.drawList(), s, radius, color, circleSegmentCount);
}

void ParticleEmitterOverlay::drawLineEmitter(const DrawDomain& domain, const glm::dvec3& position, double length,
                                             const glm::dvec3& rotation, bool selected) const {
    ImU32 color = selected ? selectedColor : unselectedColor;
    if (is3d()) {
        PrimitiveRenderer(domain, true).drawLine(position, length, rotation, glm::dvec3(0.0), color, lineThickness);
        return;
    }
    // In 2D the line is laid out along y and then turned about its centre, although its length is
    // the x scale: a length of 10 at y 3 runs from -2 to 8. The controls pass swapAxes for a line
    // so that the width handle sits at its end.
    ImVec2 a = domain.worldToScreen(glm::dvec3(position.x, position.y - length * 0.5, 0.0));
    ImVec2 b = domain.worldToScreen(glm::dvec3(position.x, position.y + length * 0.5, 0.0));
    // What is drawn between the two rotation calls is turned as a group, so the shape is laid out
    // unturned first and the draw call has to stay between them.
    ImGui::BeginRotation(domain.drawList());
    ImGui::DrawLine(domain.drawList(), a, b, color, lineThickness);
    ImGui::EndRotation(domain.drawList(), screenAngleOf(rotation), domain.worldToScreen(position));
}

void ParticleEmitterOverlay::drawEllipseEmitter(const DrawDomain& domain, const glm::dvec3& position,
                                                const glm::dvec3& size, const glm::dvec3& rotation,
                                                bool selected) const {
    ImU32 color = selected ? selectedColor : unselectedColor;
    if (is3d()) {
        PrimitiveRenderer(domain, true).drawCircleOutline(position, glm::dvec2(size.x, size.y), rotation,
                                                          glm::dvec3(0.0), color, circleSegmentCount, lineThickness);
        return;
    }
    ImVec2 s = domain.worldToScreen(position);
    ImVec2 corner = domain.worldToScreen(position + 0.5 * size);
    // The radii come from projecting a point half the size away from the centre. The screen's y
    // runs against the scene's, so that difference comes out negative for a positive height and
    // needs the absolute value.
    ImVec2 radii(std::abs(corner.x - s.x), std::abs(corner.y - s.y));
    ImGui::BeginRotation(domain.drawList());
    ImGui::DrawEllipseOutline(domain.drawList(), s, radii, color, circleSegmentCount, lineThickness);
    ImGui::EndRotation(domain.drawList(), screenAngleOf(rotation), s);
}

void ParticleEmitterOverlay::drawRectangleEmitter(const DrawDomain& domain, const glm::dvec3& position,
                                                  const glm::dvec3& size, const glm::dvec3& rotation,
                                                  bool selected) const {
    ImU32 color = selected ? selectedColor : unselectedColor;
    if (is3d()) {
        PrimitiveRenderer(domain, true).drawRectangleOutline(position, glm::dvec2(size.x, size.y), rotation,
                                                             glm::dvec3(0.0), color, lineThickness);
        return;
    }
    ImVec2 low = domain.worldToScreen(glm::dvec3(position.x - 0.5 * size.x, position.y - 0.5 * size.y, 0.0));
    ImVec2 high = domain.worldToScreen(glm::dvec3(position.x + 0.5 * size.x, position.y + 0.5 * size.y, 0.0));
    constexpr ImDrawFlags allCorners = 0xF0;
    ImGui::BeginRotation(domain.drawList());
    // The point with the lowest scene y lies furthest down the screen, so the upper left corner
    // takes its x from low and its y from high.
    ImGui::DrawRectangleOutline(domain.drawList(), ImVec2(low.x, high.y), ImVec2(high.x, low.y), color, 1.0f,
                                allCorners, lineThickness);
    ImGui::EndRotation(domain.drawList(), screenAngleOf(rotation), domain.worldToScreen(position));
}

void ParticleEmitterOverlay::drawEllipsoidEmitter(const DrawDomain& domain, const glm::dvec3& position,
                                                  const glm::dvec3& size, const glm::dvec3& rotation,
                                                  bool selected) const {
    // The three solid shapes have an outline in 3D only. In a 2D effect nothing is drawn for them,
    // though their move handle still appears.
    if (is3d()) {
        PrimitiveRenderer(domain, true).drawSphereOutline(position, size, rotation, glm::dvec3(0.0),
                                                          selected ? selectedColor : unselectedColor,
                                                          circleSegmentCount, lineThickness);
    }
}

void ParticleEmitterOverlay::drawCuboidEmitter(const DrawDomain& domain, const glm::dvec3& position,
                                               const glm::dvec3& size, const glm::dvec3& rotation,
                                               bool selected) const {
    if (is3d()) {
        PrimitiveRenderer(domain, true).drawCubeOutline(position, size, rotation, glm::dvec3(0.0),
                                                        selected ? selectedColor : unselectedColor, lineThickness);
    }
}

void ParticleEmitterOverlay::drawCylinderEmitter(const DrawDomain& domain, const glm::dvec3& position,
                                                 const glm::dvec3& size, const glm::dvec3& rotation,
                                                 bool selected) const {
    if (is3d()) {
        PrimitiveRenderer(domain, true).drawCylinderOutline(position, size, rotation,
                                                            selected ? selectedColor : unselectedColor,
                                                            circleSegmentCount, lineThickness);
    }
}

void ParticleEmitterOverlay::drawPathEmitter(const DrawDomain& domain, const emberlume::Transform& transform,
                                             const emberlume::Curve<glm::dvec3>& path, bool selected) const {
    std::vector<glm::dvec3> points;
    points.reserve(path.points().size());
    for (const auto& point : path.points()) {
        // The full matrix moves each point, so scale, rotation and mirroring all show in the line
        // without angles being read back.
        points.push_back(transformPoint(transform.matrix(), point.value));
    }
    PrimitiveRenderer(domain, is3d()).drawPolyline(points, selected ? selectedColor : unselectedColor, lineThickness,
                                                   false);
}

// Chooses the handles by dimension, selection and shape. In 3D the gizmo type set in the scene
// state picks one of three gizmos; in 2D the move and size handles appear together. The points of
// a path can be edited in both, whichever gizmo type is set.
void ParticleEmitterOverlay::drawParticleEmitterControls(const DrawDomain& domain,
                                                         const emberlume::ParticleEmitter& emitter, bool selected) {
    Shape shape = emitter.shape();
    if (!is3d()) {
        displayTranslationGizmo2d(emitter, domain);
        if (!selected) {
            return;
        }
        if (shape == Shape::line || shape == Shape::ellipse || shape == Shape::rectangle) {
            // A line has a width handle only, an ellipse or rectangle has one for each side, and
            // the other shapes cannot be resized in 2D.
            displayWidthControlGizmo2d(emitter, domain, shape == Shape::line);
        }
        if (shape == Shape::ellipse || shape == Shape::rectangle) {
            displayHeightControlGizmo2d(emitter, domain, false);
        }
    } else {
        switch (sceneState.gizmoType()) {
        case GizmoType3d::translation:
            displayTranslationGizmo3d(emitter, domain);
            break;
        case GizmoType3d::rotation:
            // A point looks the same however it is turned, so it gets no rotation gizmo; a path
            // gets none either.
            if (shape != Shape::point && shape != Shape::path) {
                displayRotationGizmo3d(emitter, domain);
            }
            break;
        case GizmoType3d::scaling: {
            bool planar = shape == Shape::ellipse || shape == Shape::rectangle;
            bool solid = shape == Shape::ellipsoid || shape == Shape::cuboid || shape == Shape::cylinder;
            bool x = shape == Shape::line || planar || solid;
            // The axes match the sizes a shape has: x for a line, x and y for an ellipse or
            // rectangle, all three for a solid. The gizmo is shared by all emitters, so the axes
            // are set before each display. A point or path has no axis and shows no gizmo.
            scalingGizmo3d.enableAxes(x, planar || solid, solid);
            if (x) {
                displayScalingGizmo3d(emitter, domain);
            }
            break;
        }
        }
        if (!selected) {
            return;
        }
    }
    if (shape == Shape::path) {
        editPath(domain, emitter);
    }
}

// Works on a copy of the path's points in world space and commits at most once per call. A click
// on a point chooses it or, with Shift, removes it; dragged points are collected and committed
// after the loop; Shift and a click on free space appends a point. An empty path skips the loop,
// so its first point can still be added that way.
void ParticleEmitterOverlay::editPath(const DrawDomain& domain, const emberlume::ParticleEmitter& emitter) {
    const bool flat = !is3d();
    const property::EffectObjectId object(emitter.id(), property::EffectObjectType::node);
    const emberlume::Transform base = effectAsset()->effect().sceneGraph().globalBaseTransform(emitter.id(), baseContext());
    const auto& keyframes = emitter.path().points();
    const std::size_t n = keyframes.size();
    std::vector<glm::dvec3> world(n);
    std::vector<ImVec2> screen(n);
    std::vector<bool> shown(n, true);
    for (std::size_t k = 0; k < n; ++k) {
        world[k] = transformPoint(base.matrix(), keyframes[k].value);
        glm::dvec4 clip = domain.worldToClip(world[k]);
        // Behind the camera a point would land mirrored on the screen.
        shown[k] = flat || inFrontOfCamera(clip);
        screen[k] = shown[k] ? domain.clipToScreen(clip) : ImVec2(0.0f, 0.0f);
    }
    // Handles are created as a longer path needs them and kept when it gets shorter. Each one's
    // index comes from its place in the list, so handle k belongs to point k for good. If the
    // indices run out, the remaining points simply have no handle.
    while (flat && pathPointGizmos2d.size() < n) {
        std::optional<int> index = pointGizmoIndex(firstPathPointGizmo2dIndex, pathPointGizmos2d.size());
        if (!index) {
            break;
        }
        TransformationGizmo2d& gizmo = pathPointGizmos2d.emplace_back(sceneState, *index);
        gizmo.color(unselectedColor);
        gizmo.activeColor(selectedColor);
        gizmo.size(pathPointRadius, false);
        gizmo.showActive(true);
    }

    const bool hovered = ImGui::IsWindowHovered();
    const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const bool shift = ImGui::GetIO().KeyShift;
    const ImVec2 reach(pathPointRadius, pathPointRadius);
    bool changed = false;
    bool busy = false;
    for (std::size_t k = 0; k < n; ++k) {
        // The target is a square reaching pathPointRadius to each side of the point. Where points
        // overlap, Shift removes the first of them in path order, while a plain click ends up
        // choosing the last.
        if (shown[k] && hovered && clicked &&
            ImGui::IsMouseHoveringRect(ImVec2(screen[k].x - reach.x, screen[k].y - reach.y),
                                       ImVec2(screen[k].x + reach.x, screen[k].y + reach.y))) {
            if (shift) {
                world.erase(world.begin() + static_cast<std::ptrdiff_t>(k));
                commitPath(emitter, base, world);
                // The loop must end here: the commit may have replaced the emitter that keyframes
                // refers to, and the screen points no longer match the shortened list.
                return;
            }
            chosenPathPoint = k;
        }
        if (flat) {
            if (k < pathPointGizmos2d.size()) {
                glm::dvec3 point = world[k];
                pathPointGizmos2d[k].display(domain, object, point);
                if (pathPointGizmos2d[k].modified()) {
                    world[k] = point;
                    changed = true;
                    busy = true;
                }
            }
            continue;
        }
        // The chosen index can lie past the end after points were removed; then no k matches and
        // no gizmo is shown.
        if (chosenPathPoint == k) {
            glm::dmat4 matrix = base.matrix();
            // The gizmo gets the emitter's own axes but stands on the point: only the translation
            // column of the matrix is replaced, and after a drag only the position is read back.
            matrix[3] = glm::dvec4(world[k], 1.0);
            pathPointGizmo3d.snapDistance(translationSnap(sceneSettings()));
            pathPointGizmo3d.display(domain, object, matrix);
            if (pathPointGizmo3d.modified()) {
                world[k] = emberlume::Transform(matrix).position();
                changed = true;
            }
            // A gizmo that is held counts as busy even if nothing moved. Its arms may reach beyond
            // the point's square, and a Shift and click there would otherwise append a point.
            busy = busy || pathPointGizmo3d.used();
        }
        if (shown[k]) {
            ImGui::DrawPathPoint(domain.drawList(), screen, k, ImVec2(0.0f, 0.0f), selectedColor, pathPointRadius,
                                 lineThickness);
        }
    }
    // The commit waits until the loop is done, so that each point is handled against the same path
    // and one event covers the frame.
    if (changed) {
        commitPath(emitter, base, world);
        return;
    }
    if (busy || !hovered || !clicked || !shift) {
        return;
    }
    // The new point goes to the end of the path, whichever point is chosen.
    world.push_back(pointUnderScreen(domain, ImGui::GetMousePos(), !flat));
    commitPath(emitter, base, world);
}

// Puts the world points back into the emitter's local space and sends them as its whole new path.
// The timing is worked out afresh from local distances, so moving, adding or removing one point
// also shifts the times of the others: local points at x 0, 3 and 4 sit at 0, 0.75 and 1, and
// without the middle one the ends stay at 0 and 1. An empty list gives a path without keyframes.
void ParticleEmitterOverlay::commitPath(const emberlume::ParticleEmitter& emitter, const emberlume::Transform& base,
                                        const std::vector<glm::dvec3>& worldPoints) {
    std::optional<glm::dmat4> toLocal = safeInverse(base.matrix());
    // An emitter scaled to nothing has no local space to put the points back into.
    if (!toLocal) {
        return;
    }
    std::vector<glm::dvec3> local;
    local.reserve(worldPoints.size());
    for (const glm::dvec3& point : worldPoints) {
        local.push_back(transformPoint(*toLocal, point));
    }
    // The id is copied into the event before the broadcast, so the event does not depend on the
    // emitter surviving it.
    ParticleEmitterShapeEvent event{emitter.id(), Shape::path, arcLengthPath(local)};
    // Applied at once: the emitter may be gone or replaced when this returns.
    events::EventHandlerQueue<ParticleEmitterShapeEvent>::instance().broadcast(event);
}

}
