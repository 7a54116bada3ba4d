/*
 * Checks that a Trigger carries just a name, which can be replaced, written as a one-key JSON
 * object and read back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/effect/Trigger.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;

TEST(TriggerTest, DefaultTriggerHasAnEmptyName) { EXPECT_EQ(Trigger().name(), ""); }

TEST(TriggerTest, NameCanBeReplaced) {
    Trigger trigger("Start");
    trigger.name("Explode");
    EXPECT_EQ(trigger.name(), "Explode");
}

TEST(TriggerTest, WritesOnlyTheName) { EXPECT_EQ(Json(Trigger("Burst")), Json::parse(R"({"name": "Burst"})")); }

TEST(TriggerTest, ReadingReplacesTheTrigger) {
    Trigger trigger("Previous");
    Json::parse(R"({"name": "Next", "other": 1})").get_to(trigger);
    EXPECT_EQ(trigger.name(), "Next");
    // An absent name gives the empty default instead of keeping "Next"; the unknown key in the
    // previous read was ignored.
    Json::parse(R"({})").get_to(trigger);
    EXPECT_EQ(trigger.name(), "");
}

TEST(TriggerTest, FailedReadLeavesTheTriggerAsItWas) {
    Trigger trigger("Kept");
    // A null name counts as a wrong type, unlike an absent one.
    EXPECT_THROW(Json::parse(R"({"name": null})").get_to(trigger), nlohmann::detail::type_error);
    EXPECT_THROW(Json::parse(R"("Start")").get_to(trigger), nlohmann::detail::type_error);
    EXPECT_EQ(trigger.name(), "Kept");
}

}
}
