#pragma once

#include "engine/asset/ImageEffectSettings.h"
#include "engine/computegraph/ComputeGraph.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace lumeditor::test {

// The process-wide catalogues that the application loads at start-up: the shader language,
// the compute nodes and the image effects.
inline void loadInterfaceCatalogues() {
    emberlume::test::loadCompiledLanguage();
    emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
    if (emberlume::ImageEffectSettings::effectCollection.effectTypes().empty()) {
        emberlume::ImageEffectSettings::loadEffectCollection();
    }
}

}
