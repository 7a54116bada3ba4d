/*
 * Shows where the lights of a 3D effect are and how far they reach, and puts gizmos on the
 * selected one. Each frame draw filters the scene graph down to light sources; drawLightSource
 * marks one at a given pose and adds a shape that depends on its kind, and drawLightSourceControls
 * picks the gizmo. The simulated spot angle needs the engine's runtime context, so draw returns
 * early without an engine.
 */
#include "editor/ui/scene/LightSourceOverlay.h"

#include <algorithm>

#include "editor/ui/Icons.h"
#include "editor/ui/scene/PrimitiveRenderer.h"
#include "engine/effect/SpotLightSource.h"

namespace lumeditor::ui {

namespace {

using emberlume::LightSourceType;

}

LightSourceOverlay::LightSourceOverlay(SceneState& sceneState, SelectionState& selectionState)
    : NodeOverlay(sceneState, selectionState, icons::lightbulbOn) {
    scalingGizmo3d.enableAxes(true, false, false);
}

void LightSourceOverlay::draw(ImVec2 position, ImVec2 size) {
    if (effectAsset() == nullptr || !effectAsset()->effect().is3d() || effectEngine() == nullptr) {
        return;
    }
    const emberlume::id_t selectedId = shownSelectedNode();
    const DrawDomain domain = createDrawDomain(position, size);
    for (const auto& node : sceneGraph()) {
        const auto* light = dynamic_cast<const emberlume::LightSource*>(node.get());
        if (light == nullptr) {
            continue;
        }
        const bool selected = light->id() == selectedId;
        // A disabled overlay still draws the selected light, with its gizmos.
        if (!enabled() && !selected) {
            continue;
        }
        drawLightSource(domain, *light, true, selected);
        if (selected) {
            drawLightSource(domain, *light, false, false);
            drawLightSourceControls(domain, *light);
        }
    }
}

void LightSourceOverlay::drawLightSource(const DrawDomain& domain, const emberlume::LightSource& light, bool base,
                                         bool selected) const {
    const NodePose pose = nodePose(light, base);
    const ImU32 color = selected ? selectedColor : unselectedColor;
    const PrimitiveRenderer renderer(domain, true);
    // The marker's size does not depend on the light's scale, so a light scaled to 0 can still be
    // found.
    renderer.drawBillboardCircle(pose.position, color, positionMarkerSize, circleSegmentCount);
    switch (light.lightSourceType()) {
    case LightSourceType::directional:
        renderer.drawLineFromCenter(pose.position, 1.0, pose.rotation, glm::dvec3(0.0), color, lineThickness);
        break;
    case LightSourceType::point:
        // The sphere takes diameters, so a range of 3 is passed as 6.
        renderer.drawSphereOutline(pose.position, glm::dvec3(2.0 * pose.scale.x), glm::dvec3(0.0), glm::dvec3(0.0),
                                   color, circleSegmentCount, lineThickness);
        break;
    case LightSourceType::spot: {
        const auto* spot = dynamic_cast<const emberlume::SpotLightSource*>(&light);
        // The cone needs the spot angle, which comes from the derived class; without it the light
        // keeps just its marker.
        if (spot == nullptr) {
            break;
        }
        double angle = 0.0;
        if (base) {
            angle = spot->spotAngle().keyframes().at(0.0);
        } else {
            // A NaN life reads as life 0.
            double life = light.life(effectEngine()->runtimeContext(), true);
            // The comparison is false for NaN, which clamp alone would let through. A life of -0.2
            // gives 0 and one of 1.3 gives 1, so the angle is read within the property's range.
            angle = spot->spotAngle().at(std::clamp(life > 0.0 ? life : 0.0, 0.0, 1.0));
        }
        renderer.drawConeOutline(pose.position, pose.scale.x, angle, pose.rotation, color, circleSegmentCount,
                                 lineThickness);
        break;
    }
    }
}

void LightSourceOverlay::drawLightSourceControls(const DrawDomain& domain, const emberlume::LightSource& light) {
    const LightSourceType kind = light.lightSourceType();
    switch (sceneState.gizmoType()) {
    case GizmoType3d::translation:
        displayTranslationGizmo3d(light, domain);
        break;
    case GizmoType3d::rotation:
        // A point light looks the same from every side, so it gets no rotation gizmo.
        if (kind == LightSourceType::directional || kind == LightSourceType::spot) {
            displayRotationGizmo3d(light, domain);
        }
        break;
    case GizmoType3d::scaling:
        // A directional light is drawn one unit long whatever its scale, so it gets no scaling
        // gizmo.
        if (kind == LightSourceType::point || kind == LightSourceType::spot) {
            displayScalingGizmo3d(light, domain);
        }
        break;
    }
}

}
