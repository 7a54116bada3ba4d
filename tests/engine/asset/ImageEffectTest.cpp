/*
 * Checks image effects in memory and in their JSON form. Effects are built directly or taken from
 * hiddenContrast(), turned into ordered JSON and read back, then compared both as objects and as
 * JSON. Bad input goes straight to from_json with an existing effect as the target, which shows
 * whether a throwing read altered it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/ImageEffect.h"

using emberlume::ImageEffect;
using emberlume::VariantParameter;
using Value = VariantParameter::Value;
using Json = nlohmann::ordered_json;

namespace {

// Ordered JSON iterates in insertion order, so the result shows the order in which the writer
// added its keys; the default nlohmann::json would sort them and hide it.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// Visible is false here while the default is true, so a flag lost in writing or reading makes a
// comparison fail.
ImageEffect hiddenContrast() {
    return ImageEffect("effect_contrastbrightness", {Value::FloatValue(2.5), Value::FloatValue(0.5)}, false);
}

}

TEST(ImageEffect, DefaultHasNoTypeNoValuesAndIsVisible) {
    ImageEffect effect;
    EXPECT_EQ(effect.type(), "");
    EXPECT_TRUE(effect.parameters().empty());
    EXPECT_TRUE(effect.visible());
}

TEST(ImageEffectJson, WritesTypeParametersAndVisibleInOrder) {
    Json j = hiddenContrast();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"type", "parameters", "visible"}));
    EXPECT_EQ(j["parameters"],
              Json::parse(R"([{"type": "float", "value": 2.5}, {"type": "float", "value": 0.5}])"));
    EXPECT_EQ(j["visible"], false);

    // An effect without values must still write an empty array; a Json left null would fail the
    // is_array check.
    Json invert = ImageEffect("effect_invert", {}, true);
    EXPECT_TRUE(invert["parameters"].is_array());
    EXPECT_TRUE(invert["parameters"].empty());
}

TEST(ImageEffectJson, KeepsWhatTheCatalogueWouldNotKnow) {
    std::vector<Value> palette = {Value::IntValue(12), Value::IntValue(40)};
    // Dividing by 12.0 keeps the steps fractional: i = 3 gives 0.25, 0.5, 0.75, 1.0.
    for (int i = 0; i < 12; ++i) {
        palette.push_back(Value::ColorValue({i / 12.0, 0.5, 1.0 - i / 12.0, 1.0}));
    }
    const std::vector<std::pair<const char*, ImageEffect>> rows = {
        {"unknown type with three values",
         ImageEffect("effect_unheard_of", {Value::IntValue(3), Value::BoolValue(true), Value::Float2Value({1, 2})},
                     true)},
        {"palette of twelve colours", ImageEffect("effect_palette", palette, true)},
        {"hidden effect", hiddenContrast()},
    };
    for (const auto& [name, effect] : rows) {
        SCOPED_TRACE(name);
        Json written = effect;
        auto read = written.get<ImageEffect>();
        // Comparing objects and then JSON catches a value that the reader drops and one that the
        // writer changes.
        EXPECT_EQ(read, effect);
        EXPECT_EQ(Json(read), written);
    }
}

TEST(ImageEffectJson, MissingOptionalKeysTakeTheirDefaults) {
    auto effect = Json::parse(R"({"type": "effect_invert"})").get<ImageEffect>();
    EXPECT_EQ(effect.type(), "effect_invert");
    EXPECT_TRUE(effect.parameters().empty());
    EXPECT_TRUE(effect.visible());
}

TEST(ImageEffectJson, AFailedReadLeavesTheEffectUnchanged) {
    const std::vector<std::pair<const char*, Json>> rows = {
        {"no type", Json::parse(R"({"parameters": [], "visible": true})")},
        {"type not a string", Json::parse(R"({"type": 4})")},
        {"parameters not an array", Json::parse(R"({"type": "effect_invert", "parameters": {}})")},
        {"value without its kind", Json::parse(R"({"type": "effect_invert", "parameters": [{"value": 1}]})")},
        {"visible not a boolean", Json::parse(R"({"type": "effect_invert", "visible": "yes"})")},
        {"not an object", Json::array()},
    };
    for (const auto& [name, j] : rows) {
        SCOPED_TRACE(name);
        auto effect = hiddenContrast();
        // Calling from_json directly passes an existing target; get<ImageEffect>() would build a
        // new object and show nothing about a half-finished read. Json::exception is the base of
        // the library's type and range errors, so the rows may differ in kind.
        EXPECT_THROW(from_json(j, effect), Json::exception);
        EXPECT_EQ(effect, hiddenContrast());
    }
}
