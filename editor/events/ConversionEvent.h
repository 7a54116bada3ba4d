#pragma once

#include <filesystem>
#include <vector>

// Converts effect files of older versions to the current format. Queued with
// `EventChannel::queue` by the conversion tool and handled by the conversion controller's
// next dispatch.
namespace lumeditor::ui {

struct ConversionEvent {
    std::vector<std::filesystem::path> files;
    // The folder the converted files go to.
    std::filesystem::path destination;
};

}
