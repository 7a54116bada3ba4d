/*
 * Checks how the settings records of the sprite, trail and mesh particle renderers are read from
 * and written to JSON. A read replaces the whole record: missing keys give defaults, unknown
 * enumeration names give the first value, and a failed read changes nothing. Two helpers supply
 * records whose fields all differ from the defaults, which makes both leftovers and losses
 * visible. The smoothing segment count has an upper limit of its own, reported through a separate
 * exception type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/ParticleRendererSettings.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using test::keysOf;
using SmoothingMethod = ParticleTrailRendererSettings::SmoothingMethod;
using TextureRotation = ParticleTrailRendererSettings::TextureRotation;

// Each value differs from its default (none, 100, up, 1.0). Tests of failed reads depend on that:
// a record that was reset by mistake would otherwise look untouched.
ParticleTrailRendererSettings customTrail() {
    ParticleTrailRendererSettings trail;
    trail.smoothingMethod = SmoothingMethod::spline;
    trail.smoothingSegments = 250;
    trail.textureRotation = TextureRotation::right;
    trail.textureUVFactor = 2.5;
    return trail;
}

// Both fields are set away from the defaults, an empty resource id and no sorting.
ParticleMeshRendererSettings customMesh() {
    ParticleMeshRendererSettings mesh;
    mesh.meshResourceId = "meshes/rock.obj";
    mesh.sortCriterion = ParticleSortCriterion::distance;
    return mesh;
}

// --- Defaults and writing ---

TEST(ParticleRendererSettings, EmptyObjectReadsAsTheDefaults) {
    // An empty object is a complete document, since no key is required. The fields are checked one
    // by one against literal values first, because comparing with a default-built record alone
    // would still pass if a default changed.
    auto sprite = Json::object().get<ParticleSpriteRendererSettings>();
    auto trail = Json::object().get<ParticleTrailRendererSettings>();
    auto mesh = Json::object().get<ParticleMeshRendererSettings>();
    EXPECT_EQ(sprite.sortCriterion, ParticleSortCriterion::none);
    EXPECT_EQ(trail.smoothingMethod, SmoothingMethod::none);
    EXPECT_EQ(trail.smoothingSegments, 100u);
    EXPECT_EQ(trail.textureRotation, TextureRotation::up);
    EXPECT_EQ(trail.textureUVFactor, 1.0);
    EXPECT_EQ(mesh.meshResourceId, "");
    EXPECT_EQ(mesh.sortCriterion, ParticleSortCriterion::none);
    EXPECT_EQ(sprite, ParticleSpriteRendererSettings());
    EXPECT_EQ(trail, ParticleTrailRendererSettings());
    EXPECT_EQ(mesh, ParticleMeshRendererSettings());
}

TEST(ParticleRendererSettings, DefaultTrailWritesItsFourKeysInOrder) {
    // Compares the dumped text, not the parsed values, so key order and number form count as well:
    // the factor is written as 1.0 and not as 1.
    EXPECT_EQ(Json(ParticleTrailRendererSettings()).dump(),
              R"({"smoothing_method":"none","smoothing_segments":100,"texture_rotation":"up","texture_uv_factor":1.0})");
    EXPECT_EQ(Json(ParticleSpriteRendererSettings()).dump(), R"({"sort_criterion":"none"})");
    EXPECT_EQ(keysOf(Json(customMesh())), (std::vector<std::string>{"mesh_resource", "sort_criterion"}));
    EXPECT_EQ(Json(customMesh()).dump(), R"({"mesh_resource":"meshes/rock.obj","sort_criterion":"distance"})");
}

TEST(ParticleRendererSettings, ValuesOutsideTheEnumerationsWriteTheFirstName) {
    ParticleSpriteRendererSettings sprite;
    // The casts make values without a name. Each is written as the first name of its enumeration,
    // so the output can be read again, though the odd value itself is lost.
    sprite.sortCriterion = static_cast<ParticleSortCriterion>(7);
    EXPECT_EQ(Json(sprite)["sort_criterion"], "none");

    ParticleTrailRendererSettings trail;
    trail.smoothingMethod = static_cast<SmoothingMethod>(-1);
    trail.textureRotation = static_cast<TextureRotation>(4);
    Json j = trail;
    EXPECT_EQ(j["smoothing_method"], "none");
    EXPECT_EQ(j["texture_rotation"], "up");
}

TEST(ParticleRendererSettings, RecordsSurviveARoundTrip) {
    // Equality covers the whole record, so a field that is written but not read back, or the other
    // way round, fails here.
    EXPECT_EQ(Json(customTrail()).get<ParticleTrailRendererSettings>(), customTrail());
    EXPECT_EQ(Json(customMesh()).get<ParticleMeshRendererSettings>(), customMesh());
    // Goes through the values one by one because an enumerator missing from the name table would
    // be written as the first name and silently read back as that.
    for (auto criterion : {ParticleSortCriterion::none, ParticleSortCriterion::age, ParticleSortCriterion::distance}) {
        ParticleSpriteRendererSettings sprite{criterion};
        EXPECT_EQ(Json(sprite).get<ParticleSpriteRendererSettings>(), sprite);
    }
    for (auto rotation : {TextureRotation::up, TextureRotation::left, TextureRotation::down, TextureRotation::right}) {
        ParticleTrailRendererSettings trail;
        trail.textureRotation = rotation;
        EXPECT_EQ(Json(trail).get<ParticleTrailRendererSettings>(), trail);
    }
}

// --- Reading names ---

TEST(ParticleRendererSettings, NamesMatchExactlyOrReadAsTheFirstValue) {
    struct Row {
        const char* name;
        Json trail;
        SmoothingMethod smoothing;
        TextureRotation rotation;
    };
    // A match needs the exact lower-case text. "Spline" and "Left" fall back to none and up, and
    // the numbers 1 and 2 are not used as positions in the enumeration. None of these rows raises
    // an error.
    const std::vector<Row> rows = {
        {"exact names", {{"smoothing_method", "spline"}, {"texture_rotation", "down"}}, SmoothingMethod::spline,
         TextureRotation::down},
        {"other case", {{"smoothing_method", "Spline"}, {"texture_rotation", "Left"}}, SmoothingMethod::none,
         TextureRotation::up},
        {"numbers", {{"smoothing_method", 1}, {"texture_rotation", 2}}, SmoothingMethod::none, TextureRotation::up},
        {"null", {{"smoothing_method", nullptr}, {"texture_rotation", nullptr}}, SmoothingMethod::none,
         TextureRotation::up},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto trail = row.trail.get<ParticleTrailRendererSettings>();
        EXPECT_EQ(trail.smoothingMethod, row.smoothing);
        EXPECT_EQ(trail.textureRotation, row.rotation);
    }

    // The sort criterion follows the same rule in the sprite and mesh records.
    EXPECT_EQ(Json({{"sort_criterion", 2}}).get<ParticleSpriteRendererSettings>().sortCriterion,
              ParticleSortCriterion::none);
    EXPECT_EQ(Json({{"sort_criterion", "age"}}).get<ParticleMeshRendererSettings>().sortCriterion,
              ParticleSortCriterion::age);
}

TEST(ParticleRendererSettings, SortCriterionReadWithADefaultKeepsItForAMissingKey) {
    // With value(), the given default stands in for a missing key only. Once the key exists its
    // text decides: "distance" is taken, while the misspelt "Distance" gives none, not the default
    // age.
    Json j = {{"other", 1}};
    EXPECT_EQ(j.value("sort_criterion", ParticleSortCriterion::age), ParticleSortCriterion::age);
    j["sort_criterion"] = "distance";
    EXPECT_EQ(j.value("sort_criterion", ParticleSortCriterion::age), ParticleSortCriterion::distance);
    j["sort_criterion"] = "Distance";
    EXPECT_EQ(j.value("sort_criterion", ParticleSortCriterion::age), ParticleSortCriterion::none);
    // A default does not help when the document is no object: value() on an array throws.
    EXPECT_THROW((void)Json::array().value("sort_criterion", ParticleSortCriterion::age), Json::type_error);
}

// --- Replacing the target ---

TEST(ParticleRendererSettings, ReadingNeverKeepsPreviousValues) {
    auto trail = customTrail();
    // One key is given and the other three are absent. The absent ones must go back to their
    // defaults: segments become 100 and not the 250 held before.
    from_json(Json({{"texture_uv_factor", 3.0}}), trail);
    ParticleTrailRendererSettings expected;
    expected.textureUVFactor = 3.0;
    EXPECT_EQ(trail, expected);

    auto mesh = customMesh();
    // Unknown keys are ignored, so this document counts as empty and resets the mesh record.
    from_json(Json({{"unknown", "x"}}), mesh);
    EXPECT_EQ(mesh, ParticleMeshRendererSettings());
}

TEST(ParticleRendererSettings, FailedReadsLeaveTheRecordAsItWas) {
    struct Row {
        const char* name;
        Json document;
        std::string message;
    };
    // In the last two rows a valid key comes along with the bad one. Assigning straight into the
    // target could leave it half changed, for example with 20 segments and the old factor, so the
    // values have to be complete before the record is touched.
    const std::vector<Row> rows = {
        {"not an object", Json::array(), "cannot use value() with array"},
        {"segments as text", {{"smoothing_method", "spline"}, {"smoothing_segments", "many"}}, "type must be number"},
        {"factor as text", {{"smoothing_segments", 20}, {"texture_uv_factor", "wide"}}, "type must be number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto trail = customTrail();
        try {
            from_json(row.document, trail);
            ADD_FAILURE() << "read succeeded";
        } catch (const Json::type_error& error) {
            // Searches for a part of the message, which leaves the library's prefix and error
            // number out of the test.
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(trail, customTrail());
    }

    auto mesh = customMesh();
    EXPECT_THROW(from_json(Json({{"mesh_resource", 5}}), mesh), Json::type_error);
    EXPECT_EQ(mesh, customMesh());
    ParticleSpriteRendererSettings sprite{ParticleSortCriterion::age};
    // A bare string is no settings object, even when its text is a valid criterion name.
    EXPECT_THROW(from_json(Json("age"), sprite), Json::type_error);
    EXPECT_EQ(sprite.sortCriterion, ParticleSortCriterion::age);
}

// The trail renderer allocates this many samples per trail.
TEST(ParticleRendererSettings, SmoothingSegmentsAreBounded) {
    struct Row {
        const char* name;
        Json segments;
        // For refused rows the expected count stays 0 and is not read; those rows check the
        // message and the unchanged record instead.
        bool accepted;
        std::uint32_t expected;
    };
    // The limit of 10000 is itself allowed and 10001 is not. Zero is valid, and 12.9 is cut to 12.
    // The last row is the largest unsigned 64-bit value, which a signed comparison would see as
    // -1, so large unsigned numbers need the check as well as negative ones.
    const std::vector<Row> rows = {
        {"zero", 0, true, 0},
        {"the limit", 10000, true, 10000},
        {"fraction truncated", 12.9, true, 12},
        {"above the limit", 10001, false, 0},
        {"negative", -1, false, 0},
        {"beyond 32 bits", 1e20, false, 0},
        {"beyond 64 bits", 18446744073709551615ull, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from 250 segments, a count none of the rows expects, so an accepted read has to
        // have changed it.
        auto trail = customTrail();
        Json document = {{"smoothing_segments", row.segments}};
        if (row.accepted) {
            from_json(document, trail);
            EXPECT_EQ(trail.smoothingSegments, row.expected);
        } else {
            try {
                from_json(document, trail);
                ADD_FAILURE() << "read succeeded";
            } catch (const DeserializationException& error) {
                EXPECT_NE(std::string(error.what()).find("Trail smoothing segments"), std::string::npos)
                    << error.what();
            }
            // The limit check must come before the assignment, so the old settings survive a
            // refused count.
            EXPECT_EQ(trail, customTrail());
        }
    }
}

}
}
