/*
 * Checks the preview frame's border as fractions of the image, along with its colour. The longer
 * side spans the whole image and the shorter one is centred.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/ui/scene/FrameBorderOverlay.h"

namespace lumeditor::ui {
namespace {

TEST(FrameBorderTest, APreviewFrameThatIsNotSquareIsOutlinedAcrossTheImage) {
    struct Row {
        std::string name;
        std::uint32_t width;
        std::uint32_t height;
        // Left, top, right and bottom as x, y, z and w; empty when no border is to be drawn.
        std::optional<ImVec4> border;
    };
    // For 1920 by 1080 the height is 0.5625 of the image, so it runs from 0.5 - 0.28125 to 0.5 +
    // 0.28125.
    const std::vector<Row> rows = {
        {"full HD: full width, 1080/1920 high", 1920, 1080, ImVec4(0.0f, 0.21875f, 1.0f, 0.78125f)},
        {"portrait: full height, 1080/1920 wide", 1080, 1920, ImVec4(0.21875f, 0.0f, 0.78125f, 1.0f)},
        {"square", 1000, 1000, std::nullopt},
        {"ratio 1.0005 counts as square", 2001, 2000, std::nullopt},
        {"ratio 1.001 does not", 1001, 1000, ImVec4(0.0f, 0.5f - 0.5f / 1.001f, 1.0f, 0.5f + 0.5f / 1.001f)},
        {"no height", 640, 0, std::nullopt},
        {"no width", 0, 480, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<ImVec4> border = FrameBorderOverlay::borderFractions(row.width, row.height);
        // Has to stop the test here, or an empty expected border would be read below.
        ASSERT_EQ(border.has_value(), row.border.has_value());
        if (border) {
            EXPECT_FLOAT_EQ(border->x, row.border->x);
            EXPECT_FLOAT_EQ(border->y, row.border->y);
            EXPECT_FLOAT_EQ(border->z, row.border->z);
            EXPECT_FLOAT_EQ(border->w, row.border->w);
        }
    }
    EXPECT_EQ(FrameBorderOverlay::frameBorderColor, IM_COL32(255, 255, 255, 64));
}

}
}
