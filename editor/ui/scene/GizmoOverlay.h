#pragma once

#include "editor/ui/scene/SceneOverlay.h"

namespace emberlume {
class Node;
}

namespace lumeditor::ui {

// The tool bar at the top right of the 3D scene view while a node is selected: the kind of 3D
// gizmo (move, rotate, scale; also W, E and R), snapping of each kind and the camera speed.
// Snapping and speed live in the scene preferences and change only through queued events, so
// a new value shows from the frame after the scene controller applied it.
class GizmoOverlay final : public SceneOverlay {
public:
    struct AllowedKinds {
        bool rotation = true;
        bool scaling = true;
        bool operator==(const AllowedKinds&) const = default;
    };

    // Ranges of the tool bar's fields; preferences outside them count as the nearest end.
    static constexpr double minSnapTranslation = 0.01;
    static constexpr double maxSnapTranslation = 10.0;
    static constexpr double minSnapRotation = 1.0;
    static constexpr double maxSnapRotation = 180.0;
    static constexpr double minSnapScaling = 0.01;
    static constexpr double maxSnapScaling = 10.0;

    using SceneOverlay::SceneOverlay;

    void draw(ImVec2 position, ImVec2 size) override;

    // Moving is always allowed; what else the node allows depends on its kind and shape.
    static AllowedKinds allowedKinds(const emberlume::Node& node);
    // The snap step of a gizmo kind from the preferences, within the tool bar's range, so that
    // gizmos never divide by 0 or a negative step a preferences file may hold.
    static double snapDistance(const settings::SceneSettings& settings, GizmoType3d kind);

private:
    void drawToolBar(const AllowedKinds& allowed);
    void handleShortcuts(const AllowedKinds& allowed);
};

}
