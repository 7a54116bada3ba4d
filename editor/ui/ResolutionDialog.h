#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/ui/Dialog.h"

namespace lumeditor::ui {

// A popup without a title that edits a frame size with a list of preset sizes. It is not
// modal: a click outside closes it without a result. Its bounds and presets are shared with
// the title bar's resolution menu and the new-project dialog.
class ResolutionDialog final : public ActionDialog {
public:
    static constexpr std::uint32_t minResolution = 8;
    static constexpr std::uint32_t maxResolution = 4096;
    // Shown as they are, not translated; entry i of the sizes belongs to name i.
    static const std::vector<std::string> presetResolutionNames;
    static const std::vector<std::pair<std::uint32_t, std::uint32_t>> presetResolutionTypes;

    ResolutionDialog();

    // Shows the size as given, even outside the bounds, until the user edits it.
    void reset(std::uint32_t width, std::uint32_t height);
    std::uint32_t width() const { return frameWidth; }
    std::uint32_t height() const { return frameHeight; }

    // After "OK": queues the scene's resolution change with the chosen size and clears the
    // result. Returns whether it queued; any other result is cleared as well.
    bool queueResult();

protected:
    void displayInnerContent() override;

private:
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
};

}
