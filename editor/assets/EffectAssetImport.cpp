/*
 * Turns the text of an effect file into an asset by choosing among three readers.
 * readEffectAssetText parses the text once, layoutOf looks only at the root "version", and the
 * parsed document then goes to the current reader alone, to the current reader and that of 1.7, or
 * to all three in turn. Only a reader that has a successor runs inside tryReader, so the exception
 * of the last one reaches the caller. Warnings collect in the caller's vector, which
 * loadEffectAssetLoggingWarnings passes to the log.
 */
#include "editor/assets/EffectAssetImport.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport1p6.h"
#include "editor/assets/EffectAssetImport1p7.h"
#include "editor/assets/EffectFileIo.h"
#include "editor/log/LogWarnings.h"
#include "engine/asset/AssetText.h"
#include "engine/common/DeserializationException.h"

namespace lumeditor::assets {

namespace {

using emberlume::EffectAsset;
using Json = nlohmann::ordered_json;

constexpr std::uint32_t version1p7 = 8;

EffectAsset readCurrentLayout(const Json& document) {
    return emberlume::rethrowJsonErrorsAs<emberlume::DeserializationException>([&] {
        EffectAsset asset;
        from_json(document, asset);
        return asset;
    });
}

// Accepts both JSON forms of a number: 8 and 8.0 match an expected 8, while 8.5, the string "8"
// and null do not.
bool isNumber(const Json& value, std::uint32_t expected) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>() == static_cast<std::int64_t>(expected);
    }
    return value.is_number_float() && value.get<double>() == static_cast<double>(expected);
}

enum class Layout { current, version1p7, unmarked };

Layout layoutOf(const Json& document) {
    if (!document.is_object()) {
        return Layout::unmarked;
    }
    auto version = document.find("version");
    if (version == document.end()) {
        return Layout::unmarked;
    }
    // A version of the wrong type, such as the string "8", also counts as current, so the current
    // reader is the one to judge it.
    return isNumber(*version, version1p7) ? Layout::version1p7 : Layout::current;
}

// The readers of the older layouts are tried only once the newer ones have failed; each
// failure becomes a warning.
template <typename Reader>
bool tryReader(Reader reader, const Json& document, EffectAsset& asset, std::string& failure) {
    try {
        // The assignment happens only after the reader has returned, so a failed attempt leaves
        // the asset as it was for the next reader.
        asset = reader(document);
        return true;
    } catch (const std::exception& error) {
        failure = error.what();
        return false;
    }
}

EffectAsset readFrom1p7(const Json& document, std::vector<std::string>& warnings) {
    EffectAsset asset;
    std::string failure;
    // The mark 8 does not skip the current reader: its failure message is what the warning quotes.
    if (tryReader(readCurrentLayout, document, asset, failure)) {
        return asset;
    }
    warnings.push_back(fallbackWarningFor1p7(failure));
    return readEffectAsset1p7(document);
}

EffectAsset readInTurn(const Json& document, std::vector<std::string>& warnings) {
    EffectAsset asset;
    std::string failure;
    if (tryReader(readCurrentLayout, document, asset, failure)) {
        return asset;
    }
    warnings.push_back(fallbackWarningFor1p7(failure));
    if (tryReader(readEffectAsset1p7, document, asset, failure)) {
        return asset;
    }
    // By now the failure text is that of the 1.7 reader, which replaced the current reader's
    // message.
    warnings.push_back(fallbackWarningFor1p6(failure));
    return readEffectAsset1p6(document);
}

}

std::string fallbackWarningFor1p7(const std::string& failure) {
    return "Failed to deserialize project (" + failure + "), parsing as project file of Emberlume 1.7";
}

std::string fallbackWarningFor1p6(const std::string& failure) {
    return "Failed to deserialize project (" + failure + "), parsing as project file of Emberlume 1.6...";
}

EffectAsset readEffectAssetText(const std::string& text, std::vector<std::string>& warnings) {
    Json document;
    try {
        document = emberlume::parseAssetText(text.data(), text.size());
    } catch (const Json::exception& error) {
        // Every reader parses first, so each would fail with this same error.
        warnings.push_back(fallbackWarningFor1p7(error.what()));
        warnings.push_back(fallbackWarningFor1p6(error.what()));
        // Only a syntax error gets the readable message; other errors of the library go on through
        // the bare throw with their own type.
        if (dynamic_cast<const Json::parse_error*>(&error) != nullptr) {
            throw emberlume::DeserializationException(std::string("Not an effect file: the text is not JSON (") +
                                                      error.what() + ")");
        }
        throw;
    }
    switch (layoutOf(document)) {
    case Layout::current:
        return readCurrentLayout(document);
    case Layout::version1p7:
        return readFrom1p7(document, warnings);
    case Layout::unmarked:
    default:
        return readInTurn(document, warnings);
    }
}

EffectAsset loadEffectAssetLoggingWarnings(const std::filesystem::path& path) {
    // Declared outside the try block so that the handler can still log what was collected before
    // the exception.
    std::vector<std::string> warnings;
    try {
        EffectAsset asset = loadEffectAsset(path, warnings);
        log::logWarnings(warnings);
        return asset;
    } catch (...) {
        // The warnings of a failed read still tell which layouts were tried.
        log::logWarnings(warnings);
        throw;
    }
}

EffectAsset loadEffectAsset(const std::filesystem::path& path, std::vector<std::string>& warnings) {
    return readEffectAssetText(readEffectFileText(path), warnings);
}

}
