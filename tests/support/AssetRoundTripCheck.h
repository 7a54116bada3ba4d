#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/asset/MaterialAsset.h"
#include "engine/common/DecodingException.h"
#include "engine/common/DecompressionException.h"
#include "engine/common/DeserializationException.h"
#include "engine/computegraph/ComputeGraph.h"

// What any text given to an effect or material reader must lead to: either one of the
// readers' own refusals, or an asset that saves, whose saved text reads back, and that saves
// again to the same text. Anything else (another exception, a crash, a sanitizer report) is
// a fault. Shared by the fuzz targets under fuzz/ and by the suite that replays what they
// found.
namespace emberlume::test {

class RoundTripFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class AssetTextOutcome { refused, roundTripped };

// What the program does at start-up before it reads files: the built-in compute nodes and the
// image effect catalogue. Without them every compute node type would be unknown.
inline void prepareAssetReaders() {
    ComputeGraph::nodeFactory.registerBuiltInNodes();
    ImageEffectSettings::loadEffectCollection();
}

// The numbers in the text of vector-field payloads convert as the standard "stoul", "stof" and
// "stod" do, and fail with their exceptions and messages; any other std::invalid_argument or
// std::out_of_range is a fault.
inline bool isPayloadNumberError(const std::logic_error& error) {
    const std::string message = error.what();
    return message == "stoul" || message == "stof" || message == "stod";
}

template <typename Read, typename Save>
AssetTextOutcome checkAssetTextRoundTrip(const char* text, std::size_t length, Read read, Save save) {
    decltype(read(text, length)) asset;
    try {
        asset = read(text, length);
    } catch (const DeserializationException&) {
        return AssetTextOutcome::refused;
    } catch (const DecodingException&) {
        return AssetTextOutcome::refused;
    } catch (const DecompressionException&) {
        return AssetTextOutcome::refused;
    } catch (const std::invalid_argument& error) {
        if (!isPayloadNumberError(error)) {
            throw;
        }
        return AssetTextOutcome::refused;
    } catch (const std::out_of_range& error) {
        if (!isPayloadNumberError(error)) {
            throw;
        }
        return AssetTextOutcome::refused;
    }
    // From here on every exception is a fault: what was read must save and reopen.
    const std::string saved = save(asset);
    const auto reread = read(saved.data(), saved.size());
    if (save(reread) != saved) {
        throw RoundTripFault("The saved text of a read asset reads back to a different asset");
    }
    return AssetTextOutcome::roundTripped;
}

inline AssetTextOutcome checkEffectText(const char* text, std::size_t length) {
    return checkAssetTextRoundTrip(
        text, length, [](const char* data, std::size_t size) { return deserializeEffectAsset(data, size); },
        [](const EffectAsset& asset) { return serializeEffectAsset(asset, -1); });
}

inline AssetTextOutcome checkMaterialText(const char* text, std::size_t length) {
    return checkAssetTextRoundTrip(
        text, length, [](const char* data, std::size_t size) { return deserializeMaterialAsset(data, size); },
        [](const MaterialAsset& asset) { return serializeMaterialAsset(asset, -1); });
}

}
