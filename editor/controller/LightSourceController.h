#pragma once

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies the editing events of light sources: adding a light, changing its kind and its
// five properties. Every property edit may merge into the previous edit of the same name.
class LightSourceController final : public EventHandler {
public:
    using Events = EventTypeList<ui::LightSourceAddEvent, ui::LightSourceTypeEvent, ui::LightSourceAttenuationEvent,
                                 ui::LightSourceColorEvent, ui::LightSourceIntensityEvent,
                                 ui::LightSourceSpotAngleEvent, ui::LightSourceSpotAngleAttenuationEvent>;

    explicit LightSourceController(const project::EffectProjectState& projectState);
    ~LightSourceController() override;

    void dispatch() override;

    void onEvent(const ui::LightSourceAddEvent& event);
    void onEvent(const ui::LightSourceTypeEvent& event);
    void onEvent(const ui::LightSourceAttenuationEvent& event);
    void onEvent(const ui::LightSourceColorEvent& event);
    void onEvent(const ui::LightSourceIntensityEvent& event);
    void onEvent(const ui::LightSourceSpotAngleEvent& event);
    void onEvent(const ui::LightSourceSpotAngleAttenuationEvent& event);

private:
    const project::EffectProjectState& projectState;
};

}
