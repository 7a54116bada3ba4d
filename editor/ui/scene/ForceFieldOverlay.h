#pragma once

#include <cstdint>

#include <glm/vec3.hpp>
#include <imgui.h>

#include "editor/ui/scene/NodeOverlay.h"
#include "editor/ui/scene/TransformationGizmo2d.h"
#include "editor/ui/scene/TransformationGizmo3d.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/ForceField.h"

namespace lumeditor::ui {

// The force fields of the effect: the area of every field, the arrow of acceleration fields
// (direction and strength, the length growing with the logarithm of the strength) and, on the
// selected acceleration field, its cell grid and a handle on the arrow's tip that edits
// direction and strength together. Ctrl and a right click into the view adds an attraction
// field there.
class ForceFieldOverlay final : public NodeOverlay {
public:
    static constexpr int circleSegmentCount = 64;
    static constexpr float lineThickness = 4.0f;
    static constexpr double selectionSize = 0.05;
    static constexpr float arrowHeadRadius = 10.0f;
    static const ImU32 selectedColor;
    static const ImU32 unselectedColor;
    static constexpr int accelerationGizmo3dIndex = 6;
    static constexpr int accelerationGizmo2dIndex = 7;

    ForceFieldOverlay(SceneState& sceneState, SelectionState& selectionState);

    void draw(ImVec2 position, ImVec2 size) override;

    static double strengthToDistance(double strength);
    static double distanceToStrength(double length);

private:
    struct Area {
        glm::dvec3 position{0.0};
        glm::dvec3 size{1.0};
        glm::dvec3 rotation{0.0};
    };

    void drawForceField(const DrawDomain& domain, const emberlume::ForceField& field, bool base, bool selected) const;
    void drawAttractionField(const DrawDomain& domain, const glm::dvec3& position, double diameter, bool infinite,
                             bool selected) const;
    void drawAccelerationField(const DrawDomain& domain, const Area& area, double strength,
                               const glm::dvec3& direction, std::int32_t gridX, std::int32_t gridY,
                               std::int32_t gridZ, bool infinite, bool selected) const;
    void drawVectorField(const DrawDomain& domain, const Area& area, bool selected) const;
    void drawNoiseField(const DrawDomain& domain, const Area& area, bool infinite, bool selected) const;
    void drawDragField(const DrawDomain& domain, const Area& area, bool infinite, bool selected) const;
    void drawForceFieldControls(const DrawDomain& domain, const emberlume::ForceField& field, bool selected);
    void drawArrowHandle2d(const DrawDomain& domain, const emberlume::AccelerationField& field);
    void drawArrowHandle3d(const DrawDomain& domain, const emberlume::AccelerationField& field);
    // Writes the first keyframes of direction and strength and queues them with a refresh.
    void editArrow(const emberlume::AccelerationField& field, const glm::dvec3& direction, bool planar,
                   double strength) const;
    void handleAddGesture(const DrawDomain& domain) const;

    void drawCentreDisc(const DrawDomain& domain, const glm::dvec3& position, ImU32 color) const;
    void drawRectangle2d(const DrawDomain& domain, const Area& area, ImU32 color) const;
    bool is3d() const;

    TransformationGizmo3d accelerationGizmo3d;
    TransformationGizmo2d accelerationGizmo2d;
};

}
