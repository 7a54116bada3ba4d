/*
 * Checks the JSON form of effect types and of the collection that looks them up by name. glow()
 * supplies one complete type, which is written, read back, and used as the known state that a
 * throwing read must leave alone. Collections are filled from such types and queried through
 * effectType, which returns a pointer that is null when no name matches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/ImageEffectCollection.h"

using emberlume::ImageEffectCollection;
using emberlume::ImageEffectType;
using emberlume::VariantParameter;
using Json = nlohmann::ordered_json;

namespace {

// Fills all four members, so a key that is written but not read back breaks the equality with a
// fresh glow().
ImageEffectType glow() {
    return {"effect_glow", "effect_category_generation", "out_Color = vec4(1.0);\n",
            {VariantParameter::FloatParameter("effect_param_amount", 0.5, 0.0, 1.0)}};
}

}

TEST(ImageEffectTypeJson, WritesFourKeysInOrderAndReadsThemBack) {
    Json j = glow();
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "category", "code", "parameters"}));
    EXPECT_EQ(j.get<ImageEffectType>(), glow());
}

TEST(ImageEffectTypeJson, OnlyTheNameIsRequired) {
    auto type = Json::parse(R"({"name": "effect_bare"})").get<ImageEffectType>();
    EXPECT_EQ(type.name, "effect_bare");
    EXPECT_EQ(type.category, "");
    EXPECT_EQ(type.code, "");
    EXPECT_TRUE(type.parameters.empty());

    auto kept = glow();
    EXPECT_THROW(from_json(Json::parse(R"({"category": "c", "code": "x"})"), kept), Json::out_of_range);
    // The name is valid here and the failure comes later, inside a parameter, so a reader that
    // stored "n" before reading the parameters would be caught by the comparison below.
    EXPECT_THROW(from_json(Json::parse(R"({"name": "n", "parameters": [{"value_names": []}]})"), kept),
                 Json::out_of_range);
    EXPECT_EQ(kept, glow());
}

TEST(ImageEffectCollection, FindsTheFirstTypeOfAName) {
    auto first = glow();
    auto second = glow();
    // The two types differ in category alone, which is how the lookup result reveals which one was
    // found.
    second.category = "effect_category_colors";
    ImageEffectCollection collection({first, second});
    // Stops the test on null, since the next line dereferences the pointer.
    ASSERT_NE(collection.effectType("effect_glow"), nullptr);
    EXPECT_EQ(collection.effectType("effect_glow")->category, "effect_category_generation");
    EXPECT_EQ(collection.effectType("effect_GLOW"), nullptr);
    EXPECT_EQ(ImageEffectCollection().effectType("effect_glow"), nullptr);
}

TEST(ImageEffectCollectionJson, EmptyObjectGivesNoTypesAndFailuresChangeNothing) {
    ImageEffectCollection collection({glow()});
    from_json(Json::object(), collection);
    EXPECT_TRUE(collection.effectTypes().empty());

    // The successful read above emptied the collection, so it is refilled to give the failing
    // reads something to lose. In the first of them the entry "ok" is valid and the second has no
    // name: a partial list must not be kept.
    collection = ImageEffectCollection({glow()});
    EXPECT_THROW(from_json(Json::parse(R"({"effects": [{"name": "ok"}, {"code": "no name"}]})"), collection),
                 Json::out_of_range);
    EXPECT_THROW(from_json(Json::array(), collection), Json::type_error);
    EXPECT_EQ(collection, ImageEffectCollection({glow()}));
}
