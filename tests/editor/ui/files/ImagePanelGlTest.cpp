/*
 * Draws an image panel into an offscreen screen and compares single pixels with exact colours. The
 * fixture uploads a 2 x 2 texture with a different colour in each texel, so the colour found in a
 * quarter of the panel tells which texel landed there. A test sets the texture, the coordinates or
 * the window rectangle, calls draw(), and only then asks the panel for its position and size. The
 * last test needs no OpenGL: it counts the vertices that the checkerboard adds to a draw list.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include <array>
#include <limits>
#include <ostream>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>

#include "editor/ui/files/ImagePanel.h"
#include "tests/support/ImGuiGlFrame.h"

namespace lumeditor::ui {
namespace {

// Side of the square screen in pixels. The windows of the tests have to fit inside it; the lowest
// one ends at 40 + 140 = 180.
constexpr int screenSize = 200;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

// Lets GoogleTest print a mismatch as colour values instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

const Rgb red{255, 0, 0};
const Rgb green{0, 255, 0};
const Rgb blue{0, 0, 255};
const Rgb yellow{255, 255, 0};
// The lighter square of the checkerboard, and also the plain fill shown when there is no usable
// texture.
const Rgb grey{0x66, 0x66, 0x66};
const Rgb darkGrey{0x40, 0x40, 0x40};

// An image panel alone in a window without padding or title, drawn with the interface's own
// OpenGL back end into a texture and read back.
class ImagePanelGlTest : public ::testing::Test {
protected:
    ImagePanelGlTest() {
        // Rows as stored: red, green on the first row; blue, yellow on the second.
        const std::array<std::uint8_t, 16> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
        using namespace graphics;
        texture = gl.device->create2dTexture(TextureDataFormat::rgba8, 2, 2, DataType::uint8, PixelFormat::rgba, false,
                                             texels.data());
        // Nearest filtering keeps each quarter one flat colour. With blending between texels the
        // exact comparisons would fail.
        gl.device->setTextureDefaultFilter(texture, TextureFilter::nearest);
    }

    // Without padding, border or title the content region is the whole window, so the panel's
    // rectangle can be compared directly with windowPosition and windowSize. Both are applied on
    // every draw, so changing the fields is enough to move the window.
    void draw() {
        screen.frame([this] {
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
            ImGui::SetNextWindowPos(windowPosition, ImGuiCond_Always);
            ImGui::SetNextWindowSize(windowSize, ImGuiCond_Always);
            ImGui::Begin("image", nullptr,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar);
            panel.display();
            // Kept for use after the frame, where the checkerboard test works out the size of a
            // square from it.
            fontSize = ImGui::GetFontSize();
            ImGui::End();
            ImGui::PopStyleVar(2);
        });
    }

    void save(const std::string& name) const { screen.writePng("files-frames/" + name + ".png"); }

    // Screen pixel, y growing downwards.
    Rgb at(float x, float y) const {
        // Fractions are cut off, so a sample falls in the pixel that contains the point. Alpha is
        // left out of the comparison.
        const lumeditor::test::Rgba pixel = screen.at(static_cast<int>(x), static_cast<int>(y));
        return {pixel[0], pixel[1], pixel[2]};
    }

    // The screen owns the context, so it comes before the reference into it and before the panel
    // that uses its device.
    lumeditor::test::ImGuiGlFrame screen{screenSize, screenSize, lumeditor::test::ImGuiGlFrame::Gui::editorWindow};
    emberlume::test::GlTestContext& gl = screen.gl;
    ImagePanel panel{"image_panel", *gl.device};
    std::uint32_t texture = graphics::invalidHandle;
    ImVec2 windowPosition{20.0f, 30.0f};
    ImVec2 windowSize{100.0f, 80.0f};
    float fontSize = 0.0f;
};

// The first coordinate belongs to the top left corner and the second to the bottom right. With (0,
// 1) and (1, 0), the middle of the top left quarter samples u = 0.25, v = 0.75, which is the
// second stored row, first column: blue.
TEST_F(ImagePanelGlTest, TheTextureIsStretchedOverTheRegionTheWayItsCoordinatesSay) {
    struct Row {
        std::string name;
        bool withTexture;
        std::uint32_t handle;
        ImVec2 first;
        ImVec2 second;
        // Quarters of the region: top left, top right, bottom left, bottom right.
        std::array<Rgb, 4> quarters;
    };
    const std::vector<Row> rows = {
        {"initial coordinates: a bottom-up frame upright", true, 0, {0, 1}, {1, 0}, {blue, yellow, red, green}},
        {"first row at the top", true, 0, {0, 0}, {1, 1}, {red, green, blue, yellow}},
        {"mirrored", true, 0, {1, 0}, {0, 1}, {green, red, yellow, blue}},
        {"no texture", false, graphics::invalidHandle, {0, 1}, {1, 0}, {grey, grey, grey, grey}},
        {"a handle the device does not hold", false, 4711, {0, 1}, {1, 0}, {grey, grey, grey, grey}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // Rows without the texture pass their own handle, either the invalid one or a number that
        // the device does not know. Both must end in the grey fill.
        panel.texture(row.withTexture ? texture : row.handle);
        panel.textureUV(row.first, row.second);
        draw();
        save("image-panel-" + std::to_string(i));
        ImVec2 p = panel.imagePosition();
        ImVec2 s = panel.imageSize();
        // A quarter and three quarters of the way along each side are the centres of the four
        // texels, as far from their edges as possible. For the window of 100 x 80 at (20, 30) the
        // first sample is (45, 50).
        EXPECT_EQ(at(p.x + s.x * 0.25f, p.y + s.y * 0.25f), row.quarters[0]);
        EXPECT_EQ(at(p.x + s.x * 0.75f, p.y + s.y * 0.25f), row.quarters[1]);
        EXPECT_EQ(at(p.x + s.x * 0.25f, p.y + s.y * 0.75f), row.quarters[2]);
        EXPECT_EQ(at(p.x + s.x * 0.75f, p.y + s.y * 0.75f), row.quarters[3]);
        // Nothing outside the region.
        EXPECT_EQ(at(p.x + s.x + 2.0f, p.y + 5.0f), (Rgb{0, 0, 0}));
        EXPECT_EQ(at(p.x + 5.0f, p.y - 2.0f), (Rgb{0, 0, 0}));
    }
}

TEST_F(ImagePanelGlTest, TheCheckerboardStartsDarkAtTheTopLeft) {
    panel.enableCheckerboard(true);
    EXPECT_TRUE(panel.checkerboardEnabled());
    draw();
    save("image-panel-checkerboard");
    ImVec2 p = panel.imagePosition();
    float square = ImagePanel::checkerSquare * fontSize;
    // Guards the samples below: in squares of only a few pixels, a rounded half-square offset
    // could hit a neighbour.
    ASSERT_GT(square, 4.0f);
    // A square is dark when its column and row add up to an even number, as (0, 0) and (1, 1) do.
    EXPECT_EQ(at(p.x + square * 0.5f, p.y + square * 0.5f), darkGrey);
    EXPECT_EQ(at(p.x + square * 1.5f, p.y + square * 0.5f), grey);
    EXPECT_EQ(at(p.x + square * 0.5f, p.y + square * 1.5f), grey);
    EXPECT_EQ(at(p.x + square * 1.5f, p.y + square * 1.5f), darkGrey);
}

// Each row draws once after the change, so a panel that reported the rectangle of the previous
// frame would fail.
TEST_F(ImagePanelGlTest, AResizedPanelReportsAndFillsItsNewRectangleInTheSameFrame) {
    panel.texture(texture);
    draw();
    struct Row {
        std::string name;
        ImVec2 position;
        ImVec2 size;
    };
    const std::vector<Row> rows = {
        {"larger", {10, 10}, {160, 120}},
        {"moved and narrower", {60, 40}, {50, 140}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        windowPosition = row.position;
        windowSize = row.size;
        draw();
        EXPECT_FLOAT_EQ(panel.imagePosition().x, row.position.x);
        EXPECT_FLOAT_EQ(panel.imagePosition().y, row.position.y);
        EXPECT_FLOAT_EQ(panel.imageSize().x, row.size.x);
        EXPECT_FLOAT_EQ(panel.imageSize().y, row.size.y);
        EXPECT_EQ(at(row.position.x + 2.0f, row.position.y + 2.0f), blue);
        // Three pixels in from the far corner shows that the texture reaches the new edge. For the
        // larger window that is (167, 127).
        EXPECT_EQ(at(row.position.x + row.size.x - 3.0f, row.position.y + row.size.y - 3.0f), green);
    }
}

// Runs in an ImGui context of its own, without a back end. A size that is not a number needs its
// own row, because every ordering comparison with it is false and a test for "zero or less" would
// let it through.
TEST(CheckerboardTest, ASquareOfZeroOrLessDrawsNothingAndEdgesAreCut) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().DisplaySize = ImVec2(100, 100);
    unsigned char* atlas = nullptr;
    int width = 0;
    int height = 0;
    // NewFrame needs a built font atlas. No renderer back end is there to build it, so asking for
    // the pixels does it.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &width, &height);
    ImGui::NewFrame();
    struct Row {
        std::string name;
        float square;
        ImVec2 max;
        int rectangles;
    };
    const std::vector<Row> rows = {
        {"zero", 0.0f, {40, 40}, 0},
        {"negative", -3.0f, {40, 40}, 0},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), {40, 40}, 0},
        // The base fill and the dark squares (0,0), (2,0), (1,1), (0,2), (2,2) of a 3 x 3 board.
        {"two and a half squares a side", 10.0f, {25, 25}, 1 + 5},
        {"smaller than one square", 10.0f, {4, 3}, 1 + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        // Anti-aliased fills add fringe vertices; with the flags off the vertex count gives the
        // number of rectangles.
        list.Flags = ImDrawListFlags_None;
        list.PushClipRectFullScreen();
        list.PushTextureID(ImGui::GetIO().Fonts->TexID);
        drawCheckerboard(&list, ImVec2(0, 0), row.max, row.square);
        // A filled rectangle without anti-aliasing is four vertices.
        EXPECT_EQ(list.VtxBuffer.Size, row.rectangles * 4);
        // Squares on the far edges have to be cut, not left out: with a side of 25 and squares of
        // 10, the third column is only 5 wide and ends at 25.
        for (const ImDrawVert& vertex : list.VtxBuffer) {
            EXPECT_LE(vertex.pos.x, row.max.x);
            EXPECT_LE(vertex.pos.y, row.max.y);
        }
    }
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
}

}
}
