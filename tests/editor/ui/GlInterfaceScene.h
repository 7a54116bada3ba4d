#pragma once

#include <filesystem>
#include <memory>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/computegraph/ComputeGraph.h"
#include "tests/support/ImGuiGlFrame.h"
#include "tests/editor/ui/WidgetHarness.h"
#include "tests/support/ShaderLanguageFixture.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/InterfaceCatalogues.h"

namespace lumeditor::ui::test {

// What the interface's windows need of the editor to draw on real OpenGL: a context and its
// device, the process-wide catalogues the application loads at start-up, the built-in
// materials and the shared resources, and the editor-wide cache of effect files (which counts
// the files it really reads). ImGui is the headless harness's, drawn through the OpenGL back
// end by the capture.
class GlInterfaceScene {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;

    GlInterfaceScene() : gl(64, 64) {
        lumeditor::test::loadInterfaceCatalogues();
        builtInMaterials = std::make_unique<rendering::BuiltInMaterialRepository>();
        resources = std::make_unique<rendering::GraphicsResourceCollection>();
        capture = std::make_unique<lumeditor::test::ImGuiGlFrame>(gl, width, height);
    }

    ~GlInterfaceScene() {
        capture.reset();
        resources.reset();
        builtInMaterials.reset();
    }

    GlInterfaceScene(const GlInterfaceScene&) = delete;
    GlInterfaceScene& operator=(const GlInterfaceScene&) = delete;

    static std::filesystem::path shippedData() { return EMBERLUME_SHIPPED_DATA_DIR; }

    emberlume::test::GlTestContext gl;
    WidgetHarness ui;
    std::unique_ptr<rendering::BuiltInMaterialRepository> builtInMaterials;
    std::unique_ptr<rendering::GraphicsResourceCollection> resources;
    int filesRead = 0;
    assets::CachedAssetLoader<emberlume::EffectAsset> effects{[this](const std::filesystem::path& path) {
        ++filesRead;
        return assets::loadEffectAssetLoggingWarnings(path);
    }};
    std::unique_ptr<lumeditor::test::ImGuiGlFrame> capture;
};

}
