#pragma once

#include <filesystem>

namespace lumeditor::conversion {

// One way of turning an effect file into another; the conversion tool runs one over a batch.
class EffectAssetConverter {
public:
    virtual ~EffectAssetConverter() = default;
    // Returns normally on success and throws on failure.
    virtual void convert(const std::filesystem::path& source, const std::filesystem::path& destination) = 0;
};

}
