#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/shadergraph/ShaderGraph.h"
#include "engine/shadergraph/ShaderLanguageJson.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/ScratchFolder.h"

// What the tests of the editor's effect file reading, writing and conversion share: the
// start-up catalogues, the scratch folder and small file helpers.
namespace lumeditor::test {

// The catalogues the application loads at start-up, which graphs, materials and image
// effects of a file need.
inline void loadEffectCatalogues() {
    emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
    if (emberlume::ShaderGraph::graphLanguage.nodes.empty()) {
        emberlume::ShaderGraph::graphLanguage =
            nlohmann::ordered_json::parse(emberlume::ShaderLanguage_json).get<emberlume::ShaderGraphLanguage>();
    }
    emberlume::ImageEffectSettings::loadEffectCollection();
}

using emberlume::test::ScratchFolder;

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    emberlume::test::writeFileBytes(path, text);
}

inline std::string readFile(const std::filesystem::path& path) { return emberlume::test::readFileBytes(path); }

using emberlume::test::errorMessageOf;

// Two assets are the same when they write the same text.
inline std::string textOf(const emberlume::EffectAsset& asset) { return emberlume::serializeEffectAsset(asset, 4); }

}
