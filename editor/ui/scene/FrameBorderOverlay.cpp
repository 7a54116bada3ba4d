/*
 * Computes the border as fractions of the region first, then scales it to the current window and
 * adds one thin rectangle to that window's draw list.
 */
#include "editor/ui/scene/FrameBorderOverlay.h"

#include <cmath>

namespace lumeditor::ui {

const ImU32 FrameBorderOverlay::frameBorderColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.25f));

std::optional<ImVec4> FrameBorderOverlay::borderFractions(std::uint32_t frameWidth, std::uint32_t frameHeight) {
    // A zero side (a file may hold one) has no shape to outline.
    if (frameWidth == 0 || frameHeight == 0) {
        return std::nullopt;
    }
    float a = static_cast<float>(frameWidth) / static_cast<float>(frameHeight);
    if (std::abs(a - 1.0f) <= squareTolerance) {
        return std::nullopt;
    }
    if (a >= 1.0f) {
        // The band is centred: 1920 by 1080 gives a ratio of 1.778 and y from 0.219 to 0.781. The
        // tall case below multiplies instead, so 1080 by 1920 gives the same numbers for x.
        return ImVec4(0.0f, 0.5f - 0.5f / a, 1.0f, 0.5f + 0.5f / a);
    }
    return ImVec4(0.5f - 0.5f * a, 0.0f, 0.5f + 0.5f * a, 1.0f);
}

void FrameBorderOverlay::draw(ImVec2 /*position*/, ImVec2 /*size*/) {
    if (!enabled() || effectAsset() == nullptr) {
        return;
    }
    const auto& preview = effectAsset()->previewSettings();
    std::optional<ImVec4> border = borderFractions(preview.frameWidth, preview.frameHeight);
    if (!border) {
        return;
    }
    ImVec2 origin = ImGui::GetWindowPos();
    ImVec2 extent = ImGui::GetWindowSize();
    // Fractions are relative, so the window's position is added.
    ImVec2 min(origin.x + border->x * extent.x, origin.y + border->y * extent.y);
    ImVec2 max(origin.x + border->z * extent.x, origin.y + border->w * extent.y);
    ImGui::GetWindowDrawList()->AddRect(min, max, frameBorderColor, 0.0f, ImDrawFlags_RoundCornersAll, 1.0f);
}

}
