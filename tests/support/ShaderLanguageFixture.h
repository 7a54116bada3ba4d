#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/shadergraph/ShaderGraph.h"
#include "engine/shadergraph/ShaderLanguageJson.h"

namespace emberlume::test {

// Loads the compiled-in catalogue into the process-wide language as the application does
// at start-up, and leaves it loaded for the tests that follow.
inline void loadCompiledLanguage() {
    if (ShaderGraph::graphLanguage.nodes.empty()) {
        ShaderGraph::graphLanguage = nlohmann::ordered_json::parse(ShaderLanguage_json).get<ShaderGraphLanguage>();
    }
}

class ShaderLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { loadCompiledLanguage(); }
};

// Swaps in another language for one test and puts the previous one back afterwards.
class ScopedLanguage {
public:
    explicit ScopedLanguage(ShaderGraphLanguage language) : saved(std::move(ShaderGraph::graphLanguage)) {
        ShaderGraph::graphLanguage = std::move(language);
    }
    ~ScopedLanguage() { ShaderGraph::graphLanguage = std::move(saved); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    ShaderGraphLanguage saved;
};

}
