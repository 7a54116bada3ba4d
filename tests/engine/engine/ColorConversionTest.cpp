/*
 * Checks the conversion between RGBA and HSVA colours, with hue in degrees and alpha carried
 * through unchanged. A table of named colours is converted in both directions, so each row tests
 * the two functions against fixed values and not just against each other. The other tests cover
 * hues outside one turn, a NaN hue, a saturation shift on grey and a round trip of random colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/common/GlmPrint.h"
#include "tests/engine/engine/VectorExpectations.h"
#include "engine/engine/ColorConversion.h"
#include "engine/engine/Random.h"

using emberlume::hsv2rgb;
using emberlume::rgb2hsv;
using emberlume::test::expectNear;

TEST(ColorConversion, NamedColours) {
    struct Row {
        std::string name;
        glm::dvec4 rgba;
        glm::dvec4 hsva;
    };
    const std::vector<Row> rows = {
        {"red", {1, 0, 0, 1}, {0, 1, 1, 1}},
        {"green", {0, 1, 0, 0.5}, {120, 1, 1, 0.5}},
        {"blue", {0, 0, 1, 1}, {240, 1, 1, 1}},
        {"magenta wraps a negative hue", {1, 0, 1, 1}, {300, 1, 1, 1}},
        {"grey has hue and saturation 0", {0.5, 0.5, 0.5, 1}, {0, 0, 0.5, 1}},
        {"black", {0, 0, 0, 0.25}, {0, 0, 0, 0.25}},
        {"orange", {1, 0.5, 0, 1}, {30, 1, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectNear(rgb2hsv(row.rgba), row.hsva);
        expectNear(hsv2rgb(row.hsva), row.rgba);
    }
}

TEST(ColorConversion, HsvToRgbEdges) {
    expectNear(hsv2rgb({120, 1, 1, 1}), {0, 1, 0, 1});
    // One or two full turns come back to red. At saturation 0.5 the other two channels are 1 * (1
    // - 0.5) = 0.5.
    expectNear(hsv2rgb({360, 1, 1, 1}), {1, 0, 0, 1});
    expectNear(hsv2rgb({720, 0.5, 1, 1}), {1, 0.5, 0.5, 1});
    expectNear(hsv2rgb({200, 0, 0.3, 0.7}), {0.3, 0.3, 0.3, 0.7});
    // The sector is the truncated hue / 60: -30 still reads sector 0, -90 no sector at all.
    expectNear(hsv2rgb({-30, 1, 1, 1}), {1, -0.5, 0, 1});
    expectNear(hsv2rgb({-90, 1, 1, 1}), {1, 0, 1.5, 1});
    // A NaN hue converts without undefined behaviour, in the last formula.
    const glm::dvec4 nanHue = hsv2rgb({std::numeric_limits<double>::quiet_NaN(), 1, 1, 1});
    EXPECT_EQ(nanHue.r, 1.0);
    EXPECT_EQ(nanHue.g, 0.0);
    // -600 / 60 is -10 with no fraction left, so the last formula gives full blue. Wrapping by
    // whole turns would give hue 120, which is green.
    expectNear(hsv2rgb({-600, 1, 1, 1}), {1, 0, 1, 1});
}

TEST(ColorConversion, GreyWithSaturationShiftTurnsRed) {
    glm::dvec4 hsv = rgb2hsv({0.5, 0.5, 0.5, 1});
    // Grey has hue 0, the hue of red, so the added saturation lowers only green and blue: 0.5 * (1
    // - 0.5) = 0.25.
    hsv.y += 0.5;
    expectNear(hsv2rgb(hsv), {0.5, 0.25, 0.25, 1});
}

TEST(ColorConversion, RoundTripsSaturatedColours) {
    std::mt19937 engine(1);
    for (int k = 0; k < 200; ++k) {
        const glm::dvec4 rgba(emberlume::random::canonical(engine), emberlume::random::canonical(engine),
                              emberlume::random::canonical(engine), emberlume::random::canonical(engine));
        expectNear(hsv2rgb(rgb2hsv(rgba)), rgba, 1e-9);
    }
}
