/*
 * Walks the scene graph once per frame, draws a shape for each force field by its type, and then
 * shows the handles that edit it. A selected field is drawn twice: its base state in the strong
 * colour and its current, animated state in the faint one. Handles work on the base state alone.
 * An arrow edit never writes to the scene: it changes copies of the two properties and queues them
 * as an event. The null check at the top of draw covers the helpers, which use the effect and the
 * engine unchecked.
 */
#include "editor/ui/scene/ForceFieldOverlay.h"

#include <algorithm>
#include <cmath>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiDrawUtil.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/BaseTransforms.h"
#include "editor/ui/scene/ForceFieldGeometry.h"
#include "editor/ui/scene/OverlayGeometry.h"
#include "editor/ui/scene/PrimitiveRenderer.h"
#include "engine/common/Transform.h"

namespace lumeditor::ui {

namespace {

using Kind = emberlume::ForceFieldType;

constexpr ImDrawFlags allCorners = 0xF0;
// Half the outline's 4, so 2: cell lines stay visibly thinner than the border around them.
constexpr float gridThickness = ForceFieldOverlay::lineThickness * 0.5f;
constexpr int arrowHeadSegments = 32;

// Turns counterclockwise degrees into radians for a screen whose y axis runs down, hence the
// minus: 90 becomes about -1.571.
float screenAngle(double degrees) { return static_cast<float>(-degrees * emberlume::Transform::degreesToRadians); }

// A pure rotation without offset or scale, so its columns are unit vectors; the second one is
// where the local y axis ends up, which the arrow code relies on.
glm::dmat4 turnMatrix(const glm::dvec3& rotation) {
    return emberlume::Transform(glm::dvec3(0.0), rotation, glm::dvec3(1.0)).matrix();
}

// The angles of a node's transform; a flat field (a scale of 0) reads them with that axis
// rebuilt, and lies unturned where none can be read.
glm::dvec3 angles(const emberlume::Transform& transform) {
    // The vector of ones stands in for the scale where an axis has collapsed to 0.
    return rotationOf(transform.matrix(), glm::dvec3(1.0)).value_or(glm::dvec3(0.0));
}

// Zero and NaN both give 0. NaN strengths also have length 0, so their arrow collapses onto the
// centre.
double sign(double value) { return value > 0.0 ? 1.0 : (value < 0.0 ? -1.0 : 0.0); }

}

// The conversion is plain arithmetic and needs no ImGui context, so it can run during static
// initialisation.
const ImU32 ForceFieldOverlay::selectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.1f, 0.1f, 1.0f));
const ImU32 ForceFieldOverlay::unselectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.1f, 0.1f, 0.25f));

// The 2D handles take the colours of the field outlines, faint at rest and strong while active.
// The move handle is the largest at 0.05 and the arrow's tip the smallest at 0.015.
ForceFieldOverlay::ForceFieldOverlay(SceneState& sceneState, SelectionState& selectionState)
    : NodeOverlay(sceneState, selectionState, icons::windPower),
      accelerationGizmo3d(sceneState, accelerationGizmo3dIndex, GizmoType3d::translation),
      accelerationGizmo2d(sceneState, accelerationGizmo2dIndex) {
    struct HandleSize {
        TransformationGizmo2d* gizmo;
        double size;
    };
    for (HandleSize handle : {HandleSize{&translationGizmo2d, 0.05}, HandleSize{&widthGizmo2d, 0.025},
                              HandleSize{&heightGizmo2d, 0.025}, HandleSize{&accelerationGizmo2d, 0.015}}) {
        handle.gizmo->size(handle.size, true);
        handle.gizmo->color(unselectedColor);
        handle.gizmo->activeColor(selectedColor);
    }
    accelerationGizmo2d.showActive(true);
}

// The ui:: prefix is needed: an unqualified call would find this member first and recurse without
// end.
double ForceFieldOverlay::strengthToDistance(double strength) { return ui::strengthToDistance(strength); }

double ForceFieldOverlay::distanceToStrength(double length) { return ui::distanceToStrength(length); }

// Dereferences the effect asset, so it may be called only after draw has checked it.
bool ForceFieldOverlay::is3d() const { return effectAsset()->effect().is3d(); }

void ForceFieldOverlay::draw(ImVec2 position, ImVec2 size) {
    if (effectAsset() == nullptr || effectEngine() == nullptr) {
        return;
    }
    const auto& scene = effectAsset()->effect().sceneGraph();
    emberlume::id_t selectedId = selectedNodeIn(scene, selectionState.selectedNode());
    DrawDomain domain = createDrawDomain(position, size);
    for (const auto& node : scene) {
        const auto* field = dynamic_cast<const emberlume::ForceField*>(node.get());
        bool selected = node->id() == selectedId;
        // Turning the overlay off hides the other fields, but the selected one stays visible and
        // editable.
        if (field == nullptr || (!enabled() && !selected)) {
            continue;
        }
        drawForceField(domain, *field, true, selected);
        // The second pass shows where the animation has moved the field. Passing false for
        // selected makes it faint and also keeps the cell grid from being drawn twice.
        if (selected) {
            drawForceField(domain, *field, false, false);
        }
        // In 2D each drawn field has a move handle, selected or not; in 3D the gizmo belongs to
        // the selected field alone.
        if (selected || !is3d()) {
            drawForceFieldControls(domain, *field, selected);
        }
    }
    handleAddGesture(domain);
}

// Runs after the loop and whether or not the overlay is enabled. The new field carries an empty
// id, and the scene is left alone here; only an event is queued.
void ForceFieldOverlay::handleAddGesture(const DrawDomain& domain) const {
    if (!ImGui::IsWindowHovered() || !ImGui::IsMouseClicked(ImGuiMouseButton_Right) || !ImGui::GetIO().KeyCtrl) {
        return;
    }
    glm::dvec3 position = pointUnderScreen(domain, ImGui::GetMousePos(), is3d());
    events::EventChannel::queue(ForceFieldAddEvent{Kind::attraction, position, emberlume::id_t()});
}

// Collects position, size and angles once and passes them to the drawing method of the field's
// type. With base set, the values come from the start of the curves, otherwise from the running
// engine.
void ForceFieldOverlay::drawForceField(const DrawDomain& domain, const emberlume::ForceField& field, bool base,
                                       bool selected) const {
    const auto& scene = effectAsset()->effect().sceneGraph();
    emberlume::RuntimeContext context = effectEngine()->runtimeContext();
    emberlume::Transform transform = nodeTransform(scene, field.id(), *effectEngine(), base);
    Area area{transform.position(), transform.scale(), angles(transform)};
    switch (field.forceFieldType()) {
    case Kind::attraction:
        // A round field has one size, so the x scale serves as its diameter and the angles are
        // dropped.
        drawAttractionField(domain, area.position, area.size.x, field.infinite(), selected);
        break;
    case Kind::acceleration: {
        const auto* acceleration = dynamic_cast<const emberlume::AccelerationField*>(&field);
        if (acceleration == nullptr) {
            break;
        }
        // Keeps the time at which the curves are read within 0 to 1, even if the field reports a
        // life outside that range.
        double life = std::clamp(field.life(context, true), 0.0, 1.0);
        // The base pass reads the curve at time 0, as the arrow handles do, so the strong arrow
        // and its handle meet at the same tip.
        double strength = base ? field.strength().keyframes().at(0.0) : field.strength().at(life);
        glm::dvec3 direction = base ? acceleration->accelerationDirection().keyframes().at(0.0)
                                    : acceleration->accelerationDirection().at(life);
        drawAccelerationField(domain, area, strength, direction, acceleration->accelerationGridSizeX(),
                              acceleration->accelerationGridSizeY(), acceleration->accelerationGridSizeZ(),
                              field.infinite(), selected);
        break;
    }
    case Kind::vector:
        drawVectorField(domain, area, selected);
        break;
    case Kind::noise:
        drawNoiseField(domain, area, field.infinite(), selected);
        break;
    case Kind::drag:
        drawDragField(domain, area, field.infinite(), selected);
        break;
    }
}

void ForceFieldOverlay::drawCentreDisc(const DrawDomain& domain, const glm::dvec3& position, ImU32 color) const {
    ImVec2 s = domain.worldToScreen(position);
    // A quarter of the projected length of 0.05, so 0.0125 world units: the disc grows and shrinks
    // with the zoom.
    float radius = 0.25f * (domain.worldToScreen(position + glm::dvec3(selectionSize)).x - s.x);
    ImGui::DrawCircle(domain.drawList(), s, radius, color, circleSegmentCount);
}

void ForceFieldOverlay::drawRectangle2d(const DrawDomain& domain, const Area& area, ImU32 color) const {
    ImVec2 low = domain.worldToScreen(
        glm::dvec3(area.position.x - 0.5 * area.size.x, area.position.y - 0.5 * area.size.y, area.position.z));
    ImVec2 high = domain.worldToScreen(
        glm::dvec3(area.position.x + 0.5 * area.size.x, area.position.y + 0.5 * area.size.y, area.position.z));
    // World y runs up and screen y down, so the upper left corner combines low.x with high.y. The
    // rectangle is unturned; callers rotate it afterwards.
    ImGui::DrawRectangleOutline(domain.drawList(), ImVec2(low.x, high.y), ImVec2(high.x, low.y), color, 0.0f,
                                allCorners, lineThickness);
}

// An infinite field has no border to show: in 3D nothing is drawn for it, in 2D just the centre
// disc.
void ForceFieldOverlay::drawAttractionField(const DrawDomain& domain, const glm::dvec3& position, double diameter,
                                            bool infinite, bool selected) const {
    ImU32 color = selected ? selectedColor : unselectedColor;
    if (is3d()) {
        if (!infinite) {
            PrimitiveRenderer(domain, true).drawSphereOutline(position, glm::dvec3(diameter), glm::dvec3(0.0),
                                                              glm::dvec3(0.0), color, circleSegmentCount,
                                                              lineThickness);
        }
        return;
    }
    drawCentreDisc(domain, position, color);
    if (!infinite) {
        ImVec2 s = domain.worldToScreen(position);
        // Measures the radius on screen by projecting a point half a diameter away: a diameter of
        // 3 shifts it by 1.5. Only the x difference is used.
        float radius = domain.worldToScreen(position + glm::dvec3(diameter * 0.5)).x - s.x;
        ImGui::DrawCircleOutline(domain.drawList(), s, radius, color, circleSegmentCount, lineThickness);
    }
}

// Takes no infinite flag, unlike the other shapes, so its box is drawn in each case.
void ForceFieldOverlay::drawVectorField(const DrawDomain& domain, const Area& area, bool selected) const {
    ImU32 color = selected ? selectedColor : unselectedColor;
    if (is3d()) {
        PrimitiveRenderer(domain, true).drawCubeOutline(area.position, area.size, area.rotation, glm::dvec3(0.0), color,
                                                        lineThickness);
        return;
    }
    drawCentreDisc(domain, area.position, color);
    // The outline is added upright and then turned about the field's centre as a whole. Whatever
    // should turn with the field must be drawn between the two calls; the disc is round and can
    // stay outside.
    ImGui::BeginRotation(domain.drawList());
    drawRectangle2d(domain, area, color);
    ImGui::EndRotation(domain.drawList(), screenAngle(area.rotation.x), domain.worldToScreen(area.position));
}

void ForceFieldOverlay::drawNoiseField(const DrawDomain& domain, const Area& area, bool infinite,
                                       bool selected) const {
    ImU32 color = selected ? selectedColor : unselectedColor;
    if (is3d()) {
        if (!infinite) {
            PrimitiveRenderer(domain, true).drawCubeOutline(area.position, area.size, area.rotation, glm::dvec3(0.0),
                                                            color, lineThickness);
        }
        return;
    }
    drawCentreDisc(domain, area.position, color);
    if (!infinite) {
        ImGui::BeginRotation(domain.drawList());
        drawRectangle2d(domain, area, color);
        ImGui::EndRotation(domain.drawList(), screenAngle(area.rotation.x), domain.worldToScreen(area.position));
    }
}

void ForceFieldOverlay::drawDragField(const DrawDomain& domain, const Area& area, bool infinite,
                                      bool selected) const {
    drawNoiseField(domain, area, infinite, selected);
}

// The arrow is drawn for infinite fields too, while the box and the cell grid need a finite one.
// In 2D the box and the arrow are turned separately, because the arrow adds its own direction to
// the field's angle.
void ForceFieldOverlay::drawAccelerationField(const DrawDomain& domain, const Area& area, double strength,
                                              const glm::dvec3& direction, std::int32_t gridX, std::int32_t gridY,
                                              std::int32_t gridZ, bool infinite, bool selected) const {
    ImU32 color = selected ? selectedColor : unselectedColor;
    ImDrawList* list = domain.drawList();
    const double length = strengthToDistance(strength);
    const glm::dvec3& p = area.position;
    if (!is3d()) {
        ImVec2 s = domain.worldToScreen(p);
        drawCentreDisc(domain, p, color);
        if (!infinite) {
            ImGui::BeginRotation(list);
            drawRectangle2d(domain, area, color);
            if (selected && gridX >= 1 && gridY >= 1) {
                // Starts at 1 and stops before gridX because the rectangle already draws both
                // borders. With 4 cells, a width of 2 and the centre at 0, the lines lie at -0.5,
                // 0 and 0.5. The leading 2.0 keeps the division out of integers.
                for (std::int32_t i = 1; i < gridX; ++i) {
                    double x = p.x + (2.0 * i / gridX - 1.0) * area.size.x * 0.5;
                    ImGui::DrawLine(list, domain.worldToScreen(glm::dvec3(x, p.y - area.size.y * 0.5, 0.0)),
                                    domain.worldToScreen(glm::dvec3(x, p.y + area.size.y * 0.5, 0.0)), unselectedColor,
                                    gridThickness);
                }
                for (std::int32_t j = 1; j < gridY; ++j) {
                    double y = p.y + (2.0 * j / gridY - 1.0) * area.size.y * 0.5;
                    ImGui::DrawLine(list, domain.worldToScreen(glm::dvec3(p.x - area.size.x * 0.5, y, 0.0)),
                                    domain.worldToScreen(glm::dvec3(p.x + area.size.x * 0.5, y, 0.0)), unselectedColor,
                                    gridThickness);
                }
            }
            ImGui::EndRotation(list, screenAngle(area.rotation.x), s);
        }
        // Takes the sign of the strength so that the head opens towards the centre either way. At
        // length 1 the barbs end at 0.95; at length -1 the tip is below the centre and they end at
        // -0.95. At strength 0 they form a flat stroke.
        double barb = sign(strength) * selectionSize;
        ImVec2 tip = domain.worldToScreen(glm::dvec3(p.x, p.y + length, p.z));
        ImGui::BeginRotation(list);
        ImGui::DrawLine(list, s, tip, color, lineThickness);
        ImGui::DrawLine(list, tip, domain.worldToScreen(glm::dvec3(p.x - selectionSize, p.y + length - barb, p.z)),
                        color, lineThickness);
        ImGui::DrawLine(list, tip, domain.worldToScreen(glm::dvec3(p.x + selectionSize, p.y + length - barb, p.z)),
                        color, lineThickness);
        // The direction is relative to the field, so the angles add up: a field at 30 degrees with
        // a direction of 45 shows its arrow at 75.
        ImGui::EndRotation(list, screenAngle(area.rotation.x + direction.x), s);
        return;
    }
    PrimitiveRenderer renderer(domain, true);
    // The right factor applies first: the direction turns the arrow within the field, then the
    // field's rotation turns both. Swapping them would misplace the arrow on any turned field. A
    // negative length puts the head on the opposite side of the centre.
    glm::dmat4 turned = turnMatrix(area.rotation) * turnMatrix(direction);
    renderer.drawLineFromCenter(p, length, emberlume::Transform(turned).rotation(), glm::dvec3(0.0), color,
                                lineThickness);
    // The head is a screen disc: drawn only where the camera sees it, as the lines are clipped.
    glm::dvec3 head = p + length * glm::dvec3(turned[1]);
    glm::dvec4 clip = domain.worldToClip(head);
    if (inFrontOfCamera(clip)) {
        ImGui::DrawCircle(list, domain.clipToScreen(clip), arrowHeadRadius, color, arrowHeadSegments);
    }
    if (infinite) {
        return;
    }
    renderer.drawCubeOutline(p, area.size, area.rotation, glm::dvec3(0.0), color, lineThickness);
    // Cell lines belong to the selected base pass alone, so the faint second pass stops at the
    // box.
    if (!selected) {
        return;
    }
    for (const WorldSegment& line : accelerationGridLines(p, area.size, area.rotation, gridX, gridY, gridZ)) {
        renderer.drawLine(line.a, line.b, unselectedColor, gridThickness);
    }
}

// Chooses the handles that suit the field. In 2D all that apply appear together, while in 3D the
// gizmo kind picks one; the handle on the arrow's tip is added whatever that kind is.
void ForceFieldOverlay::drawForceFieldControls(const DrawDomain& domain, const emberlume::ForceField& field,
                                               bool selected) {
    const bool attraction = field.forceFieldType() == Kind::attraction;
    const auto* acceleration = dynamic_cast<const emberlume::AccelerationField*>(&field);
    if (!is3d()) {
        displayTranslationGizmo2d(field, domain);
        if (!selected) {
            return;
        }
        // An infinite field has no border to drag. A round one gets a single size handle, the
        // others one each for width and height.
        if (!field.infinite()) {
            if (attraction) {
                displaySingleSizeControlGizmo2d(field, domain, false);
            } else {
                displayWidthControlGizmo2d(field, domain, false);
                displayHeightControlGizmo2d(field, domain, false);
            }
        }
        if (acceleration != nullptr) {
            drawArrowHandle2d(domain, *acceleration);
        }
        return;
    }
    switch (sceneState.gizmoType()) {
    case GizmoType3d::translation:
        displayTranslationGizmo3d(field, domain);
        break;
    case GizmoType3d::rotation:
        // Turning a sphere changes nothing, so no rotation gizmo appears for it.
        if (!attraction) {
            displayRotationGizmo3d(field, domain);
        }
        break;
    case GizmoType3d::scaling:
        // A round field takes its diameter from x, so y and z are switched off. The gizmo is
        // reused from field to field, so the axes have to be set before each display.
        scalingGizmo3d.enableAxes(true, !attraction, !attraction);
        displayScalingGizmo3d(field, domain);
        break;
    }
    if (acceleration != nullptr) {
        drawArrowHandle3d(domain, *acceleration);
    }
}

// The gizmo works with the angle in the world, which is the field's own turn plus the arrow's
// direction, and changes angle and length in place. The turn is subtracted again before storing:
// with a turn of 30, a drag from 75 to 90 degrees stores 60.
void ForceFieldOverlay::drawArrowHandle2d(const DrawDomain& domain, const emberlume::AccelerationField& field) {
    emberlume::Transform base = effectAsset()->effect().sceneGraph().globalBaseTransform(field.id(), baseContext());
    double turn = angles(base).x;
    double angle = turn + field.accelerationDirection().keyframes().at(0.0).x;
    double length = strengthToDistance(field.strength().keyframes().at(0.0));
    glm::dvec3 origin = base.position();
    accelerationGizmo2d.display(domain, property::EffectObjectId(field.id(), property::EffectObjectType::node), angle,
                                length, glm::dvec2(0.0, 1.0), glm::dvec2(origin.x, origin.y));
    if (!accelerationGizmo2d.modified()) {
        return;
    }
    editArrow(field, glm::dvec3(angle - turn, 0.0, 0.0), true, distanceToStrength(length));
}

// Places a gizmo on the arrow's tip and reads direction and strength back from where it was moved.
// As the new length is a distance, it is never negative: dragging the tip of a negative arrow
// stores a positive strength with the direction reversed, so the tip stays where it was put.
void ForceFieldOverlay::drawArrowHandle3d(const DrawDomain& domain, const emberlume::AccelerationField& field) {
    emberlume::Transform base = effectAsset()->effect().sceneGraph().globalBaseTransform(field.id(), baseContext());
    glm::dmat3 turn = rotationMatrix(angles(base));
    glm::dmat3 arrow = turn * rotationMatrix(field.accelerationDirection().keyframes().at(0.0));
    double length = strengthToDistance(field.strength().keyframes().at(0.0));
    glm::dmat4 matrix(1.0);
    matrix[3] = glm::dvec4(base.position() + length * arrow[1], 1.0);
    // Set before display, so that the drag handled there already uses the current snap setting.
    accelerationGizmo3d.snapDistance(translationSnap(sceneSettings()));
    accelerationGizmo3d.display(domain, property::EffectObjectId(field.id(), property::EffectObjectType::node), matrix);
    if (!accelerationGizmo3d.modified()) {
        return;
    }
    // The offset is in world axes while the stored direction is relative to the field. The
    // transpose of a rotation is its inverse, so multiplying by it takes the field's turn out.
    glm::dvec3 offset = emberlume::Transform(matrix).position() - base.position();
    // A tip dragged onto the centre keeps the arrow's old direction; its strength becomes 0.
    std::optional<glm::dvec3> direction = arrowDirection(glm::transpose(turn) * offset);
    editArrow(field, direction.value_or(field.accelerationDirection().keyframes().at(0.0)), false,
              distanceToStrength(glm::length(offset)));
}

// Edits copies, so the scene changes only when the queued event is handled. Later keyframes keep
// their values, and a curve without points is left empty.
void ForceFieldOverlay::editArrow(const emberlume::AccelerationField& field, const glm::dvec3& direction,
                                  bool planar, double strength) const {
    emberlume::AnimatedProperty<glm::dvec3> directionProperty = field.accelerationDirection();
    emberlume::Curve<glm::dvec3> directionCurve = directionProperty.keyframes();
    if (!directionCurve.points().empty()) {
        glm::dvec3& first = directionCurve.points().front().value;
        // A 2D drag knows one angle only; the other two components keep what the keyframe held.
        first = planar ? glm::dvec3(direction.x, first.y, first.z) : direction;
        // The value was written straight into the point, so the curve's cache has to be rebuilt
        // before the property takes the curve.
        directionCurve.updateCache();
        directionProperty.keyframes(directionCurve);
    }
    directionProperty.recalculateResult();
    emberlume::AnimatedProperty<double> strengthProperty = field.strength();
    emberlume::Curve<double> strengthCurve = strengthProperty.keyframes();
    if (!strengthCurve.points().empty()) {
        strengthCurve.points().front().value = strength;
        strengthCurve.updateCache();
        strengthProperty.keyframes(strengthCurve);
    }
    strengthProperty.recalculateResult();
    // One event for both, so that a drag becomes one undo entry.
    events::EventChannel::queue(ForceFieldAccelerationArrowEvent{field.id(), directionProperty, strengthProperty});
    // Queued behind the edit it belongs to.
    events::EventChannel::queue(PropertyRefreshEvent{});
}

}
