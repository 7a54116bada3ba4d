#pragma once

#include <string>

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/ResourceEvents.h"
#include "editor/project/EffectProjectState.h"
#include "engine/effect/Effect.h"

namespace lumeditor::controller {

// Applies the requests about the effect's resources: image and mesh files are loaded straight
// into the resources (always replacing an entry of the same id, and not undoable), while storing
// and removing a material are undoable commands that keep the particle types using it in line.
class ResourceController final : public EventHandler {
public:
    using Events = EventTypeList<ui::ImageResourceLoadEvent, ui::MeshResourceLoadEvent,
                                 ui::MaterialResourceUpdateEvent, ui::MaterialResourceRemoveEvent>;

    explicit ResourceController(const project::EffectProjectState& projectState);
    ~ResourceController() override;

    void dispatch() override;

    void onEvent(const ui::ImageResourceLoadEvent& event);
    void onEvent(const ui::MeshResourceLoadEvent& event);
    void onEvent(const ui::MaterialResourceUpdateEvent& event);
    void onEvent(const ui::MaterialResourceRemoveEvent& event);

    // The built-in material that stands in for a removed custom one, by renderer type.
    static std::string fallbackMaterial(emberlume::ParticleRendererType renderer);

private:
    static void storeMaterial(emberlume::Effect& effect, const ui::MaterialResourceUpdateEvent& event);
    static void alignParameters(emberlume::Effect& effect, const std::string& materialId);

    const project::EffectProjectState& projectState;
};

}
