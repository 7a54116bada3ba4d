#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/asset/EffectAsset.h"

namespace lumeditor::assets {

// Reads an effect file of the current layout or of one of the two earlier ones (those of
// Emberlume 1.7 and 1.6). The layout is chosen by the document's version key: a root
// "version" of 8 is read as a file of 1.7, any other root "version" by the current reader,
// whose error (an unsupported version, a damaged member) is then the one the caller sees.
// Documents without a root "version" (a "project" object marks the files of 1.6) and texts
// that are no JSON at all go through the current reader, the reader of 1.7 and the reader of
// 1.6 in turn, the last one's error being the caller's.
//
// Each reader that fails before another is tried adds one warning to `warnings`, for the
// caller to log: "Failed to deserialize project ({0}), parsing as project file of Emberlume
// 1.7" after the current reader, "Failed to deserialize project ({0}), parsing as project
// file of Emberlume 1.6..." after the reader of 1.7, {0} being the failure's message. A file
// of the current layout adds none, one of 1.7 one, one of 1.6 two.
emberlume::EffectAsset loadEffectAsset(const std::filesystem::path& path, std::vector<std::string>& warnings);

// loadEffectAsset for the callers that keep no warnings of their own (the cached loader of
// presets, opening a file): each warning goes to the log at warning level, also when the read
// fails in the end.
emberlume::EffectAsset loadEffectAssetLoggingWarnings(const std::filesystem::path& path);

// The same for the text of a file. A file that cannot be read raises std::runtime_error
// "Failed to read file" with the quoted path before any reader is tried.
emberlume::EffectAsset readEffectAssetText(const std::string& text, std::vector<std::string>& warnings);

// The two warning texts with the failure's message in place.
std::string fallbackWarningFor1p7(const std::string& failure);
std::string fallbackWarningFor1p6(const std::string& failure);

}
