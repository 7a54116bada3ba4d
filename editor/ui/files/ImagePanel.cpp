/*
 * Draws one device texture across a padding-free child region, over a plain or checkered
 * background. Each drawing first records its rectangle, so position and size describe the latest
 * frame and are zero before the first. The background is laid down first and the image on top, so
 * the background shows through wherever the texture is transparent.
 */
#include "editor/ui/files/ImagePanel.h"

#include <algorithm>
#include <utility>

namespace lumeditor::ui {

ImagePanel::ImagePanel(std::string id, graphics::GraphicsDevice& device) : Panel(std::move(id)), device(device) {}

void ImagePanel::pushStyle() { ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f)); }

void ImagePanel::popStyle() { ImGui::PopStyleVar(); }

void ImagePanel::displayContent() {
    position = ImGui::GetCursorScreenPos();
    extent = ImVec2(ImGui::GetContentRegionAvail().x, ImGui::GetWindowHeight());
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ImVec2 end(position.x + extent.x, position.y + extent.y);
    if (checkerboard) {
        drawCheckerboard(drawList, position, end, checkerSquare * ImGui::GetFontSize());
    } else {
        drawList->AddRectFilled(position, end, backgroundColor, 0.0f);
    }
    if (void* id = device.getInternalTextureId(textureHandle)) {
        drawList->AddImage(id, position, end, firstUV, secondUV, IM_COL32_WHITE);
    }
}

void drawCheckerboard(ImDrawList* drawList, ImVec2 min, ImVec2 max, float square) {
    // The negated comparison also turns away NaN, which `square <= 0.0f` would let through.
    if (!(square > 0.0f)) {
        return;
    }
    drawList->AddRectFilled(min, max, ImagePanel::backgroundColor, 0.0f);
    // No screen has a million squares on a side; beyond that the count would overflow.
    constexpr float maxSquares = 1.0e6f;
    if (!((max.x - min.x) / square < maxSquares) || !((max.y - min.y) / square < maxSquares)) {
        return;
    }
    // Squares are counted, not positions accumulated: far from the origin a float step can
    // vanish in rounding and a loop adding it would never end.
    for (int row = 0; min.y + static_cast<float>(row) * square < max.y; ++row) {
        float y = min.y + static_cast<float>(row) * square;
        float bottom = std::min(y + square, max.y);
        if (bottom <= y) {
            continue;
        }
        // Even rows paint columns 0, 2, 4 and odd rows 1, 3, 5; the squares between keep the base
        // fill.
        for (int column = row % 2; min.x + static_cast<float>(column) * square < max.x; column += 2) {
            float x = min.x + static_cast<float>(column) * square;
            float right = std::min(x + square, max.x);
            // A width lost to rounding is skipped, as is such a height above.
            if (right > x) {
                drawList->AddRectFilled(ImVec2(x, y), ImVec2(right, bottom), ImagePanel::checkerColor, 0.0f);
            }
        }
    }
}

}
