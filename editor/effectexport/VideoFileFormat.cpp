#include "editor/effectexport/VideoFileFormat.h"

#include <string>

namespace lumeditor::effectexport {

namespace {

// Only A to Z change, whatever the process locale says.
std::string lowerAscii(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return text;
}

}

std::optional<VideoFileFormat> resolveVideoFormat(const std::filesystem::path& path) {
    if (!path.has_extension()) {
        return std::nullopt;
    }
    std::string extension = lowerAscii(path.extension().generic_string());
    for (std::size_t index = 0; index < videoFileFormatExtensions.size(); ++index) {
        if (extension == videoFileFormatExtensions[index]) {
            return static_cast<VideoFileFormat>(index);
        }
    }
    return std::nullopt;
}

bool supportsTransparency(VideoFileFormat format) {
    return format == VideoFileFormat::WEBM;
}

bool supportsAlphaChannel(VideoFileFormat format) {
    return format == VideoFileFormat::WEBM;
}

}
