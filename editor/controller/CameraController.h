#pragma once

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/CameraEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies the camera requests of menus, tool bar, shortcuts and the scene view's camera
// control. The camera belongs to the effect file, so each request is one undoable command;
// drags (pan, zoom, field of view) merge into one entry.
class CameraController final : public EventHandler {
public:
    using Events = EventTypeList<ui::CameraResetEvent, ui::CameraAutoCropEvent, ui::CameraPanEvent,
                                 ui::CameraZoomEvent, ui::CameraFieldOfViewEvent>;

    static constexpr double minPitch = -89.0;
    static constexpr double maxPitch = 89.0;
    static constexpr double minZoom = 0.01;
    static constexpr double maxZoom = 10.0;
    static constexpr double minFieldOfView = 1.0;
    static constexpr double maxFieldOfView = 180.0;
    // Quality of the bounds simulation behind "fit to frame".
    static constexpr double fitQuality = 1.0;

    explicit CameraController(const project::EffectProjectState& projectState);
    ~CameraController() override;

    void dispatch() override;

    void onEvent(const ui::CameraResetEvent& event);
    void onEvent(const ui::CameraAutoCropEvent& event);
    void onEvent(const ui::CameraPanEvent& event);
    void onEvent(const ui::CameraZoomEvent& event);
    void onEvent(const ui::CameraFieldOfViewEvent& event);

    // Any yaw brought into [-180, 180], however many turns away it is; values inside stay.
    static double wrapYaw(double yaw);

private:
    const project::EffectProjectState& projectState;
};

}
