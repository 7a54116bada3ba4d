#pragma once

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/ImageEffectEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies the image effect window's edits of the effect's post-processing list. Every edit
// rebuilds the rendering pipeline; parameter and visibility edits of one drag merge.
class ImageEffectController final : public EventHandler {
public:
    using Events = EventTypeList<ui::ImageEffectAddEvent, ui::ImageEffectRemoveEvent, ui::ImageEffectMoveEvent,
                                 ui::ImageEffectParameterEvent, ui::ImageEffectVisibilityEvent>;

    explicit ImageEffectController(const project::EffectProjectState& projectState);
    ~ImageEffectController() override;

    void dispatch() override;

    void onEvent(const ui::ImageEffectAddEvent& event);
    void onEvent(const ui::ImageEffectRemoveEvent& event);
    void onEvent(const ui::ImageEffectMoveEvent& event);
    void onEvent(const ui::ImageEffectParameterEvent& event);
    void onEvent(const ui::ImageEffectVisibilityEvent& event);

private:
    const project::EffectProjectState& projectState;
};

}
