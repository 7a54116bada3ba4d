/*
 * Draws the two generic icons by testing each pixel of a 32 by 32 grid against a shape built from
 * inclusive rectangles. The theme sets the colour of all pixels, and the glyph test sets only
 * their alpha. No image file is read, so the result depends on the two arguments alone.
 */
#include "editor/filebrowser/DefaultFileIcons.h"

#include <cstdlib>

namespace lumeditor::ui {
namespace {

constexpr int side = 32;

bool inRect(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Two pixels wide, inside the rectangle's bounds.
bool onOutline(int x, int y, int left, int top, int right, int bottom) {
    return inRect(x, y, left, top, right, bottom) && !inRect(x, y, left + 2, top + 2, right - 2, bottom - 2);
}

bool folderGlyph(int x, int y) {
    // The cut after row 9 drops the tab's own bottom edge, rows 10 and 11, so the tab opens into
    // the body.
    const bool tab = onOutline(x, y, 3, 6, 14, 11) && y <= 9;
    return tab || onOutline(x, y, 3, 9, 28, 26);
}

// A page whose top-right corner is folded over along a diagonal.
bool pageGlyph(int x, int y) {
    constexpr int left = 7;
    constexpr int top = 3;
    constexpr int right = 24;
    constexpr int bottom = 28;
    constexpr int fold = 7;
    if (!inRect(x, y, left, top, right, bottom)) {
        return false;
    }
    const int cornerX = x - (right - fold);
    const int cornerY = y - top;
    if (cornerX >= 0 && cornerY < fold) {
        // Zero on the fold line and growing towards the corner: pixel (24, 3) gives 7 - 0 = 7 and
        // stays transparent, while (20, 6) gives 3 - 3 = 0 and is drawn.
        const int diagonal = cornerX - cornerY;
        if (diagonal > 1) {
            return false;
        }
        // The diagonal edge, and the fold's inner edges.
        return diagonal >= 0 || std::abs(cornerY - fold + 1) <= 1 || std::abs(cornerX) <= 1;
    }
    return onOutline(x, y, left, top, right, bottom);
}

}

std::vector<std::uint8_t> defaultFileIconPixels(bool folder, settings::ColorTheme theme) {
    const std::uint8_t ink = theme == settings::ColorTheme::light ? 0 : 255;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * side + x) * 4];
            pixel[0] = ink;
            pixel[1] = ink;
            pixel[2] = ink;
            pixel[3] = (folder ? folderGlyph(x, y) : pageGlyph(x, y)) ? 255 : 0;
        }
    }
    return pixels;
}

}
