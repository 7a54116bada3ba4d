#include <gtest/gtest.h>

#include "tests/editor/ui/scene/SceneScreenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/effectexport/ImageSequenceEffectExporter.h"
#include "editor/project/EffectProject.h"
#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/SceneWindow.h"
#include "tests/editor/rendering/PipelineTestScene.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"

// The image that the scene window shows and the exporters write holds straight alpha: a sprite
// of colour c and opacity a on a transparent background comes out as c with alpha a, whether it
// is blended normally or added, and the scene window lays it over its checkerboard with that
// alpha; over an opaque background it is composed once, by a. Checked in the final texture, on
// the screen and in an exported PNG file read back by python3's zlib, an implementation
// independent of the editor's.
namespace lumeditor::ui {
namespace {

using test::Rgba;
using test::SceneScreenshot;

constexpr int spriteScreenWidth = 800;
constexpr int spriteScreenHeight = 600;
constexpr std::uint32_t spriteFrameSide = 256;

struct Sprite {
    const char* name;
    const char* material;
    glm::dvec3 position;
    glm::dvec3 color;
    double opacity;
};

const Sprite sprites[] = {
    {"normal", "SpriteUnlitAlpha", glm::dvec3(-0.5, 0.0, 0.0), glm::dvec3(1.0, 0.5, 0.25), 0.5},
    {"additive", "SpriteUnlitAdditive", glm::dvec3(0.5, 0.0, 0.0), glm::dvec3(0.25, 0.5, 1.0), 0.3},
};

struct Background {
    const char* name;
    bool on;
    glm::dvec4 color;
};

// On or off, a background of alpha 0 is the transparent background; an opaque one is composed
// under the sprites.
const Background backgrounds[] = {
    {"background off", false, glm::dvec4(0.3, 0.6, 0.9, 1.0)},
    {"background on, alpha 0", true, glm::dvec4(0.3, 0.6, 0.9, 0.0)},
    {"background on, opaque", true, glm::dvec4(0.3, 0.6, 0.9, 1.0)},
};

// The pixel a sprite ends with: its colour taken to linear light and stored in the 8-bit
// post-processing target with straight alpha, then, over an opaque background, composed with
// the background by the sprite's opacity in linear light, and returned with gamma 1 / 2.2. Over
// a transparent background the colour stays the sprite's own and the alpha is its opacity.
Rgba expectedPixel(const Sprite& sprite, const Background& background) {
    const bool opaque = background.on && background.color.a > 0.0;
    const double a = sprite.opacity;
    auto channel = [&](double value, double under) {
        double linear = std::round(std::pow(value, 2.2) * 255.0) / 255.0;
        if (opaque) {
            linear = linear * a + std::pow(under, 2.2) * (1.0 - a);
        }
        return static_cast<int>(std::lround(std::pow(linear, 1.0 / 2.2) * 255.0));
    };
    return {channel(sprite.color.r, background.color.r), channel(sprite.color.g, background.color.g),
            channel(sprite.color.b, background.color.b), opaque ? 255 : static_cast<int>(std::lround(a * 255.0))};
}

void expectNear(const Rgba& actual, const Rgba& expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where << " red";
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where << " green";
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where << " blue";
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where << " alpha";
}

// A 2D effect with the two sprites of the table, each a square of white image that stays where
// it was emitted, over the background; hidden, the same scene without particles.
std::unique_ptr<project::EffectProject> twoSprites(bool hidden, const Background& background) {
    SceneScreenshot::prepareProcess();
    emberlume::EffectAsset asset;
    emberlume::Effect& effect = asset.effect();
    effect.resources().images().emplace("white", emberlume::test::whiteImage());
    for (const Sprite& sprite : sprites) {
        auto& type = emberlume::test::addSingleParticle(effect, sprite.position, glm::dvec4(sprite.color, 1.0), 0.5);
        type.opacity() = emberlume::AnimatedProperty<double>(sprite.opacity);
        type.materialInstance() = emberlume::MaterialInstance(
            sprite.material, true,
            {{emberlume::id_t(0), emberlume::VariantParameter::Value::ImageResourceValue("white")}});
        type.visible(!hidden);
    }
    for (emberlume::RenderSettings* settings : {&asset.previewSettings(), &asset.renderSettings()}) {
        settings->frameWidth = spriteFrameSide;
        settings->frameHeight = spriteFrameSide;
        settings->hdrEnabled = false;
        settings->backgroundEnabled = background.on;
        settings->backgroundColor = background.color;
        settings->captureRate = 10.0;
        settings->duration = 0.5;
    }
    return std::make_unique<project::EffectProject>(asset);
}

// Where the pixels are compared: inside a sprite (a square 0.5 wide) but off its centre, where
// the scene window marks the emitter.
glm::dvec3 probe(const Sprite& sprite) { return sprite.position + glm::dvec3(0.12, 0.12, 0.0); }

// The frame pixel of a 2D point for the default camera, top row first.
glm::ivec2 imagePixel(const glm::dvec3& point) {
    return glm::ivec2(static_cast<int>((point.x + 1.0) * 0.5 * spriteFrameSide),
                      static_cast<int>((1.0 - (point.y + 1.0) * 0.5) * spriteFrameSide));
}

// Where the scene window shows a 2D point of the effect.
ImVec2 screenPoint(const SceneScreenshot& screen, const glm::dvec3& point) {
    ImRect region = screen.imageRegion();
    SceneWindow::SceneCrop crop = SceneWindow::sceneCrop(region.GetSize());
    rendering::Camera camera(screen.asset().cameraSettings(), 1.0, false);
    DrawDomain domain(nullptr, ImVec2(region.Min.x + crop.offset.x, region.Min.y + crop.offset.y),
                      ImVec2(crop.side, crop.side), camera.viewMatrix(), camera.projectionMatrix());
    return domain.worldToScreen(point);
}

// Pixels of a PNG file as python3 decodes it with zlib alone (8-bit RGBA, not interlaced):
// "r g b a" for each (x, y), top row first.
std::vector<Rgba> pngPixels(const std::filesystem::path& path, const std::vector<glm::ivec2>& at) {
    static const char* decoder = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b'IHDR':
        width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        assert depth == 8 and colour == 6 and interlace == 0
    elif kind == b'IDAT':
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * 4
rows, previous = [], bytearray(stride)
for y in range(height):
    kind = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        left = line[i - 4] if i >= 4 else 0
        up = previous[i]
        corner = previous[i - 4] if i >= 4 else 0
        if kind == 1:
            line[i] = (line[i] + left) & 255
        elif kind == 2:
            line[i] = (line[i] + up) & 255
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    rows.append(line)
    previous = line
for x, y in zip(sys.argv[2::2], sys.argv[3::2]):
    i = int(x) * 4
    print(*rows[int(y)][i:i + 4])
)";
    std::vector<std::string> arguments = {"python3", "-c", decoder, path.string()};
    for (glm::ivec2 point : at) {
        arguments.push_back(std::to_string(point.x));
        arguments.push_back(std::to_string(point.y));
    }
    emberlume::test::ProcessResult result = emberlume::test::runProcess(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<Rgba> pixels;
    std::istringstream lines(result.output);
    Rgba pixel;
    while (lines >> pixel.r >> pixel.g >> pixel.b >> pixel.a) {
        pixels.push_back(pixel);
    }
    EXPECT_EQ(pixels.size(), at.size()) << result.output;
    pixels.resize(at.size());
    return pixels;
}

TEST(StraightAlphaGlTest, SpritesKeepTheirColourAndOpacityUpToTheScreenAndTheFile) {
    for (const Background& background : backgrounds) {
        SCOPED_TRACE(background.name);
        const std::string tag = std::to_string(&background - backgrounds);
        lumeditor::test::FramePixels withoutParticles;
        {
            SceneScreenshot hidden(twoSprites(true, background), spriteScreenWidth, spriteScreenHeight);
            hidden.play(0.2);
            hidden.draw();
            hidden.draw();
            withoutParticles = hidden.pixels();
        }
        SceneScreenshot screen(twoSprites(false, background), spriteScreenWidth, spriteScreenHeight);
        screen.play(0.2);
        screen.draw();
        screen.draw();
        screen.save("straight-alpha-frames", "scene-" + tag);

        // The final texture, bottom row first.
        auto result = screen.pipeline->render(screen.engine());
        std::vector<std::uint8_t> finalImage =
            screen.gl.readTexture(result.finalTexture, spriteFrameSide, spriteFrameSide);
        emberlume::test::writeRgbaPng("straight-alpha-frames/final-" + tag + ".png", spriteFrameSide, spriteFrameSide,
                                      finalImage);

        // An exported PNG file of the same scene, at the end of its half second.
        emberlume::test::ScratchFolder folder("straight-alpha-export");
        screen.pipeline->applyRenderSettings(screen.asset().renderSettings());
        {
            effectexport::ImageSequenceEffectExporter exporter(folder.path() / "frame.png", screen.threadPool,
                                                               *screen.pipeline, screen.asset().effect(), 16, 0.05,
                                                               screen.asset().renderSettings(), 5, 5);
            for (int step = 0; step < 1000 && !exporter.finished(); ++step) {
                exporter.advance();
            }
            ASSERT_TRUE(exporter.finished());
        }
        const std::filesystem::path exported = folder.path() / "frame5.png";
        ASSERT_TRUE(std::filesystem::exists(exported));
        EXPECT_EQ(emberlume::test::runProcess({"pngcheck", "-q", exported.string()}).exitCode, 0);
        std::vector<glm::ivec2> filePoints;
        for (const Sprite& sprite : sprites) {
            filePoints.push_back(imagePixel(probe(sprite)));
        }
        std::vector<Rgba> filePixels = pngPixels(exported, filePoints);

        for (std::size_t i = 0; i < std::size(sprites); ++i) {
            const Sprite& sprite = sprites[i];
            SCOPED_TRACE(sprite.name);
            const Rgba expected = expectedPixel(sprite, background);

            glm::ivec2 top = imagePixel(probe(sprite));
            std::size_t at = (static_cast<std::size_t>(spriteFrameSide - 1 - top.y) * spriteFrameSide + top.x) * 4;
            Rgba texel{finalImage[at], finalImage[at + 1], finalImage[at + 2], finalImage[at + 3]};
            expectNear(texel, expected, 2, "final texture");

            expectNear(filePixels[i], expected, 2, "exported PNG");

            // On the screen the image lies over the checkerboard with its alpha: each channel
            // is c a + under (1 - a), "under" being the same pixel without particles.
            ImVec2 point = screenPoint(screen, probe(sprite));
            int x = static_cast<int>(point.x);
            int y = static_cast<int>(point.y);
            Rgba shown = screen.at(x, y);
            Rgba under = SceneScreenshot::pixelOf(withoutParticles, x, y);
            double a = expected.a / 255.0;
            auto over = [a](int colour, int below) {
                return static_cast<int>(std::lround(colour * a + below * (1.0 - a)));
            };
            Rgba composed{over(expected.r, under.r), over(expected.g, under.g), over(expected.b, under.b), 255};
            expectNear(shown, composed, 3, "scene window");
        }
    }
}

}
}
