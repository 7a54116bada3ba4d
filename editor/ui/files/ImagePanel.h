#pragma once

#include <cstdint>
#include <string>

#include <imgui.h>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/ui/Panel.h"

namespace lumeditor::ui {

// A child region filled with one texture of the graphics device, stretched over the whole
// region (the aspect ratio is not kept) above a checkerboard or a plain grey, and remembering
// where it was drawn, so that owners can place drawings over the image and map the mouse.
class ImagePanel : public Panel {
public:
    static constexpr ImU32 backgroundColor = 0xff666666;
    static constexpr ImU32 checkerColor = 0xff404040;
    // Checkerboard squares in font sizes.
    static constexpr float checkerSquare = 0.75f;

    ImagePanel(std::string id, graphics::GraphicsDevice& device);

    // A handle the device does not (or no longer) hold shows the background only.
    void texture(std::uint32_t handle) { textureHandle = handle; }
    std::uint32_t texture() const { return textureHandle; }
    // The initial pair, (0, 1) and (1, 0), shows a bottom-up rendered frame upright.
    void textureUV(ImVec2 first, ImVec2 second) {
        firstUV = first;
        secondUV = second;
    }
    ImVec2 firstTextureUV() const { return firstUV; }
    ImVec2 secondTextureUV() const { return secondUV; }
    void enableCheckerboard(bool enabled) { checkerboard = enabled; }
    bool checkerboardEnabled() const { return checkerboard; }

    // The rectangle of the last drawing, in screen pixels.
    ImVec2 imagePosition() const { return position; }
    ImVec2 imageSize() const { return extent; }

protected:
    void displayContent() override;
    // No padding, so the image reaches the region's edges.
    void pushStyle() override;
    void popStyle() override;

private:
    graphics::GraphicsDevice& device;
    std::uint32_t textureHandle = graphics::invalidHandle;
    ImVec2 firstUV{0.0f, 1.0f};
    ImVec2 secondUV{1.0f, 0.0f};
    bool checkerboard = false;
    ImVec2 position{0.0f, 0.0f};
    ImVec2 extent{0.0f, 0.0f};
};

// Fills the rectangle with a checkerboard of greys whose top-left square is dark; squares at
// the right and bottom edges are cut off. A square size of 0 or less draws nothing.
void drawCheckerboard(ImDrawList* drawList, ImVec2 min, ImVec2 max, float square);

}
