#pragma once

#include <string>
#include <vector>

#include "editor/events/ErrorEvent.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/project/ProjectText.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/SpotLightSource.h"

namespace lumeditor::project::test {

// Collects the error events raised while it lives.
class ErrorRecorder {
public:
    ErrorRecorder() { events::EventHandlerQueue<ui::ErrorEvent>::instance().subscribe(this); }
    ~ErrorRecorder() { events::EventHandlerQueue<ui::ErrorEvent>::instance().unsubscribe(this); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    void onEvent(const ui::ErrorEvent& event) { errors.push_back(event); }

    std::vector<ui::ErrorEvent> errors;
};

// Makes every text visibly translated, so a test sees which parts of a name went through the
// lookup; restores keys-as-texts afterwards.
class MarkedTexts {
public:
    MarkedTexts() {
        textLookup([](const std::string& key) { return "<" + key + ">"; });
    }
    ~MarkedTexts() { textLookup(nullptr); }
};

inline std::string json(const emberlume::EffectAsset& asset) {
    return emberlume::serializeEffectAsset(asset, -1);
}

// Node ids in the order added: 0 group, 1 emitter, 2 and 3 attraction fields, 4 line collider,
// 5 spot light. Particle types 0 and 1.
inline emberlume::EffectAsset sampleAsset() {
    emberlume::EffectAsset asset;
    auto& scene = asset.effect().sceneGraph();
    auto& root = scene.add<emberlume::GroupNode>(emberlume::id_t());
    root.name("Root");
    scene.add<emberlume::ParticleEmitter>(root.id()).name("Emitter");
    scene.add<emberlume::AttractionField>(root.id()).name("Field A");
    scene.add<emberlume::AttractionField>(root.id()).name("Field B");
    scene.add<emberlume::LineCollider>(root.id()).name("Line");
    scene.add<emberlume::SpotLightSource>(root.id()).name("Spot");
    asset.effect().particleTypes().add().name("Particle");
    asset.effect().particleTypes().add().name("Particle1");
    return asset;
}

}
