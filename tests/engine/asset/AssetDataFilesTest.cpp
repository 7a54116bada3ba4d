/*
 * Reads the files under valid and broken through the asset deserializers and checks what comes
 * back: the saved text, the decoded values or the exception. The fixture fills the node factory
 * and the image effect collection once, before its first test. The round-trip tests save and
 * reload each valid file that the directory listing finds, and a further test compares the input
 * JSON with the first save. The broken files are checked against a table of exception types and
 * message fragments. The other tests look into three valid files member by member, so editing one
 * of those files can need matching edits here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/MaterialAsset.h"
#include "engine/common/DecodingException.h"
#include "engine/common/DecompressionException.h"
#include "engine/common/DeserializationException.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/DragField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"
#include "tests/support/TestDataFiles.h"

// The hand-written files under tests/data. Their payloads come from python's zlib and base64
// (tests/data/make_payloads.py), so these tests check the readers against an encoder that is
// not the engine's own.
namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Pairs = std::vector<std::pair<unsigned int, unsigned int>>;

// Plain number pairs, emitter first, let a test compare the whole list with one literal. Order and
// repeats are kept, so both are part of what the tests check.
Pairs pairsOf(const std::vector<ParticleRuntimeId>& ids) {
    Pairs pairs;
    for (const auto& id : ids) {
        pairs.emplace_back(id.emitterId.value(), id.particleTypeId.value());
    }
    return pairs;
}

// Json is the ordered variant, so items() gives the keys in the order of the parsed text. With
// plain nlohmann::json the keys would come out sorted, and the tests of the writer's key order
// would prove nothing.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// The pixel bytes that make_payloads.py compresses.
const std::vector<std::uint8_t> sparkPixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
// Expected from the effect file and from the material file alike, as sparkPixels is, so a change
// to these bytes concerns both data files.
const std::vector<std::uint8_t> rampPixels = {0, 32, 64, 96, 128, 160, 192, 224};
// Belongs to strip_raw, the one image whose compression entry changes on the first save. Its
// payload is therefore read in a form other than the one the writer produces.
const std::vector<std::uint8_t> stripPixels = {10, 20, 30, 40, 50, 60, 70, 80, 90};

class AssetDataFilesTest : public testing::Test {
protected:
    // Runs once before the first test of the suite. Both calls fill static state that the tests
    // share and only read.
    static void SetUpTestSuite() {
        ComputeGraph::nodeFactory.registerBuiltInNodes();
        // ParticleFileHoldsEveryImageEffectAndItsSettings takes its expected effect names and
        // parameter counts from this collection, so it has to be loaded before that test runs.
        ImageEffectSettings::loadEffectCollection();
    }

    // Meant for files that must load: an exception is not caught here and fails the calling test.
    static EffectAsset readEffect(const std::string& path) {
        return deserializeEffectAsset(test::readTestDataFile(path));
    }
};

// --- Round trips ---

TEST_F(AssetDataFilesTest, EveryValidEffectFileWritesTheSameBytesTwice) {
    // The directory listing drives the test, so a new valid effect file is covered without a
    // change here.
    auto files = test::testDataFiles("valid", ".emfx");
    // Without a minimum count, an empty listing would skip the loop and the test would pass having
    // checked nothing. Three is the number of valid effect files named in the departures table
    // below.
    ASSERT_GE(files.size(), 3u);
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        // The hand-written text is not compared with the first save, because reading and writing
        // normalise it. From the first save on the text must be stable, so the second pass starts
        // from the engine's own output.
        std::string first = serializeEffectAsset(readEffect(file), 4);
        std::string second = serializeEffectAsset(deserializeEffectAsset(first), 4);
        EXPECT_EQ(first, second);
    }
}

// The same check as for effects, with the material reader and writer. The minimum of two again
// matches the material files in the departures table.
TEST_F(AssetDataFilesTest, EveryValidMaterialFileWritesTheSameBytesTwice) {
    auto files = test::testDataFiles("valid", ".emmt");
    ASSERT_GE(files.size(), 2u);
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        std::string first = serializeMaterialAsset(deserializeMaterialAsset(test::readTestDataFile(file)), 4);
        std::string second = serializeMaterialAsset(deserializeMaterialAsset(first), 4);
        EXPECT_EQ(first, second);
    }
}

// Lists of [id, value] pairs, which the writer puts in id order.
bool isIdPairList(const Json& j) {
    // An empty array passes, since all_of holds for no elements; the caller deals with that. The
    // size is tested before pair[0] is touched. The id must have been parsed as an unsigned
    // integer, so [[0, "a"]] matches while [[0.0, "a"]] and [[-1, "a"]] do not.
    return j.is_array() && std::all_of(j.begin(), j.end(), [](const Json& pair) {
               return pair.is_array() && pair.size() == 2 && pair[0].is_number_unsigned();
           });
}

// Where the first save departs from the hand-written input: the paths of input members that
// the saved document lacks or holds with another value (numbers compare by value, so 2 and 2.0
// agree; id pairs compare by id). Keys the writer adds with their defaults are not differences.
void collectDepartures(const Json& input, const Json& saved, const std::string& path, std::vector<std::string>& out) {
    // The test for an empty input matters because [] counts as a pair list, and looping over it
    // would report nothing even if the saved list had entries. With it, [] against a filled list
    // falls through to the last branch and is reported as changed, while [] against [] stays
    // silent.
    if (!input.empty() && isIdPairList(input) && isIdPairList(saved)) {
        for (const auto& pair : input) {
            // Searching by id makes the order of the pairs irrelevant: [[3, a], [1, b]] saved as
            // [[1, b], [3, a]] gives no departure. An id found only in the saved list is not
            // reported.
            auto found = std::find_if(saved.begin(), saved.end(), [&](const Json& other) { return other[0] == pair[0]; });
            const std::string at = path + "/id " + pair[0].dump();
            if (found == saved.end()) {
                out.push_back(at + " dropped");
            } else {
                // Goes on with the two values alone, so that a difference inside them is reported
                // under the id and not under a list position.
                collectDepartures(pair[1], (*found)[1], at, out);
            }
        }
    } else if (input.is_object() && saved.is_object()) {
        // Only the keys of the input are walked, which is why defaults added by the writer go
        // unnoticed. The order of the keys is not compared either.
        for (const auto& item : input.items()) {
            auto found = saved.find(item.key());
            if (found == saved.end()) {
                out.push_back(path + "/" + item.key() + " dropped");
            } else {
                collectDepartures(item.value(), *found, path + "/" + item.key(), out);
            }
        }
    } else if (input.is_array() && saved.is_array() && input.size() == saved.size()) {
        // Plain arrays are compared by position, so [3, 1] saved as [1, 3] yields two entries, one
        // for /0 and one for /1. Arrays of different lengths miss this branch and are reported
        // once, as a whole.
        for (std::size_t i = 0; i < input.size(); ++i) {
            collectDepartures(input[i], saved[i], path + "/" + std::to_string(i), out);
        }
    } else if (input != saved) {
        // Takes the leaves as well as values whose kinds differ, such as an object saved as an
        // array.
        out.push_back(path + " changed");
    }
}

// Complements the round trips above, which would still pass if the first read lost a value,
// because both of their texts would then lack it.
TEST_F(AssetDataFilesTest, TheFirstSaveKeepsEveryValueOfTheHandWrittenFile) {
    // The documented normalisations: unnamed nodes and particle types are named, unknown
    // top-level keys are dropped, id lists and pairs are written in id order, and payloads are compressed again by the engine's zlib, whose
    // bytes may differ from python's (the decoded contents are compared in tests below).
    struct Row {
        const char* file;
        // Listed in the order in which collectDepartures walks the input, since the vectors are
        // compared element by element.
        std::vector<std::string> departures;
    };
    // A number after scene or particles is an array index, because those entries are objects and
    // not id pairs; a departure inside a pair would read "/id 2" instead. Under exclusion_list
    // both positions are listed because two ids swap places.
    const std::vector<Row> rows = {
        {"valid/minimal.emfx", {}},
        {"valid/scene_all_nodes.emfx",
         // Unnamed nodes are named; exclusion lists are written in id order.
         {"/effect/scene/2/name changed", "/effect/scene/3/name changed", "/effect/scene/5/name changed",
          "/effect/scene/10/exclusion_list/0 changed", "/effect/scene/10/exclusion_list/1 changed",
          "/effect/scene/11/name changed"}},
        {"valid/particles_resources_3d.emfx",
         {"/effect/particles/4/name changed", "/effect/resources/images/strip_raw/compression changed",
          "/effect/resources/images/strip_raw/data changed", "/unknown_top_level_key dropped"}},
        {"valid/minimal.emmt", {}},
        {"valid/textured.emmt", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string text = test::readTestDataFile(row.file);
        // The extension alone decides which reader and writer are used, so it has to match the
        // kind of document in the file.
        const bool isEffect = std::string(row.file).ends_with(".emfx");
        const std::string saved = isEffect ? serializeEffectAsset(deserializeEffectAsset(text), 4)
                                           : serializeMaterialAsset(deserializeMaterialAsset(text), 4);
        std::vector<std::string> departures;
        collectDepartures(Json::parse(text), Json::parse(saved), "", departures);
        // Exact equality works both ways: a new departure fails the test, and so does a listed one
        // that no longer occurs.
        EXPECT_EQ(departures, row.departures);
    }
}

// --- Broken files ---

TEST_F(AssetDataFilesTest, EveryBrokenFileIsRefusedWithItsReason) {
    // The type is held by reference because std::type_info cannot be copied. The message is a
    // fragment to be found in the text of the exception, not the whole text.
    struct Row {
        const char* file;
        const std::type_info& exception;
        const char* message;
    };
    // The wide numbers are chosen so that cutting them to 32 bits would give an ordinary value:
    // 4294967305 is 2^32 + 9 and would pass as version 9, 4294967301 is 2^32 + 5 and would become
    // 5, and 12884901889 is 3 * 2^32 + 1 and would become 1. The expected messages quote the full
    // number, so the range check has to come before any narrowing.
    const Row rows[] = {
        {"broken/effect_version_8.emfx", typeid(DeserializationException), "Unsupported effect asset version 8"},
        {"broken/effect_version_string.emfx", typeid(DeserializationException), "type must be number, but is string"},
        {"broken/effect_version_fraction.emfx", typeid(DeserializationException), "Unsupported effect asset version 9.5"},
        {"broken/effect_version_wide.emfx", typeid(DeserializationException),
         "Unsupported effect asset version 4294967305"},
        {"broken/effect_version_missing.emfx", typeid(DeserializationException), "key 'version' not found"},
        {"broken/effect_root_array.emfx", typeid(DeserializationException), "cannot use at() with array"},
        {"broken/effect_truncated.emfx", typeid(DeserializationException), "parse error"},
        {"broken/effect_second_document.emfx", typeid(DeserializationException), "parse error"},
        {"broken/effect_comment.emfx", typeid(DeserializationException), "parse error"},
        {"broken/effect_bad_image_payload.emfx", typeid(DecodingException), "Unknown base64 character"},
        {"broken/effect_image_size_mismatch.emfx", typeid(DecompressionException),
         "Decompressed data size 12 differs from the declared size 16"},
        {"broken/effect_mesh_size_mismatch.emfx", typeid(DecompressionException),
         "Decompressed data size 5 differs from the declared size 9"},
        // A payload with fewer numbers than the field has cells runs out of text to convert.
        {"broken/effect_vector_field_size_mismatch.emfx", typeid(std::invalid_argument), "stod"},
        {"broken/effect_node_id_huge.emfx", typeid(DeserializationException),
         "Scene node id 4294967294 exceeds the largest node id"},
        {"broken/effect_node_id_repeated.emfx", typeid(DeserializationException),
         "Scene node id 3 is held by more than one node"},
        {"broken/effect_node_parent_cycle.emfx", typeid(DeserializationException), "cycle"},
        {"broken/effect_particle_id_huge.emfx", typeid(DeserializationException), "3000000000"},
        {"broken/effect_particle_parent_loop.emfx", typeid(DeserializationException),
         "Particle type 1 is its own ancestor through its parents"},
        {"broken/effect_input_id_wide.emfx", typeid(DeserializationException),
         "Effect input id 4294967301 exceeds the largest id 4294967295"},
        {"broken/effect_trigger_id_wide.emfx", typeid(DeserializationException),
         "Effect trigger id 12884901889 exceeds the largest id 4294967295"},
        {"broken/effect_inputs_not_array.emfx", typeid(DeserializationException), "type must be array, but is object"},
        {"broken/effect_trigger_pair_short.emfx", typeid(DeserializationException), "array index 1 is out of range"},
        {"broken/effect_emitter_grid_huge.emfx", typeid(DeserializationException), "grid_size_x"},
        {"broken/material_version_8.emmt", typeid(DeserializationException), "Unsupported material asset version 8"},
        {"broken/material_version_string.emmt", typeid(DeserializationException),
         "type must be number, but is string"},
        {"broken/material_truncated.emmt", typeid(DeserializationException), "parse error"},
        {"broken/material_images_array.emmt", typeid(DeserializationException), "type must be object, but is array"},
        {"broken/material_bad_image_payload.emmt", typeid(DecodingException), "Unknown base64 character"},
        {"broken/material_image_size_mismatch.emmt", typeid(DecompressionException),
         "Decompressed data size 12 differs from the declared size 16"},
        {"broken/material_node_id_huge.emmt", typeid(DeserializationException), "3000000000"},
    };
    // Keyed by std::string, because const char* keys would be compared by address. The pointers
    // refer into rows, which outlives the map.
    std::map<std::string, const Row*> byFile;
    for (const auto& row : rows) {
        byFile[row.file] = &row;
    }
    // Makes sure that no broken file lies in the directory untested. The listing has to give paths
    // in the same form as the rows, such as "broken/effect_comment.emfx", or the lookup finds
    // nothing.
    for (const char* extension : {".emfx", ".emmt"}) {
        for (const auto& file : test::testDataFiles("broken", extension)) {
            EXPECT_EQ(byFile.count(file), 1u) << file << " has no row";
        }
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // Read outside the try block, so that an exception from reading the file cannot pass for
        // the refusal under test.
        std::string text = test::readTestDataFile(row.file);
        try {
            if (std::string(row.file).ends_with(".emmt")) {
                deserializeMaterialAsset(text);
            } else {
                deserializeEffectAsset(text);
            }
            // Reached only when the reader returns normally, which means that the broken file was
            // accepted.
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& error) {
            // The parameter is a reference to a polymorphic type, so typeid gives the type
            // actually thrown. The comparison is exact: a class derived from the expected
            // exception fails here, although a catch clause for the base would take it.
            EXPECT_EQ(typeid(error), row.exception) << error.what();
            // The full text is streamed on failure, because the comparison by itself would show
            // only a position.
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
    }
}

// --- The scene file ---

TEST_F(AssetDataFilesTest, SceneFileHoldsEveryNodeKind) {
    // This file leaves some nodes unnamed and gives others explicit names, so the rows below test
    // the naming on reading together with the node kinds.
    EffectAsset asset = readEffect("valid/scene_all_nodes.emfx");
    const SceneGraph& scene = asset.effect().sceneGraph();
    struct Row {
        unsigned int id;
        const std::type_info& kind;
        const char* name;
    };
    // The rows follow scene order, and in this file each id equals its index. Nodes 2, 3, 5 and 11
    // are unnamed in the input and get the free names in turn: Node, then Node2, Node3 and Node4.
    // Node1 is skipped because particle type 1 already has it, so renaming that type in the data
    // file would shift these names.
    const Row rows[] = {
        {0, typeid(GroupNode), "Root"},          {1, typeid(ParticleEmitter), "Fountain"},
        {2, typeid(ParticleEmitter), "Node"},    {3, typeid(ParticleEmitter), "Node2"},
        {4, typeid(ParticleEmitter), "Follower"}, {5, typeid(AttractionField), "Node3"},
        {6, typeid(AccelerationField), "Wind"},  {7, typeid(VectorField), "Swirl"},
        {8, typeid(NoiseField), "Turbulence"},   {9, typeid(DragField), "Air"},
        {10, typeid(LineCollider), "Floor"},     {11, typeid(PlaneCollider), "Node4"},
        {12, typeid(DirectionalLightSource), "Sun"}, {13, typeid(PointLightSource), "Lamp"},
        {14, typeid(SpotLightSource), "Spot"},   {15, typeid(ParticleEmitter), "Along path"},
    };
    // Has to stop the test on a mismatch, since the loop below uses the row index to fetch scene
    // nodes.
    ASSERT_EQ(scene.count(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        // Fetched by position and then checked for its id, so the order of the nodes is tested as
        // well as their contents.
        const Node& node = scene.atIndex(static_cast<std::uint32_t>(i));
        EXPECT_EQ(node.id(), id_t(row.id));
        // The node is held by a base reference, so this compares the concrete class exactly; a
        // subclass of the expected kind would not match.
        EXPECT_EQ(typeid(node), row.kind);
        EXPECT_EQ(node.name(), row.name);
    }
    EXPECT_FALSE(asset.effect().is3d());
    // From here on nodes are fetched by id with at(), not by position with atIndex(). The two
    // agree only because ids and positions coincide in this file.
    EXPECT_EQ(scene.at(14).parentId(), id_t(12));
    EXPECT_EQ(scene.at(1).startTrigger(), id_t(1));
    EXPECT_EQ(scene.at(1).stopTrigger(), id_t(2));
    // A cast to a reference throws std::bad_cast when the node is of another kind, which fails the
    // test without a null check.
    const auto& floor = dynamic_cast<const LineCollider&>(scene.at(10));
    EXPECT_EQ(floor.points().size(), 3u);
    // The set holds its ids in order whatever the order in the file. That is why the list is
    // written back as 1, 3 and shows up among the departures above.
    EXPECT_EQ(floor.exclusionSet(), (std::set<id_t>{1, 3}));
    // Emitter 2 stands for the options stored as enumerations, each read from the file into its
    // own member.
    const auto& emitter = dynamic_cast<const ParticleEmitter&>(scene.at(2));
    EXPECT_EQ(emitter.shape(), ParticleEmitter::Shape::rectangle);
    EXPECT_EQ(emitter.distribution(), ParticleEmitter::Distribution::hole);
    EXPECT_EQ(emitter.gridOrder(), ParticleEmitter::GridOrder::z_y_x);
    EXPECT_EQ(emitter.emissionMode(), ParticleEmitter::EmissionMode::burst_start);
    EXPECT_EQ(emitter.directionMode(), ParticleEmitter::DirectionMode::outwards);
    EXPECT_FALSE(emitter.primary());
}

TEST_F(AssetDataFilesTest, SceneFileRuntimeIdsInputsTriggersAndResources) {
    EffectAsset asset = readEffect("valid/scene_all_nodes.emfx");
    const Effect& effect = asset.effect();
    // The pair {2, 1} is expected twice, so repeats must not be merged. The list is grouped by
    // emitter in rising id order.
    EXPECT_EQ(pairsOf(effect.particleRuntimeIds()), (Pairs{{1, 0}, {1, 1}, {2, 1}, {2, 1}, {2, 42}, {4, 0}, {15, 0}}));
    EXPECT_EQ(effect.particleTypes().at(1).name(), "Node1");
    // The ids have gaps, running 0, 1, 3, 4, 7, 9, so the lookups below go by id and not by
    // position; at() throws if an id is missing.
    ASSERT_EQ(effect.inputs().size(), 6u);
    EXPECT_EQ(effect.inputs().at(0).value(), VariantValue::Int(12));
    EXPECT_EQ(effect.inputs().at(4).value(), VariantValue::Float2(glm::dvec2(0.5, -0.5)));
    EXPECT_EQ(effect.inputs().at(7).value(), VariantValue::Float4(glm::dvec4(1.0, 0.5, 0.25, 1.0)));
    EXPECT_EQ(effect.triggers().at(1).name(), "Start");
    EXPECT_EQ(effect.triggers().at(2).name(), "Stop");
    const auto& field = effect.resources().vectorField("swirl_field").field();
    // Must stop the test on a wrong size, because the next lines index the cells without a bounds
    // check.
    ASSERT_EQ(field.cells().size(), 2u);
    EXPECT_EQ(field.cells()[0], glm::dvec3(1.0, 0.0, 0.0));
    EXPECT_EQ(field.cells()[1], glm::dvec3(0.0, 1.0, 0.0));
    EXPECT_TRUE(asset.usesResource("swirl_field"));

    // The rest of the test looks at the written text, since the order in which inputs and triggers
    // are saved cannot be seen in the loaded maps.
    Json written = Json::parse(serializeEffectAsset(asset, 4));
    std::vector<Json> inputIds;
    for (const auto& pair : written["effect"]["inputs"]) {
        inputIds.push_back(pair[0]);
    }
    EXPECT_EQ(inputIds, (std::vector<Json>{0, 1, 3, 4, 7, 9}));
    // The first index picks the first pair and the second its value. Trigger 1 is written before
    // trigger 2, so "Start" comes first.
    EXPECT_EQ(written["effect"]["triggers"][0][1]["name"], "Start");
}

TEST_F(AssetDataFilesTest, SceneFileFollowsItsInputsOnlyOnceApplied) {
    EffectAsset asset = readEffect("valid/scene_all_nodes.emfx");
    // A reference into the asset, so the checks after applyInputs() see the updated node and not a
    // copy from before.
    const Node& root = asset.effect().sceneGraph().at(0);
    // Loading must not apply the inputs by itself: y is still 1 here and becomes 2 at the same
    // position after applyInputs(), while x stays 2.
    EXPECT_EQ(root.position().at(1.0), glm::dvec3(2.0, 1.0, 0.0));
    asset.effect().applyInputs();
    EXPECT_EQ(root.position().at(0.0), glm::dvec3(0.0, 1.0, 0.0));
    EXPECT_EQ(root.position().at(1.0), glm::dvec3(2.0, 2.0, 0.0));
}

// --- The particle and resource file ---

TEST_F(AssetDataFilesTest, ParticleFileCoversEveryParticleTypeOption) {
    EffectAsset asset = readEffect("valid/particles_resources_3d.emfx");
    const auto& types = asset.effect().particleTypes();
    // Stops the test before the lookups of ids 0 to 4 when a type is missing.
    ASSERT_EQ(types.count(), 5u);
    EXPECT_TRUE(asset.effect().is3d());

    const ParticleType& sprite = types.at(0);
    EXPECT_EQ(sprite.renderer(), ParticleRendererType::sprite);
    EXPECT_EQ(sprite.spriteRendererSettings().sortCriterion, ParticleSortCriterion::age);
    EXPECT_TRUE(sprite.materialInstance().builtInMaterial());
    EXPECT_EQ(sprite.materialInstance().materialId(), "SpriteUnlitAlpha");
    EXPECT_EQ(sprite.materialInstance().materialParameters().size(), 5u);
    // The 10 is a parameter id and not a position, as there are only five parameters.
    EXPECT_EQ(sprite.materialInstance().materialParameters().at(10).valueEnum(), 1);

    const ParticleType& trail = types.at(1);
    EXPECT_EQ(trail.rotationMode(), RotationMode::velocity);
    EXPECT_EQ(trail.alignmentMode(), AlignmentMode::motion);
    EXPECT_EQ(trail.trailRendererSettings().smoothingMethod, ParticleTrailRendererSettings::SmoothingMethod::spline);
    EXPECT_EQ(trail.trailRendererSettings().smoothingSegments, 8u);
    EXPECT_EQ(trail.trailRendererSettings().textureRotation, ParticleTrailRendererSettings::TextureRotation::left);
    EXPECT_EQ(trail.trailRendererSettings().textureUVFactor, 2.0);

    const ParticleType& mesh = types.at(2);
    EXPECT_EQ(mesh.renderer(), ParticleRendererType::mesh);
    EXPECT_EQ(mesh.alignmentMode(), AlignmentMode::emission);
    EXPECT_FALSE(mesh.materialInstance().builtInMaterial());
    EXPECT_EQ(mesh.meshRendererSettings().meshResourceId, "triangle_mesh");
    EXPECT_EQ(mesh.meshRendererSettings().sortCriterion, ParticleSortCriterion::distance);

    // Type 3 has a parent and switches visibility off, which shows that a false value in the file
    // is read and not replaced.
    const ParticleType& hidden = types.at(3);
    EXPECT_EQ(hidden.parentId(), id_t(0));
    EXPECT_EQ(hidden.alignmentMode(), AlignmentMode::none);
    EXPECT_FALSE(hidden.visible());
    EXPECT_TRUE(hidden.positionRelative());
    EXPECT_EQ(hidden.layer(), 3u);
    EXPECT_EQ(hidden.trailRendererSettings().textureRotation, ParticleTrailRendererSettings::TextureRotation::down);

    const ParticleType& unnamed = types.at(4);
    // Unnamed in the file. Particle types take their names from "Particle", and since that name is
    // free it gets no number.
    EXPECT_EQ(unnamed.name(), "Particle");
    EXPECT_EQ(unnamed.alignmentMode(), AlignmentMode::emitter);
    EXPECT_EQ(unnamed.trailRendererSettings().textureRotation, ParticleTrailRendererSettings::TextureRotation::right);

    // Emitter 0 lists all five types, and emitters 2, 3 and 4 list one each.
    EXPECT_EQ(pairsOf(asset.effect().particleRuntimeIds()),
              (Pairs{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {2, 2}, {3, 0}, {4, 1}}));
}

TEST_F(AssetDataFilesTest, ParticleFileCountFollowsTheDensityInput) {
    EffectAsset asset = readEffect("valid/particles_resources_3d.emfx");
    // An empty optional, not a zero, marks a property whose inputs have not been applied yet.
    EXPECT_FALSE(asset.effect().particleTypes().at(0).count().computedValue().has_value());
    asset.effect().applyInputs();
    const auto& count = asset.effect().particleTypes().at(0).count();
    EXPECT_EQ(count.computedValue(), 0.5);
    // The computed value and the value at a position are different things: the first is 0.5 here,
    // while at(1.0) gives 20.0.
    EXPECT_EQ(count.at(1.0), 20.0);
}

TEST_F(AssetDataFilesTest, ParticleFileResourcesMatchThePythonPayloads) {
    EffectAsset asset = readEffect("valid/particles_resources_3d.emfx");
    const auto& resources = asset.effect().resources();
    const ImageResource& spark = resources.image("spark_texture");
    EXPECT_EQ(spark.width(), 2u);
    EXPECT_EQ(spark.channels(), 4u);
    EXPECT_EQ(spark.colorSpace(), ColorSpace::srgb);
    // Sixteen bytes at a width of 2 with 4 channels make two rows of two pixels.
    EXPECT_EQ(spark.data(), sparkPixels);
    EXPECT_EQ(resources.image("ramp").data(), rampPixels);
    // The stored form of this image differs from what the writer uses, yet the decoded bytes must
    // be the same as for any other image.
    EXPECT_EQ(resources.image("strip_raw").data(), stripPixels);

    const MeshResource& triangle = resources.mesh("triangle_mesh");
    EXPECT_EQ(triangle.faces(), (std::vector<std::uint32_t>{0, 1, 2}));
    // Exact comparison of floats works here because 0 and 1 have exact binary forms. One triangle
    // gives three entries in each of the vertex lists.
    EXPECT_EQ(triangle.positions(), (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(triangle.normals(), (std::vector<glm::vec3>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    EXPECT_EQ(triangle.textureCoords(), (std::vector<glm::vec2>{{0, 0}, {1, 0}, {0, 1}}));

    const MaterialResource& glow = resources.material("glow_material");
    EXPECT_EQ(glow.blendMode(), BlendMode::additive);
    EXPECT_EQ(glow.lightingMode(), LightingMode::lit);
    EXPECT_EQ(glow.shaderGraph().nodes().size(), 5u);
    EXPECT_EQ(resources.vectorField("swirl_field").field().cells().size(), 2u);
}

TEST_F(AssetDataFilesTest, ParticleFileResourceUse) {
    EffectAsset asset = readEffect("valid/particles_resources_3d.emfx");
    struct Row {
        const char* id;
        bool used;
    };
    // strip_raw is stored in the file but nothing refers to it, so storage alone does not count as
    // use. "Ramp" differs from "ramp" in case only and must not match.
    const Row rows[] = {
        {"spark_texture", true}, {"ramp", true},         {"triangle_mesh", true}, {"glow_material", true},
        {"swirl_field", true},   {"strip_raw", false},   {"Ramp", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(asset.usesResource(row.id), row.used);
    }
}

TEST_F(AssetDataFilesTest, ParticleFileHoldsEveryImageEffectAndItsSettings) {
    EffectAsset asset = readEffect("valid/particles_resources_3d.emfx");
    const auto& effects = asset.imageEffectSettings().effects;
    const auto& catalogue = ImageEffectSettings::effectCollection.effectTypes();
    // The loop indexes both lists with one counter, so their lengths have to agree first.
    ASSERT_EQ(effects.size(), catalogue.size());
    for (std::size_t i = 0; i < effects.size(); ++i) {
        SCOPED_TRACE(catalogue[i].name);
        // The effects in the file must stand in catalogue order, since they are matched by
        // position and not looked up by name.
        EXPECT_EQ(effects[i].type(), catalogue[i].name);
        // effect_palette is left out of the parameter count only; its type is still checked above.
        if (effects[i].type() != "effect_palette") {
            EXPECT_EQ(effects[i].parameters().size(), catalogue[i].parameters.size());
        }
    }
    EXPECT_FALSE(effects[2].visible());
    EXPECT_EQ(asset.cameraSettings().fieldOfView, 45.0);
    EXPECT_EQ(asset.cameraSettings().position, glm::dvec3(1.0, 2.0, 5.0));
    EXPECT_EQ(asset.renderSettings().frameWidth, 512u);
    EXPECT_EQ(asset.renderSettings().simulationSeed, 1234u);
    EXPECT_TRUE(asset.renderSettings().loop);
    EXPECT_EQ(asset.previewSettings().playbackSpeed, 0.5);
    EXPECT_FALSE(asset.previewSettings().hdrEnabled);
    // The unknown top-level key in the input must not return, so exactly these six keys are
    // expected, in this order.
    EXPECT_EQ(keysOf(Json::parse(serializeEffectAsset(asset, 4))),
              (std::vector<std::string>{"version", "effect", "image_effects", "camera", "render", "preview"}));
}

// --- The material file ---

TEST_F(AssetDataFilesTest, MaterialFileHoldsItsGraphAndImages) {
    MaterialAsset asset = deserializeMaterialAsset(test::readTestDataFile("valid/textured.emmt"));
    EXPECT_EQ(asset.material().name(), "Textured glow");
    EXPECT_EQ(asset.material().blendMode(), BlendMode::subtractive);
    EXPECT_EQ(asset.material().lightingMode(), LightingMode::lit);
    const ShaderGraph& graph = asset.material().shaderGraph();
    // Guards the lookups that follow, which assume that the nodes exist.
    ASSERT_EQ(graph.nodes().size(), 5u);
    EXPECT_EQ(graph.node(2).parameters()[0].valueResourceId(), "spark");
    // The third input of node 0 is linked to node 4, so links are kept as node ids.
    EXPECT_EQ(graph.node(0).inputs()[2].nodeId, id_t(4));
    // The file uses ids 0 to 4, so the next one has to be 5; a lower value would give a new node
    // an id already taken.
    EXPECT_EQ(graph.nextNodeId(), id_t(5));
    ASSERT_EQ(asset.images().size(), 2u);
    EXPECT_EQ(asset.images().at("spark").data(), sparkPixels);
    EXPECT_EQ(asset.images().at("ramp").data(), rampPixels);

    Json written = Json::parse(serializeMaterialAsset(asset, 4));
    // Images are written in the order of their ids, so "ramp" comes before "spark".
    EXPECT_EQ(keysOf(written["images"]), (std::vector<std::string>{"ramp", "spark"}));
    std::vector<Json> nodeIds;
    // Each node is written as a pair of id and contents, so the first element is the id; the ids
    // must come out in rising order.
    for (const auto& pair : written["material"]["shader_graph"]["nodes"]) {
        nodeIds.push_back(pair[0]);
    }
    EXPECT_EQ(nodeIds, (std::vector<Json>{0, 1, 2, 3, 4}));
}

}
}
