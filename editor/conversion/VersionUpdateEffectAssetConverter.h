#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/conversion/EffectAssetConverter.h"

namespace lumeditor::conversion {

// Brings an effect file of any layout the editor reads to the current one: reads it with the
// fall-back through the earlier layouts and writes it with the effect file writer (unused
// resources left out, ".emfx" added to a destination without extension). The source is read
// whole before the destination is written, so both may be the same file. Nothing is caught.
//
// The converter logs nothing itself: its lines (the debug line naming both paths, then the
// reader's fall-back warnings) go to the sink given at construction, which the caller
// connects to the log. It holds no other state and may run on any thread.
class VersionUpdateEffectAssetConverter final : public EffectAssetConverter {
public:
    enum class MessageLevel { debug, warning };
    using MessageSink = std::function<void(MessageLevel, const std::string&)>;

    VersionUpdateEffectAssetConverter() = default;
    explicit VersionUpdateEffectAssetConverter(MessageSink sink) : sink(std::move(sink)) {}

    void convert(const std::filesystem::path& source, const std::filesystem::path& destination) override;

    // "Updating version of effect asset \"{0}\", writing to \"{1}\"", both paths in generic form.
    static std::string updateMessage(const std::filesystem::path& source, const std::filesystem::path& destination);

private:
    void report(MessageLevel level, const std::string& text) const;
    void reportWarnings(const std::vector<std::string>& warnings) const;

    MessageSink sink;
};

}
