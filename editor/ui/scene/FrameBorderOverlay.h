#pragma once

#include <cstdint>
#include <optional>

#include "editor/ui/scene/SceneOverlay.h"

namespace lumeditor::ui {

// Outlines the part of the square scene image that the preview render shows when the preview
// frame is not square: a full-width band for a wide frame, a full-height one for a tall frame.
class FrameBorderOverlay final : public SceneOverlay {
public:
    // White at a quarter opacity.
    static const ImU32 frameBorderColor;
    // Ratios this close to 1 count as square.
    static constexpr float squareTolerance = 0.001f;

    using SceneOverlay::SceneOverlay;

    // Uses the current window (the image region), not the frame rectangle.
    void draw(ImVec2 position, ImVec2 size) override;

    // The border as fractions of the image region (min x, min y, max x, max y); empty for a
    // square (or degenerate) preview frame.
    static std::optional<ImVec4> borderFractions(std::uint32_t frameWidth, std::uint32_t frameHeight);
};

}
