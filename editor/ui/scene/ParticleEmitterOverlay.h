#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>
#include <imgui.h>

#include "editor/ui/scene/NodeOverlay.h"
#include "editor/ui/scene/TransformationGizmo2d.h"
#include "editor/ui/scene/TransformationGizmo3d.h"
#include "engine/common/Curve.h"
#include "engine/common/Transform.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::ui {

// The emission shapes of the primary emitters, the gizmos of the selected one (in 2D the move
// handle of every one) and, for a selected path emitter, its points: dragged, removed with
// Shift and a click on them, appended with Shift and a click into empty space. A path edit is
// broadcast at once and replaces the whole path, re-timed by arc length.
class ParticleEmitterOverlay final : public NodeOverlay {
public:
    static constexpr int circleSegmentCount = 64;
    static constexpr float lineThickness = 4.0f;
    static constexpr double selectionSize = 0.05;
    static constexpr float pathPointRadius = 8.0f;
    static const ImU32 selectedColor;
    static const ImU32 unselectedColor;
    // The 3D point gizmo's index; the 2D point handles count up from the next one.
    static constexpr int pathPointGizmo3dIndex = 6;
    static constexpr int firstPathPointGizmo2dIndex = 7;

    ParticleEmitterOverlay(SceneState& sceneState, SelectionState& selectionState);

    void draw(ImVec2 position, ImVec2 size) override;

    const std::optional<std::size_t>& selectedPathPoint() const { return chosenPathPoint; }

private:
    void drawParticleEmitter(const DrawDomain& domain, const emberlume::ParticleEmitter& emitter, bool base,
                             bool selected) const;
    void drawPointEmitter(const DrawDomain& domain, const glm::dvec3& position, bool selected) const;
    void drawLineEmitter(const DrawDomain& domain, const glm::dvec3& position, double length,
                         const glm::dvec3& rotation, bool selected) const;
    void drawEllipseEmitter(const DrawDomain& domain, const glm::dvec3& position, const glm::dvec3& size,
                            const glm::dvec3& rotation, bool selected) const;
    void drawRectangleEmitter(const DrawDomain& domain, const glm::dvec3& position, const glm::dvec3& size,
                              const glm::dvec3& rotation, bool selected) const;
    void drawEllipsoidEmitter(const DrawDomain& domain, const glm::dvec3& position, const glm::dvec3& size,
                              const glm::dvec3& rotation, bool selected) const;
    void drawCuboidEmitter(const DrawDomain& domain, const glm::dvec3& position, const glm::dvec3& size,
                           const glm::dvec3& rotation, bool selected) const;
    void drawCylinderEmitter(const DrawDomain& domain, const glm::dvec3& position, const glm::dvec3& size,
                             const glm::dvec3& rotation, bool selected) const;
    void drawPathEmitter(const DrawDomain& domain, const emberlume::Transform& transform,
                         const emberlume::Curve<glm::dvec3>& path, bool selected) const;
    void drawParticleEmitterControls(const DrawDomain& domain, const emberlume::ParticleEmitter& emitter,
                                     bool selected);
    // Edits the selected path emitter's points; may broadcast the new path, after which the
    // emitter must not be touched again (a failed edit restores the whole asset).
    void editPath(const DrawDomain& domain, const emberlume::ParticleEmitter& emitter);
    void commitPath(const emberlume::ParticleEmitter& emitter, const emberlume::Transform& base,
                    const std::vector<glm::dvec3>& worldPoints);
    bool is3d() const;

    TransformationGizmo3d pathPointGizmo3d;
    std::vector<TransformationGizmo2d> pathPointGizmos2d;
    std::optional<std::size_t> chosenPathPoint;
};

}
