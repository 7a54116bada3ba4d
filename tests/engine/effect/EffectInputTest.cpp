/*
 * Checks the name and value pair of an effect input: its defaults, its setters and its JSON form.
 * Reading is all or nothing: a good document replaces both members, with defaults for missing
 * keys, and a bad one changes neither. The two reading tests therefore start from an input that
 * already holds something.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/effect/EffectInput.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;

TEST(EffectInputTest, DefaultInputHasAnEmptyNameAndNoValue) {
    EffectInput input;
    EXPECT_EQ(input.name(), "");
    EXPECT_EQ(input.value().type(), VariantValue::type_none);
}

TEST(EffectInputTest, SettersReplaceNameAndValue) {
    EffectInput input("Speed", VariantValue::Float(2.0));
    input.name("Wind");
    input.value(VariantValue::Int(3));
    EXPECT_EQ(input.name(), "Wind");
    EXPECT_EQ(input.value(), VariantValue::Int(3));
}

TEST(EffectInputTest, WritesNameThenValue) {
    Json j = EffectInput("Tint", VariantValue::Float2(glm::dvec2(0.5, -1.0)));
    EXPECT_EQ(j, Json::parse(R"({"name": "Tint", "value": {"type": "float2", "value": {"x": 0.5, "y": -1.0}}})"));
    EXPECT_EQ(j.begin().key(), "name");
}

TEST(EffectInputTest, ReadingReplacesTheWholeInput) {
    struct Row {
        const char* name;
        const char* json;
        const char* expectedName;
        VariantValue expectedValue;
    };
    // Each key is optional by itself; a missing name gives an empty string and a missing value
    // gives type_none.
    const Row rows[] = {
        {"both keys", R"({"name": "On", "value": {"type": "bool", "value": true}})", "On", VariantValue::Bool(true)},
        {"missing value", R"({"name": "Bare"})", "Bare", VariantValue()},
        {"missing name", R"({"value": {"type": "int", "value": -4}})", "", VariantValue::Int(-4)},
        {"empty object", R"({})", "", VariantValue()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Neither member is at its default, so leftovers from before the read can't pass for
        // defaults.
        EffectInput input("Previous", VariantValue::Float(9.0));
        Json::parse(row.json).get_to(input);
        EXPECT_EQ(input.name(), row.expectedName);
        EXPECT_EQ(input.value(), row.expectedValue);
    }
}

TEST(EffectInputTest, FailedReadLeavesTheInputAsItWas) {
    // The second document has a good name before its broken value, so the name may not be stored
    // until the value has been read too.
    const char* documents[] = {R"({"name": 5})", R"({"name": "X", "value": {"type": "float"}})", R"([1, 2])"};
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        EffectInput input("Kept", VariantValue::Float(1.5));
        // This is the common base of the library's exceptions, so the kind of error may differ
        // between documents.
        EXPECT_THROW(Json::parse(document).get_to(input), nlohmann::detail::exception);
        EXPECT_EQ(input.name(), "Kept");
        EXPECT_EQ(input.value(), VariantValue::Float(1.5));
    }
}

}
}
