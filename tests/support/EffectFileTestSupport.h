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
#include "support/FailureMessage.h"

// What the tests of the editor's effect file reading, writing and conversion share: the
// start-up catalogues, a scratch folder and small file helpers.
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

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "emberlume-assets-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        root = pattern;
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    const std::filesystem::path& path() const { return root; }
    std::filesystem::path operator/(const std::string& name) const { return root / name; }

    // Names of the entries directly inside the folder.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path root;
};

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
    if (!stream) {
        throw std::runtime_error("Cannot write " + path.string());
    }
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("Cannot read " + path.string());
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

using emberlume::test::errorMessageOf;

// Two assets are the same when they write the same text.
inline std::string textOf(const emberlume::EffectAsset& asset) { return emberlume::serializeEffectAsset(asset, 4); }

}
