/*
 * Loads the source into memory, then writes the result to the destination, passing its messages
 * through report to the sink. A failed load or write leaves convert as the exception it raised.
 */
#include "editor/conversion/VersionUpdateEffectAssetConverter.h"

#include <vector>

#include "editor/assets/EffectAssetExport.h"
#include "editor/assets/EffectAssetImport.h"

namespace lumeditor::conversion {

std::string VersionUpdateEffectAssetConverter::updateMessage(const std::filesystem::path& source,
                                                             const std::filesystem::path& destination) {
    return "Updating version of effect asset \"" + source.generic_string() + "\", writing to \"" +
           destination.generic_string() + "\"";
}

void VersionUpdateEffectAssetConverter::report(MessageLevel level, const std::string& text) const {
    // A default-constructed converter has an empty sink, and calling an empty std::function would
    // throw.
    if (sink) {
        sink(level, text);
    }
}

void VersionUpdateEffectAssetConverter::reportWarnings(const std::vector<std::string>& warnings) const {
    for (const auto& warning : warnings) {
        report(MessageLevel::warning, warning);
    }
}

void VersionUpdateEffectAssetConverter::convert(const std::filesystem::path& source,
                                                const std::filesystem::path& destination) {
    report(MessageLevel::debug, updateMessage(source, destination));
    std::vector<std::string> warnings;
    // Declared outside the try block, so that it is still there for the write.
    emberlume::EffectAsset asset;
    try {
        asset = assets::loadEffectAsset(source, warnings);
    } catch (...) {
        // The warnings of a failed read still tell which layouts were tried.
        reportWarnings(warnings);
        throw;
    }
    // Done before the write, so the warnings arrive even when writing throws.
    reportWarnings(warnings);
    assets::writeEffectAsset(destination, asset);
}

}
