#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The hand-written effect and material files under tests/data: valid/ holds files that read,
// broken/ files that must be refused.
namespace emberlume::test {

inline std::filesystem::path testDataPath(const std::string& relativePath) {
    return std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / relativePath;
}

inline std::string readTestDataFile(const std::string& relativePath) {
    std::ifstream stream(testDataPath(relativePath), std::ios::binary);
    if (!stream) {
        throw std::runtime_error("Cannot open test data file " + testDataPath(relativePath).string());
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Paths relative to tests/data, sorted, of the files in `folder` with this extension.
inline std::vector<std::string> testDataFiles(const std::string& folder, const std::string& extension) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(testDataPath(folder))) {
        if (entry.is_regular_file() && entry.path().extension() == extension) {
            files.push_back(folder + "/" + entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}
