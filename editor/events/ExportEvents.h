#pragma once

#include <cstdint>
#include <filesystem>

#include "editor/effectexport/SpriteSheetOrigin.h"
#include "engine/asset/RenderSettings.h"

// Requests of the render window. All are queued with `EventChannel::queue` and handled by
// the export controller's next dispatch.
namespace lumeditor::ui {

// Renders a small preview with the window's settings; `autoCrop` frames the effect instead
// of using the project's camera.
struct RenderPreviewEvent {
    emberlume::RenderSettings renderSettings;
    bool autoCrop = false;
};

// Renders and writes the effect. `exportType`: 0 sprite sheet, 1 image sequence, 2 animated
// image, 3 video; any other value fails the export. The origin is used by sprite sheets, the
// bitrate by videos and the frame range (counted from 1) by image sequences.
struct RenderAndExportEvent {
    std::filesystem::path outputPath;
    std::int32_t exportType = 0;
    effectexport::SpriteSheetOrigin spriteSheetOrigin = effectexport::SpriteSheetOrigin::bottomLeft;
    std::uint32_t bitrate = 0;
    std::uint32_t firstFrame = 0;
    std::uint32_t lastFrame = 0;
    emberlume::RenderSettings renderSettings;
    bool autoCrop = false;
};

// Stops the running preview or export.
struct CancelExportEvent {};

}
