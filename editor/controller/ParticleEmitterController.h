#pragma once

#include "editor/assets/CachedAssetLoader.h"
#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/project/EffectProjectState.h"
#include "engine/asset/EffectAsset.h"

namespace lumeditor::controller {

// Applies the editing events of particle emitters: adding an emitter, empty or from a preset
// file and optionally as a sub-emitter, and the emitter's own properties. The properties
// every node shares are the node controller's.
class ParticleEmitterController final : public EventHandler {
public:
    static constexpr const char* subEmitterParentError =
        "Cannot make new particle emitter a sub emitter of the given parent node";

    using Events = EventTypeList<ui::ParticleEmitterAddEvent, ui::ParticleEmitterPrimaryEvent,
                                 ui::ParticleEmitterAddParticleTypeEvent, ui::ParticleEmitterRemoveParticleTypeEvent,
                                 ui::ParticleEmitterShapeEvent, ui::ParticleEmitterDistributionEvent,
                                 ui::ParticleEmitterEmissionModeEvent, ui::ParticleEmitterDirectionEvent,
                                 ui::ParticleEmitterSpreadEvent>;

    ParticleEmitterController(const project::EffectProjectState& projectState,
                              assets::CachedAssetLoader<emberlume::EffectAsset>& effectAssetLoader);
    ~ParticleEmitterController() override;

    void dispatch() override;

    void onEvent(const ui::ParticleEmitterAddEvent& event);
    void onEvent(const ui::ParticleEmitterPrimaryEvent& event);
    void onEvent(const ui::ParticleEmitterAddParticleTypeEvent& event);
    void onEvent(const ui::ParticleEmitterRemoveParticleTypeEvent& event);
    // Also delivered at once by the scene view while the artist edits the path there.
    void onEvent(const ui::ParticleEmitterShapeEvent& event);
    void onEvent(const ui::ParticleEmitterDistributionEvent& event);
    void onEvent(const ui::ParticleEmitterEmissionModeEvent& event);
    void onEvent(const ui::ParticleEmitterDirectionEvent& event);
    void onEvent(const ui::ParticleEmitterSpreadEvent& event);

private:
    const project::EffectProjectState& projectState;
    // The application's cache of preset files; it outlives the controller.
    assets::CachedAssetLoader<emberlume::EffectAsset>& effectAssetLoader;
};

}
