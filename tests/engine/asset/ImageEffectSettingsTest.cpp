/*
 * Checks how a stack of image effects is turned into JSON and back, with the same two-effect stack
 * as the starting point of each test. Reading replaces the stack as a whole or, when it throws,
 * leaves it as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/ImageEffectSettings.h"

using emberlume::ImageEffect;
using emberlume::ImageEffectSettings;
using emberlume::VariantParameter;
using Value = VariantParameter::Value;
using Json = nlohmann::ordered_json;

namespace {

// The two effects differ in type, values and visibility, so a swapped or dropped part shows up in
// a comparison.
ImageEffectSettings twoEffects() {
    ImageEffectSettings settings;
    settings.effects.emplace_back("effect_invert", std::vector<Value>{}, true);
    settings.effects.emplace_back("effect_gammacorrection", std::vector<Value>{Value::FloatValue(1.8)}, false);
    return settings;
}

}

TEST(ImageEffectSettingsJson, WritesOnlyTheEffectsInStackOrder) {
    Json j = twoEffects();
    ASSERT_EQ(j.size(), 1u);
    ASSERT_EQ(j["effects"].size(), 2u);
    EXPECT_EQ(j["effects"][0]["type"], "effect_invert");
    EXPECT_EQ(j["effects"][1]["type"], "effect_gammacorrection");
    EXPECT_EQ(j.get<ImageEffectSettings>(), twoEffects());
}

TEST(ImageEffectSettingsJson, ReadingReplacesTheWholeStack) {
    auto settings = twoEffects();
    // A missing "effects" member means an empty stack; the old effects are not kept.
    from_json(Json::object(), settings);
    EXPECT_TRUE(settings.effects.empty());

    settings = twoEffects();
    // The type alone is enough for an effect to be read.
    from_json(Json::parse(R"({"effects": [{"type": "effect_posterize"}]})"), settings);
    ASSERT_EQ(settings.effects.size(), 1u);
    EXPECT_EQ(settings.effects[0].type(), "effect_posterize");
}

// In the first row a valid effect precedes the broken one, so a reader that filled the target
// directly would already have changed it before throwing.
TEST(ImageEffectSettingsJson, AFailedReadLeavesTheStackUnchanged) {
    const std::vector<std::pair<const char*, Json>> rows = {
        {"an effect without type", Json::parse(R"({"effects": [{"type": "effect_invert"}, {"visible": false}]})")},
        {"effects not an array", Json::parse(R"({"effects": {"type": "effect_invert"}})")},
        {"not an object", Json("effects")},
    };
    for (const auto& [name, j] : rows) {
        SCOPED_TRACE(name);
        auto settings = twoEffects();
        EXPECT_THROW(from_json(j, settings), Json::exception);
        EXPECT_EQ(settings, twoEffects());
    }
}

// value() returns the default only when the key is absent from an object; on an array it throws.
TEST(ImageEffectSettingsJson, ReadsAsAnOptionalMemberWithADefault) {
    Json asset = {{"image_effects", twoEffects()}};
    EXPECT_EQ(asset.value("image_effects", ImageEffectSettings()), twoEffects());
    EXPECT_EQ(Json::object().value("image_effects", twoEffects()), twoEffects());
    EXPECT_THROW(Json::array().value("image_effects", ImageEffectSettings()), Json::type_error);
}
