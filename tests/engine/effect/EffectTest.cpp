/*
 * Checks a whole effect: how it copies, passes input values on, lists its emitters' particle types
 * and turns into JSON and back. Input values travel from the inputs map into one table, which goes
 * to the scene nodes first and then to the particle types, and only when applyInputs is called.
 * Reading builds on the same containers and must either replace everything or leave the effect as
 * it was. The recording node and the sample scene below serve several of these tests, and the
 * scene relies on node types being registered once for the suite.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/Effect.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PointLightSource.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;

// Records the input table it is handed and can fail on demand, so a test sees what the
// effect passes and in which order it visits nodes and particle types.
class RecordingNode : public Node {
public:
    RecordingNode(id_t id, id_t parentId) : Node(id, parentId) {}

    // The table is stored before the throw, so a node that fails still counts as visited.
    void applyInputs(const ComputeGraph::InputValues& inputValues) override {
        received.push_back(inputValues);
        if (fail) {
            throw std::runtime_error("node refresh failed");
        }
    }

    // One entry per call, so the size is also the number of visits.
    std::vector<ComputeGraph::InputValues> received;
    bool fail = false;

private:
    // Copies the recorded tables and the fail flag along with the node.
    Node* cloneImpl() const override { return new RecordingNode(*this); }
};

// Flattens the ids to plain number pairs, emitter first, in their given order. Repeats stay, so a
// test can compare order and duplicates with a literal list.
std::vector<std::pair<unsigned int, unsigned int>> pairsOf(const std::vector<ParticleRuntimeId>& ids) {
    std::vector<std::pair<unsigned int, unsigned int>> pairs;
    for (const auto& id : ids) {
        pairs.emplace_back(id.emitterId.value(), id.particleTypeId.value());
    }
    return pairs;
}

using Pairs = std::vector<std::pair<unsigned int, unsigned int>>;

class EffectTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }

    // Node 0 group, 1 emitter A (types 1, 2), 2 force field, 3 emitter B (type 1), 4 light.
    static Effect sceneEffect() {
        // The nodes get ids 0 to 4 in the order of these calls, and the tests use those numbers
        // directly, so a node added in between would shift them. The null parent id makes each one
        // a root. The effect itself gets no particle types; the emitters only name their ids.
        Effect effect;
        effect.sceneGraph().add<GroupNode>(id_t());
        effect.sceneGraph().add<ParticleEmitter>(id_t()).particleTypes({1, 2});
        effect.sceneGraph().add<AttractionField>(id_t());
        effect.sceneGraph().add<ParticleEmitter>(id_t()).particleTypes({1});
        effect.sceneGraph().add<PointLightSource>(id_t());
        return effect;
    }

    // A particle type whose count follows input `test::sceneInput`.
    static ParticleType inputDrivenType() {
        // Id 0 is what the tests later look up with particleTypes().at(0).
        ParticleType type(0);
        type.count().computeGraph(test::graphReadingSceneInput());
        return type;
    }
};

// --- Construction ---

TEST_F(EffectTest, NewEffectIsEmptyWithTheGivenFlag) {
    for (bool is3d : {false, true}) {
        SCOPED_TRACE(is3d);
        Effect effect(is3d);
        EXPECT_EQ(effect.is3d(), is3d);
        EXPECT_EQ(effect.sceneGraph().count(), 0u);
        EXPECT_EQ(effect.particleTypes().count(), 0u);
        EXPECT_TRUE(effect.inputs().empty());
        EXPECT_TRUE(effect.triggers().empty());
        EXPECT_TRUE(effect.resources().images().empty());
    }
    // Without an argument the flag is false.
    EXPECT_FALSE(Effect().is3d());
}

TEST_F(EffectTest, Enable3dChangesOnlyTheFlag) {
    Effect effect = sceneEffect();
    // One input besides the five nodes, so both the scene and the map can be seen to survive the
    // switch.
    effect.inputs()[1] = EffectInput("a", VariantValue::Float(1.0));
    effect.enable3d(true);
    EXPECT_TRUE(effect.is3d());
    EXPECT_EQ(effect.sceneGraph().count(), 5u);
    EXPECT_EQ(effect.inputs().size(), 1u);
}

TEST_F(EffectTest, CopiesShareNothing) {
    Effect original = sceneEffect();
    original.inputs()[2] = EffectInput("in", VariantValue::Int(1));
    original.triggers()[3] = Trigger("go");
    Effect copy = original;
    // Change one element in each of three containers through the copy; a shared element would show
    // the new name in the original.
    copy.sceneGraph().at(0).name("changed");
    copy.inputs().at(2).name("changed");
    copy.triggers().at(3).name("changed");
    EXPECT_EQ(original.sceneGraph().at(0).name(), "");
    EXPECT_EQ(original.inputs().at(2).name(), "in");
    EXPECT_EQ(original.triggers().at(3).name(), "go");
    // Different addresses show that the node itself was duplicated, not just a pointer to it.
    EXPECT_NE(&copy.sceneGraph().at(0), &original.sceneGraph().at(0));
}

// --- Applying inputs ---

TEST_F(EffectTest, ApplyInputsHandsEveryNodeTheValuesByInputId) {
    Effect effect;
    // These references are used after further add() calls, so nodes must keep their address while
    // the scene grows.
    auto& first = effect.sceneGraph().add<RecordingNode>(id_t());
    auto& second = effect.sceneGraph().add<RecordingNode>(id_t());
    // Both inputs carry the same name, so a table keyed by name would lose one of them. Keyed by
    // id, it holds 2.5 under 4 and true under 9.
    effect.inputs()[4] = EffectInput("Speed", VariantValue::Float(2.5));
    effect.inputs()[9] = EffectInput("Speed", VariantValue::Bool(true));
    effect.applyInputs();
    ComputeGraph::InputValues expected{{4, VariantValue::Float(2.5)}, {9, VariantValue::Bool(true)}};
    ASSERT_EQ(first.received.size(), 1u);
    ASSERT_EQ(second.received.size(), 1u);
    EXPECT_EQ(first.received[0], expected);
    EXPECT_EQ(second.received[0], expected);
}

TEST_F(EffectTest, ApplyInputsWithoutInputsHandsAnEmptyTable) {
    Effect effect;
    auto& node = effect.sceneGraph().add<RecordingNode>(id_t());
    effect.applyInputs();
    // The pass still runs with no inputs: the node gets one call, with an empty table.
    ASSERT_EQ(node.received.size(), 1u);
    EXPECT_TRUE(node.received[0].empty());
}

TEST_F(EffectTest, ApplyInputsRefreshesParticleTypesFromTheCurrentValues) {
    Effect effect;
    effect.particleTypes() = ParticleTypeCollection({inputDrivenType()});
    // The type's graph reads the input with exactly this id, so storing the value under another id
    // would not reach it.
    effect.inputs()[test::sceneInput] = EffectInput("Count", VariantValue::Float(6.0));
    effect.applyInputs();
    EXPECT_EQ(effect.particleTypes().at(0).count().computedValue(), 6.0);

    // Changing the map alone changes nothing until the next pass.
    effect.inputs().at(test::sceneInput).value(VariantValue::Float(8.0));
    EXPECT_EQ(effect.particleTypes().at(0).count().computedValue(), 6.0);
    effect.applyInputs();
    EXPECT_EQ(effect.particleTypes().at(0).count().computedValue(), 8.0);
}

TEST_F(EffectTest, NodesAreRefreshedBeforeParticleTypesAndAFailureEndsThePass) {
    Effect effect;
    auto& first = effect.sceneGraph().add<RecordingNode>(id_t());
    auto& failing = effect.sceneGraph().add<RecordingNode>(id_t());
    auto& after = effect.sceneGraph().add<RecordingNode>(id_t());
    // The failing node stands in the middle: the one before it shows that the pass had begun, the
    // one after it shows that the pass stops at the exception.
    failing.fail = true;
    effect.particleTypes() = ParticleTypeCollection({inputDrivenType()});
    effect.inputs()[test::sceneInput] = EffectInput("Count", VariantValue::Float(6.0));

    // The exception comes out of applyInputs to the caller. Nodes visited before it keep what they
    // received, so a failed pass can leave the effect partly refreshed.
    EXPECT_THROW(effect.applyInputs(), std::runtime_error);
    EXPECT_EQ(first.received.size(), 1u);
    EXPECT_EQ(failing.received.size(), 1u);
    EXPECT_TRUE(after.received.empty());
    // The count has no computed value because particle types come after the nodes, and the pass
    // never got that far.
    EXPECT_FALSE(effect.particleTypes().at(0).count().computedValue().has_value());
}

// --- Runtime instances ---

TEST_F(EffectTest, RuntimeIdsAreGroupedByEmitterInSceneOrder) {
    // Emitter 1 gives two pairs and emitter 3 gives one. The group, the force field and the light
    // give none, and type 1 appears once for each emitter that uses it.
    EXPECT_EQ(pairsOf(sceneEffect().particleRuntimeIds()), (Pairs{{1, 1}, {1, 2}, {3, 1}}));
}

TEST_F(EffectTest, RuntimeIdsKeepRepeatedAndUnknownTypeIds) {
    Effect effect;
    // Type 5 is listed twice and gives two equal pairs. Type 77 isn't in the collection but is
    // kept, as the list comes from the emitters alone. The second emitter names no types and adds
    // nothing.
    effect.sceneGraph().add<ParticleEmitter>(id_t()).particleTypes({5, 5, 77});
    effect.sceneGraph().add<ParticleEmitter>(id_t());
    effect.particleTypes() = ParticleTypeCollection({ParticleType(5)});
    EXPECT_EQ(pairsOf(effect.particleRuntimeIds()), (Pairs{{0, 5}, {0, 5}, {0, 77}}));
}

TEST_F(EffectTest, RuntimeIdsOfOneEmitter) {
    struct Row {
        const char* name;
        id_t nodeId;
        Pairs expected;
    };
    // An id that belongs to another kind of node, to no node or to nothing at all gives an empty
    // list rather than an exception.
    const Row rows[] = {
        {"emitter A", 1, {{1, 1}, {1, 2}}}, {"emitter B", 3, {{3, 1}}}, {"group node", 0, {}},
        {"force field", 2, {}},            {"light source", 4, {}},    {"no such node", 12, {}},
        {"null id", id_t(), {}},
    };
    Effect effect = sceneEffect();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pairsOf(effect.particleRuntimeIds(row.nodeId)), row.expected);
    }
}

// --- Writing ---

TEST_F(EffectTest, WritesItsSixKeysInOrder) {
    Json j = sceneEffect();
    EXPECT_EQ(test::keysOf(j), (std::vector<std::string>{"3d", "scene", "particles", "inputs", "triggers", "resources"}));
    // Indexing works on a parsed tree here, so these checks look at the content while the line
    // above fixes the order.
    EXPECT_EQ(j["3d"], false);
    EXPECT_EQ(j["scene"].size(), 5u);
    EXPECT_EQ(j["inputs"], Json::array());
    EXPECT_EQ(j["triggers"], Json::array());
}

TEST_F(EffectTest, WritesInputsAndTriggersAsPairsSortedById) {
    Effect effect;
    // The ids go in unsorted, and the maps are hash maps, so the ascending order in the document
    // has to come from the writing step.
    for (unsigned int id : {40u, 3u, 17u, 0u, 1000u}) {
        effect.inputs()[id] = EffectInput("in" + std::to_string(id), VariantValue::Int(id));
        effect.triggers()[id] = Trigger("tr" + std::to_string(id));
    }
    // The null id is a valid map key. It is written as JSON null and comes after the largest
    // number.
    effect.inputs()[id_t()] = EffectInput("null", VariantValue());
    Json j = effect;
    EXPECT_EQ(j["inputs"][0], Json::parse(R"([0, {"name": "in0", "value": {"type": "int", "value": 0}}])"));
    std::vector<Json> inputIds;
    for (const auto& pair : j["inputs"]) {
        inputIds.push_back(pair[0]);
    }
    EXPECT_EQ(inputIds, (std::vector<Json>{0, 3, 17, 40, 1000, nullptr}));
    std::vector<Json> triggerIds;
    for (const auto& pair : j["triggers"]) {
        triggerIds.push_back(pair[0]);
        // dump() of the id gives its digits, so id 17 must still stand next to "tr17": sorting may
        // not part an id from its entry.
        EXPECT_EQ(pair[1]["name"], "tr" + pair[0].dump());
    }
    EXPECT_EQ(triggerIds, (std::vector<Json>{0, 3, 17, 40, 1000}));
}

TEST_F(EffectTest, EqualEffectsWriteEqualText) {
    Effect first;
    Effect second;
    for (unsigned int id = 0; id < 64; ++id) {
        first.inputs()[id] = EffectInput("x", VariantValue::Int(id));
        // Fills the same 64 entries from 63 down to 0, the reverse of the first map.
        second.inputs()[63 - id] = EffectInput("x", VariantValue::Int(63 - id));
    }
    // More buckets can change the order in which the map is walked. Equal text then depends on the
    // writer sorting by id and not on the history of the map.
    second.inputs().rehash(1024);
    EXPECT_EQ(Json(first).dump(), Json(second).dump());
}

TEST_F(EffectTest, RoundTripKeepsFlagInputsTriggersAndScene) {
    Effect effect = sceneEffect();
    effect.enable3d(true);
    effect.inputs()[2] = EffectInput("Tint", VariantValue::Float4(glm::dvec4(1.0, 0.5, 0.25, 1.0)));
    // An input with no name and no value must come back as an entry, not be dropped as empty.
    effect.inputs()[5] = EffectInput("", VariantValue());
    effect.triggers()[7] = Trigger("Boom");
    Effect read = Json(effect).get<Effect>();
    EXPECT_TRUE(read.is3d());
    ASSERT_EQ(read.inputs().size(), 2u);
    EXPECT_EQ(read.inputs().at(2).name(), "Tint");
    EXPECT_EQ(read.inputs().at(2).value(), VariantValue::Float4(glm::dvec4(1.0, 0.5, 0.25, 1.0)));
    EXPECT_EQ(read.inputs().at(5).value().type(), VariantValue::type_none);
    ASSERT_EQ(read.triggers().size(), 1u);
    EXPECT_EQ(read.triggers().at(7).name(), "Boom");
    // Equal pairs mean that node ids, scene order and the emitters' type lists all came through.
    EXPECT_EQ(pairsOf(read.particleRuntimeIds()), pairsOf(effect.particleRuntimeIds()));
    // Writing the result again also compares the parts that have no check of their own above.
    EXPECT_EQ(Json(read), Json(effect));
}

// --- Reading ---

TEST_F(EffectTest, ReadingReplacesEveryMember) {
    struct Row {
        const char* name;
        const char* json;
        bool is3d;
        std::size_t nodes;
    };
    // The last row shows that the flag falls back to false even when other keys are present.
    const Row rows[] = {
        {"empty object", "{}", false, 0},
        {"only the flag", R"({"3d": true})", true, 0},
        {"scene without flag", R"({"scene": [{"id": 0, "node_type": "group"}]})", false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The effect starts with five nodes, one input and one trigger, so a read that merged into
        // it would leave some of them behind.
        Effect effect = sceneEffect();
        effect.inputs()[1] = EffectInput("old", VariantValue::Int(1));
        effect.triggers()[1] = Trigger("old");
        Json::parse(row.json).get_to(effect);
        EXPECT_EQ(effect.is3d(), row.is3d);
        EXPECT_EQ(effect.sceneGraph().count(), row.nodes);
        EXPECT_EQ(effect.particleTypes().count(), 0u);
        EXPECT_TRUE(effect.inputs().empty());
        EXPECT_TRUE(effect.triggers().empty());
    }
}

TEST_F(EffectTest, RepeatedPairIdsKeepTheFirstEntry) {
    // Id 5 occurs twice: "a" is stored and "b" is dropped without an error, while the later id 6
    // is still read. Triggers follow the same rule.
    Effect effect = Json::parse(R"({
        "inputs": [[5, {"name": "a"}], [5, {"name": "b"}], [6, {"name": "c"}]],
        "triggers": [[1, {"name": "first"}], [1, {"name": "second"}]]
    })").get<Effect>();
    ASSERT_EQ(effect.inputs().size(), 2u);
    EXPECT_EQ(effect.inputs().at(5).name(), "a");
    ASSERT_EQ(effect.triggers().size(), 1u);
    EXPECT_EQ(effect.triggers().at(1).name(), "first");
}

TEST_F(EffectTest, PairIdsThatAreNoUnsignedNumbersReadAsTheNullId) {
    // These are pieces of JSON text that go into the document as they stand, so the first one is
    // the string "5" and not the number 5.
    const char* ids[] = {R"("5")", "-1", "2.5", "null", "{}"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        Effect effect = Json::parse(std::string(R"({"inputs": [[)") + id + R"(, {"name": "x"}]], "triggers": [[)" +
                                    id + R"(, {"name": "y"}]]})")
                            .get<Effect>();
        // The entry is kept under the null id; an unusable id doesn't discard it or stop the read.
        ASSERT_EQ(effect.inputs().count(id_t()), 1u);
        EXPECT_EQ(effect.inputs().at(id_t()).name(), "x");
        ASSERT_EQ(effect.triggers().count(id_t()), 1u);
    }
}

TEST_F(EffectTest, ReadingFailuresLeaveTheEffectUnchanged) {
    struct Row {
        const char* name;
        const char* json;
        const char* message;
    };
    // Each message is a fragment that the error text has to contain. The resources row has good
    // inputs before the bad part, so nothing may be stored until the whole document has been read.
    // 4294967301 is 2^32 + 5 and would turn into id 5 if cut to 32 bits; 18446744073709551615
    // would turn into 4294967295. The last row's node id does fit 32 bits and is refused by the
    // scene's own bound.
    const Row rows[] = {
        {"array document", "[]", "cannot use value() with array"},
        {"flag of the wrong type", R"({"3d": 1})", "type must be boolean"},
        {"inputs not an array", R"({"inputs": {"5": {"name": "x"}}})", "type must be array, but is object"},
        {"pair not an array", R"({"triggers": [{"name": "x"}]})", "type must be array, but is object"},
        {"pair of one element", R"({"triggers": [[1]]})", "array index 1 is out of range"},
        {"name not a string", R"({"inputs": [[1, {"name": 3}]]})", "type must be string"},
        {"bad resources after good inputs", R"({"inputs": [[1, {"name": "x"}]], "resources": []})",
         "type must be object"},
        {"input id above 32 bits", R"({"inputs": [[4294967301, {"name": "x"}]]})",
         "Effect input id 4294967301 exceeds the largest id 4294967295"},
        {"trigger id above 32 bits", R"({"triggers": [[18446744073709551615, {"name": "x"}]]})",
         "Effect trigger id 18446744073709551615 exceeds"},
        {"node id out of bounds", R"({"scene": [{"id": 4294967294, "node_type": "group"}]})", "Scene node id"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect = sceneEffect();
        effect.inputs()[3] = EffectInput("kept", VariantValue::Int(3));
        // The written form serves as a snapshot, so one comparison after the failure covers the
        // scene, the maps and the flag together.
        Json before = effect;
        try {
            Json::parse(row.json).get_to(effect);
            // This records a failure without throwing, so the broad catch below can't swallow it.
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(Json(effect), before);
    }
}

TEST_F(EffectTest, InputAndTriggerCountsAreBounded) {
    for (const char* key : {"inputs", "triggers"}) {
        SCOPED_TRACE(key);
        // Inputs and triggers have separate limits, so pick the one that belongs to the key.
        std::size_t limit = std::string(key) == "inputs" ? Effect::maxFileInputCount : Effect::maxFileTriggerCount;
        Json pairs = Json::array();
        // The ids must differ, since repeated ids collapse into one entry and the size check below
        // would come out short. An empty object is enough for an entry.
        for (std::size_t id = 0; id < limit; ++id) {
            pairs.push_back(Json::array({id, Json::object()}));
        }
        Json document = {{key, pairs}};
        // Only one of the two keys is in the document, so the other map is empty and the sum is
        // the size of the one being tested. Exactly the limit is still accepted.
        EXPECT_EQ(document.get<Effect>().inputs().size() + document.get<Effect>().triggers().size(), limit);
        // One more pair with the next unused id takes the count to limit + 1, the smallest that is
        // refused.
        document[key].push_back(Json::array({limit, Json::object()}));
        try {
            (void)document.get<Effect>();
            ADD_FAILURE() << "no exception";
        } catch (const DeserializationException& error) {
            // The message has to name both numbers, the count found and the limit.
            EXPECT_NE(std::string(error.what()).find("count " + std::to_string(limit + 1) + " exceeds the limit " +
                                                     std::to_string(limit)),
                      std::string::npos)
                << error.what();
        }
    }
}

}
}
