#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/performance/PerformanceStats.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/Context.h"
#include "editor/ui/UserInterface.h"
#include "tests/support/GlTestContext.h"

namespace lumeditor::ui::test {

// The user-interface root as the application sets it up: a window with its OpenGL context, the
// interface context and the root's collaborators, with no presets to load. A second one after
// the first is a restart of the program.
struct RootInterface {
    RootInterface(std::int32_t width, std::int32_t height) : gl(width, height) {
        events::EventQueueRegistry::resetAll();
        root = std::make_unique<UserInterface>(*gl.window, *gl.device, resources, presets, settings, statistics);
    }
    ~RootInterface() {
        root.reset();
        events::EventQueueRegistry::resetAll();
    }
    RootInterface(const RootInterface&) = delete;
    RootInterface& operator=(const RootInterface&) = delete;

    void frame() {
        context.beginFrame();
        root->display();
        context.endFrame();
    }

    emberlume::test::GlTestContext gl;
    Context context{*gl.window, *gl.device};
    rendering::GraphicsResourceCollection resources;
    assets::CachedAssetLoader<emberlume::EffectAsset> presets{
        [](const std::filesystem::path&) -> emberlume::EffectAsset { throw std::runtime_error("no presets"); }};
    settings::UserSettings settings;
    performance::PerformanceStats statistics;
    std::unique_ptr<UserInterface> root;
};

}
