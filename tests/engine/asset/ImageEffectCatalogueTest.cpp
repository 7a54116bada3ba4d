/*
 * Checks the built-in image effect catalogue against a hand-written table of nineteen types, then
 * checks what is built from it: lookups by name, new effects with default values, a JSON round
 * trip and the dither matrix inside the palette code. The suite set-up loads the collection once
 * into static state, and the tests read it from there through the fixture. The table's rows stand
 * in catalogue order because types and parameters are compared index by index. Adding, moving or
 * retuning a type therefore means changing the same row here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/ImageEffectSettings.h"

using emberlume::Curve;
using emberlume::CurveInterpolation;
using emberlume::ImageEffect;
using emberlume::ImageEffectCollection;
using emberlume::ImageEffectSettings;
using emberlume::VariantParameter;
using Value = VariantParameter::Value;
using Json = nlohmann::ordered_json;

namespace {

// The tests share one loaded collection and only read it, so they do not depend on the order in
// which they run.
class ImageEffectCatalogue : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; without it the static collection would not
    // have been loaded by this fixture.
    static void SetUpTestSuite() { ImageEffectSettings::loadEffectCollection(); }

    // Hands out the static collection itself, not a copy, because the lookup test compares
    // addresses of its elements.
    static const ImageEffectCollection& catalogue() { return ImageEffectSettings::effectCollection; }
};

// The default comes before the bounds: 2.2, 0.1, 10 in the gamma row means 2.2 by default within
// 0.1 to 10.
VariantParameter floatParameter(const char* name, double def, double min, double max) {
    return VariantParameter(name, Value::FloatValue(def), Value::FloatValue(min), Value::FloatValue(max), {});
}

// Same argument order as for floats, so 5, 0, 256 for the palette size is a default of 5 within 0
// to 256.
VariantParameter intParameter(const char* name, std::int64_t def, std::int64_t min, std::int64_t max) {
    return VariantParameter(name, Value::IntValue(def), Value::IntValue(min), Value::IntValue(max), {});
}

// Colours share the bounds 0 and 1 in all four components, alpha included, so a row gives only the
// default.
VariantParameter colorParameter(const char* name, const glm::dvec4& def) {
    return VariantParameter(name, Value::ColorValue(def), Value::ColorValue(glm::dvec4(0.0)),
                            Value::ColorValue(glm::dvec4(1.0)), {});
}

// The default is the straight line from (0, 0) to (1, 1), which maps each input to itself. The
// same curve also fills both bounds, so the rows have nothing to state but the name.
VariantParameter curveParameter(const char* name) {
    Curve<double> line({{0.0, 0.0}, {1.0, 1.0}}, {}, CurveInterpolation::linear);
    auto value = Value::CurveValue(line);
    return VariantParameter(name, value, value, value, {});
}

// One expected type. The shader code has no field here; the comparison only asks that it is not
// empty.
struct TypeRow {
    const char* name;
    const char* category;
    std::vector<VariantParameter> parameters;
};

// The order of the rows and of the parameters within them is part of the expectation. Equal
// parameter names do not imply equal ranges: effect_param_hue runs from -360 to 360 in
// effect_huesaturation but from 0 to 360 in effect_colorize.
std::vector<TypeRow> expectedTypes() {
    const char* correction = "effect_category_colorcorrection";
    const char* colors = "effect_category_colors";
    const char* filters = "effect_category_filters";
    const char* generation = "effect_category_generation";
    return {
        {"effect_contrastbrightness", correction,
         {floatParameter("effect_param_contrast", 1, 0, 5), floatParameter("effect_param_brightness", 1, 0, 2)}},
        {"effect_huesaturation", correction,
         {floatParameter("effect_param_hue", 0, -360, 360), floatParameter("effect_param_saturation", 1, 0, 10)}},
        {"effect_gammacorrection", correction, {floatParameter("effect_param_gamma", 2.2, 0.1, 10)}},
        {"effect_colorcurves", correction,
         {curveParameter("effect_param_curve_red"), curveParameter("effect_param_curve_green"),
          curveParameter("effect_param_curve_blue"), curveParameter("effect_param_curve_alpha")}},
        {"effect_colorize", colors,
         {floatParameter("effect_param_hue", 0, 0, 360), floatParameter("effect_param_saturation", 1, 0, 1),
          floatParameter("effect_param_lightness", 0, -1, 1)}},
        {"effect_palette", colors,
         {intParameter("effect_param_size", 5, 0, 256), intParameter("effect_param_dithering", 0, 0, 100),
          colorParameter("effect_param_color0", {0, 0, 0, 1}), colorParameter("effect_param_color1", {1, 1, 1, 1}),
          colorParameter("effect_param_color2", {1, 0, 0, 1}), colorParameter("effect_param_color3", {0, 1, 0, 1}),
          colorParameter("effect_param_color4", {0, 0, 1, 1})}},
        {"effect_posterize", colors, {intParameter("effect_param_numcolors", 8, 1, 256)}},
        {"effect_grayscale", colors,
         {floatParameter("effect_param_amount", 1, 0, 1),
          VariantParameter("effect_param_weights", Value::Float3Value({0.299, 0.587, 0.114}),
                           Value::Float3Value(glm::dvec3(0.0)), Value::Float3Value(glm::dvec3(1.0)), {})}},
        {"effect_invert", colors, {}},
        {"effect_alphathreshold", colors, {floatParameter("effect_param_threshold", 0.5, 0, 1)}},
        {"effect_pixelate", filters, {intParameter("effect_param_pixelsize", 4, 1, 256)}},
        {"effect_hblur", filters,
         {intParameter("effect_param_radius", 2, 1, 24), floatParameter("effect_param_sigma", 1, 0.01, 100)}},
        {"effect_vblur", filters,
         {intParameter("effect_param_radius", 2, 1, 24), floatParameter("effect_param_sigma", 1, 0.01, 100)}},
        {"effect_motionblur", filters,
         {intParameter("effect_param_samples", 2, 1, 24), floatParameter("effect_param_sigma", 1, 0.1, 10),
          floatParameter("effect_param_range", 0.1, 0, 1)}},
        {"effect_bilateral", filters,
         {intParameter("effect_param_radius", 2, 1, 24), floatParameter("effect_param_spatialsigma", 1, 0.01, 100),
          floatParameter("effect_param_intensitysigma", 1, 0.01, 100)}},
        {"effect_kuwahara", filters,
         {intParameter("effect_param_radius", 2, 1, 24), floatParameter("effect_param_amount", 1, 0, 1)}},
        {"effect_sharpen", filters,
         {intParameter("effect_param_radius", 2, 1, 24), floatParameter("effect_param_sigma", 1, 0.01, 100)}},
        {"effect_outline", generation,
         {intParameter("effect_param_width", 1, 1, 50), floatParameter("effect_param_threshold", 0.5, 0.001, 0.999),
          colorParameter("effect_param_color", {0, 0, 0, 1})}},
        {"effect_filmgrain", generation, {floatParameter("effect_param_amount", 0.5, 0, 1)}},
    };
}


TEST_F(ImageEffectCatalogue, HoldsTheNineteenTypesWithTheirParameters) {
    auto expected = expectedTypes();
    const auto& types = catalogue().effectTypes();
    // Must stop the test on a mismatch, since the loop below indexes the catalogue by the table's
    // row number and would run past the end of a shorter one.
    ASSERT_EQ(types.size(), 19u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(types[i].name, expected[i].name);
        EXPECT_EQ(types[i].category, expected[i].category);
        EXPECT_FALSE(types[i].code.empty());
        // Guards the inner loop's indexing in the same way. It ends the whole test, so the types
        // after a mismatch stay unchecked in that run.
        ASSERT_EQ(types[i].parameters.size(), expected[i].parameters.size());
        for (std::size_t p = 0; p < expected[i].parameters.size(); ++p) {
            SCOPED_TRACE(expected[i].parameters[p].name());
            EXPECT_EQ(types[i].parameters[p], expected[i].parameters[p]);
        }
    }
}

// An unknown name gives null, and so does one that differs only in case. A hit points at the
// element inside the collection, which the address comparisons with the first and last type show.
TEST_F(ImageEffectCatalogue, LooksTypesUpByExactName) {
    EXPECT_EQ(catalogue().effectType(""), nullptr);
    EXPECT_EQ(catalogue().effectType("effect_Invert"), nullptr);
    EXPECT_EQ(catalogue().effectType("effect_filmgrain"), &catalogue().effectTypes().back());
    EXPECT_EQ(catalogue().effectType("effect_contrastbrightness"), &catalogue().effectTypes().front());
}

// An effect built from a type starts visible and takes the default of each parameter, in the
// type's order. A type without parameters gives an empty list.
TEST_F(ImageEffectCatalogue, ImageEffectsStartWithTheDefaults) {
    ImageEffect invert(*catalogue().effectType("effect_invert"));
    EXPECT_EQ(invert.type(), "effect_invert");
    EXPECT_TRUE(invert.parameters().empty());
    EXPECT_TRUE(invert.visible());

    ImageEffect palette(*catalogue().effectType("effect_palette"));
    // An effect holds bare values without names, so only the position ties a value to its
    // parameter: size, dithering, then the five colours.
    const std::vector<Value> expected = {
        Value::IntValue(5),
        Value::IntValue(0),
        Value::ColorValue({0, 0, 0, 1}),
        Value::ColorValue({1, 1, 1, 1}),
        Value::ColorValue({1, 0, 0, 1}),
        Value::ColorValue({0, 1, 0, 1}),
        Value::ColorValue({0, 0, 1, 1}),
    };
    EXPECT_EQ(palette.parameters(), expected);

    ImageEffect contrast(*catalogue().effectType("effect_contrastbrightness"));
    Json j = contrast;
    // Each value is written together with its kind. Members of ordered_json compare in sequence,
    // so "type" has to come before "value".
    EXPECT_EQ(j["parameters"], Json::parse(R"([{"type": "float", "value": 1.0}, {"type": "float", "value": 1.0}])"));
}

// Goes through a JSON value in memory, not through text, and compares the collection that was read
// with the loaded one.
TEST_F(ImageEffectCatalogue, SurvivesWritingAndReading) {
    Json j = catalogue();
    auto read = j.get<ImageEffectCollection>();
    EXPECT_EQ(read, catalogue());
}

TEST_F(ImageEffectCatalogue, PaletteCodeHoldsTheWholeBayerMatrix) {
    // The eight rows together hold each number from 0 to 63 once, so a lost or mistyped entry
    // breaks the pattern.
    const std::string rows[] = {
        "0, 32, 8, 40, 2, 34, 10, 42",   "48, 16, 56, 24, 50, 18, 58, 26", "12, 44, 4, 36, 14, 46, 6, 38",
        "60, 28, 52, 20, 62, 30, 54, 22", "3, 35, 11, 43, 1, 33, 9, 41",    "51, 19, 59, 27, 49, 17, 57, 25",
        "15, 47, 7, 39, 13, 45, 5, 37",  "63, 31, 55, 23, 61, 29, 53, 21",
    };
    const auto& code = catalogue().effectType("effect_palette")->code;
    for (const auto& row : rows) {
        SCOPED_TRACE(row);
        // A plain text search: each row must stand in the code with exactly this spacing and
        // without a line break inside it. The order of the rows is not checked.
        EXPECT_NE(code.find(row), std::string::npos);
    }
}

}
