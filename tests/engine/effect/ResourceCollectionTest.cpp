/*
 * Exercises ResourceCollection, which keeps images, meshes, materials and vector fields in
 * separate maps keyed by resource id. Small builders each make one resource, sample() combines
 * them, and expectSameAsSample() compares a collection with a newly built sample after copying, a
 * round trip or a failed read. The writing tests require text that does not depend on map order;
 * the reading tests fix what happens to missing keys, bad values and several bad maps at once.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/ResourceCollection.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using test::keysOf;

// The six bytes are two pixels of three channels. The shade goes into the first channel of one
// pixel and the second channel of the other, so images of different shade compare unequal.
ImageResource image(const std::string& name, std::uint8_t shade) {
    const std::uint8_t pixels[6] = {shade, 0, 0, 0, shade, 0};
    return ImageResource(name, 2, 1, 3, ColorSpace::srgb, pixels);
}

MeshResource triangle() {
    MeshResource mesh("triangle");
    // Faces are indices into the positions, three to a triangle: index 2 picks (0, 1, 0).
    mesh.faces() = {0, 1, 2};
    mesh.positions() = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    return mesh;
}

VectorFieldResource wind() {
    Grid3d<glm::dvec3> grid(1, 1, 2);
    // Sets one of the two cells and leaves the other as constructed, so the cells differ. The
    // components are exact in binary and can be compared without a tolerance.
    grid.cell(0, 0, 1) = glm::dvec3(0.5, -1.0, 2.0);
    return VectorFieldResource("wind", grid);
}

ResourceCollection sample() {
    ResourceCollection resources;
    // b goes in before a, whereas the writing test expects a first. The keys also differ from the
    // resources' own names: "images/a.png" holds an image named "a".
    resources.images().emplace("images/b.png", image("b", 200));
    resources.images().emplace("images/a.png", image("a", 100));
    resources.meshes().emplace("meshes/tri.obj", triangle());
    resources.materials().emplace("materials/glow", MaterialResource("Glow", BlendMode::additive, LightingMode::lit,
                                                                     ShaderGraph()));
    resources.vectorFields().emplace("fields/wind.fga", wind());
    return resources;
}

void expectSameAsSample(const ResourceCollection& resources) {
    auto expected = sample();
    EXPECT_EQ(resources.images(), expected.images());
    EXPECT_EQ(resources.meshes(), expected.meshes());
    EXPECT_EQ(resources.vectorFields(), expected.vectorFields());
    // Materials are compared by selected fields, unlike the other three maps. The size check rules
    // out additional materials, and the lookup below throws if the expected id is absent.
    ASSERT_EQ(resources.materials().size(), 1u);
    const auto& material = resources.material("materials/glow");
    EXPECT_EQ(material.name(), "Glow");
    EXPECT_EQ(material.blendMode(), BlendMode::additive);
    EXPECT_EQ(material.lightingMode(), LightingMode::lit);
}

// --- Lookups ---

TEST(ResourceCollection, LookupsSearchTheirOwnKindOnly) {
    auto resources = sample();
    // Puts an id into the mesh map alone, so asking for an image with that id must throw and not
    // find the mesh.
    resources.meshes().emplace("shared", triangle());
    EXPECT_EQ(resources.image("images/a.png").name(), "a");
    EXPECT_EQ(resources.mesh("shared").name(), "triangle");
    EXPECT_THROW((void)resources.image("shared"), std::out_of_range);
    EXPECT_THROW((void)resources.material("images/a.png"), std::out_of_range);
    // as_const selects the const overload. "wind" is the resource's name, not its id, so the
    // lookup throws; the id "fields/wind.fga" finds it.
    EXPECT_THROW((void)std::as_const(resources).vectorField("wind"), std::out_of_range);
    EXPECT_EQ(std::as_const(resources).vectorField("fields/wind.fga").name(), "wind");
}

TEST(ResourceCollection, ConstructorCopiesTheFourMapsInOrder) {
    auto source = sample();
    // The argument order (images, meshes, materials, vector fields) is also the order of the
    // written keys.
    ResourceCollection resources(source.images(), source.meshes(), source.materials(), source.vectorFields());
    expectSameAsSample(resources);
    EXPECT_TRUE(ResourceCollection().images().empty());
}

// --- Writing ---

TEST(ResourceCollection, WritesFourObjectsWithMembersSortedById) {
    Json j = sample();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"images", "meshes", "materials", "vector_fields"}));
    EXPECT_EQ(keysOf(j["images"]), (std::vector<std::string>{"images/a.png", "images/b.png"}));
    EXPECT_EQ(j["images"]["images/a.png"], Json(image("a", 100)));
    EXPECT_EQ(j["materials"]["materials/glow"]["blend_mode"], "additive");
    // Empty maps are still written, as empty objects, so the four keys are present even for an
    // empty collection.
    EXPECT_EQ(Json(ResourceCollection()).dump(), R"({"images":{},"meshes":{},"materials":{},"vector_fields":{}})");
}

TEST(ResourceCollection, SameResourcesGiveTheSameTextWhateverTheirInsertionOrder) {
    ResourceCollection forward;
    ResourceCollection backward;
    // Both collections receive the same 50 ids in opposite order: for i = 0 one gets mesh0 and the
    // other mesh49.
    for (int i = 0; i < 50; ++i) {
        forward.meshes().emplace("mesh" + std::to_string(i), triangle());
        backward.meshes().emplace("mesh" + std::to_string(49 - i), triangle());
    }
    // A different bucket count can change the iteration order of a hash map even when the contents
    // are equal, so the writer cannot rely on that order and has to sort.
    backward.meshes().rehash(512);
    EXPECT_EQ(Json(forward).dump(), Json(backward).dump());
}

TEST(ResourceCollection, ResourcesSurviveARoundTrip) {
    auto read = Json(sample()).get<ResourceCollection>();
    expectSameAsSample(read);
}

// --- Reading ---

TEST(ResourceCollection, MissingKeysGiveEmptyMaps) {
    // Starts from a filled collection to show that reading replaces it: maps whose keys are
    // missing end up empty and do not keep their old entries.
    auto resources = sample();
    from_json(Json({{"images", Json(sample())["images"]}}), resources);
    EXPECT_EQ(resources.images(), sample().images());
    EXPECT_TRUE(resources.meshes().empty());
    EXPECT_TRUE(resources.materials().empty());
    EXPECT_TRUE(resources.vectorFields().empty());
}

TEST(ResourceCollection, FailedReadsLeaveAllFourMapsAsTheyWere) {
    Json good = sample();
    struct Row {
        const char* name;
        Json document;
        std::string message;
    };
    // Copies the complete valid document and spoils a single key, so the expected message can be
    // traced to that map.
    auto withKey = [&good](const char* key, Json value) {
        Json document = good;
        document[key] = std::move(value);
        return document;
    };
    const std::vector<Row> rows = {
        {"not an object", Json::array(), "type must be object, but is array"},
        {"images as an array", withKey("images", Json::array()), "type must be object, but is array"},
        {"image without data", withKey("images", {{"x", {{"name", "x"}, {"width", 1}}}}), "data"},
        {"mesh without payloads", withKey("meshes", {{"m", {{"name", "m"}}}}), "faces"},
        {"material with a numeric name", withKey("materials", {{"m", {{"name", 3}}}}), "type must be string"},
        {"vector field without field", withKey("vector_fields", {{"v", {{"name", "v"}}}}), "field"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new filled collection, so damage done by one failed read cannot carry
        // over into the next row.
        auto resources = sample();
        try {
            from_json(row.document, resources);
            ADD_FAILURE() << "read succeeded";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        expectSameAsSample(resources);
    }
}

// Vector fields, materials, meshes, images: with several bad maps the first of these fails.
TEST(ResourceCollection, ReadsTheMapsFromVectorFieldsToImages) {
    struct Row {
        const char* name;
        Json document;
        std::string message;
    };
    // The type named in the message shows which map was read first. In the second row materials is
    // a string and vector_fields a number, so "but is number" can only come from vector_fields. In
    // the last row images is a boolean, so "but is string" points to meshes.
    const std::vector<Row> rows = {
        {"vector fields before images", {{"images", 1}, {"vector_fields", 2}}, "but is number"},
        {"vector fields before materials", {{"materials", "x"}, {"vector_fields", 2}}, "but is number"},
        {"materials before meshes", {{"meshes", 1}, {"materials", "x"}}, "but is string"},
        {"meshes before images", {{"images", true}, {"meshes", "x"}}, "but is string"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResourceCollection resources;
        try {
            from_json(row.document, resources);
            ADD_FAILURE() << "read succeeded";
        } catch (const Json::type_error& error) {
            // Only the library's type_error is caught; an exception of another kind would escape
            // the loop and fail the test.
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
    }
}

}
}
