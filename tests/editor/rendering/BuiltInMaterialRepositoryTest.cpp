/*
 * Checks the editor's built-in materials and the parameter table they draw from. A repository
 * fills itself with twelve materials on construction and publishes itself through a static
 * instance pointer, so two can't exist at once. Each test therefore builds its own local
 * repository or reads the static tables alone, and the local one has to be gone before the next
 * test starts. Parameters have fixed numeric ids, and the tests compare materials by sets of
 * these.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/ShaderSources.h"

using emberlume::BlendMode;
using emberlume::ParticleRendererType;
using emberlume::VariantParameter;
using lumeditor::rendering::BuiltInMaterialRepository;
using lumeditor::rendering::ShaderSources;

namespace {

// Reduces a material's parameters to their plain ids. A set makes the comparison independent of
// the order in which the parameters were listed, and gtest can print it when it differs.
std::set<std::uint32_t> parameterIds(const lumeditor::rendering::BuiltInMaterial& material) {
    std::set<std::uint32_t> ids;
    for (const auto& [id, definition] : material.parameters()) {
        ids.insert(id.value());
    }
    return ids;
}

// Ids expected for each kind of material, as numbered in the shared table tested below. Texture,
// color blend mode and emission (0, 10, 20) are common to all six sets. Ids 30 to 36 are the
// sprite sheet and its animation, so they appear in the sprite sets alone.
const std::set<std::uint32_t> spriteUnlitIds{0, 10, 20, 30, 31, 32, 33, 34, 35, 36, 40, 41, 42, 43};
// A lit set is its unlit counterpart plus roughness and metallic (21 and 22).
const std::set<std::uint32_t> spriteLitIds{0, 10, 20, 21, 22, 30, 31, 32, 33, 34, 35, 36, 40, 41, 42, 43};
// Trails and alpha-blended meshes: soft particles and distance fade (40 to 43), but no sprite
// sheet.
const std::set<std::uint32_t> depthFadingUnlitIds{0, 10, 20, 40, 41, 42, 43};
const std::set<std::uint32_t> depthFadingLitIds{0, 10, 20, 21, 22, 40, 41, 42, 43};
// Meshes with blending off, which have no fade parameters either.
const std::set<std::uint32_t> opaqueUnlitIds{0, 10, 20};
const std::set<std::uint32_t> opaqueLitIds{0, 10, 20, 21, 22};

}

// The order is part of the expectation, since materials are compared by index. It also matches the
// defaults tested below: the first sprite, trail and mesh in this list are the ones firstOfType
// returns.
TEST(BuiltInMaterialRepository, RegistersTheTwelveMaterialsInOrder) {
    struct Row {
        std::string name;
        ParticleRendererType type;
        BlendMode blendMode;
        // Points at the shared source, so the table doesn't copy shader text. The comparison below
        // dereferences it and is by content. Lit trails and lit meshes share one source, while lit
        // sprites have their own.
        const std::string* shaderCode;
        const std::set<std::uint32_t>* ids;
    };
    const std::vector<Row> rows{
        {"SpriteUnlitAlpha", ParticleRendererType::sprite, BlendMode::normal,
         &ShaderSources::spriteUnlitMaterialShaderSource, &spriteUnlitIds},
        {"SpriteUnlitAdditive", ParticleRendererType::sprite, BlendMode::additive,
         &ShaderSources::spriteUnlitMaterialShaderSource, &spriteUnlitIds},
        {"TrailUnlitAlpha", ParticleRendererType::trail, BlendMode::normal,
         &ShaderSources::trailUnlitMaterialShaderSource, &depthFadingUnlitIds},
        {"TrailUnlitAdditive", ParticleRendererType::trail, BlendMode::additive,
         &ShaderSources::trailUnlitMaterialShaderSource, &depthFadingUnlitIds},
        {"MeshUnlit", ParticleRendererType::mesh, BlendMode::off, &ShaderSources::meshUnlitMaterialShaderSource,
         &opaqueUnlitIds},
        {"MeshUnlitAlpha", ParticleRendererType::mesh, BlendMode::normal,
         &ShaderSources::meshUnlitMaterialShaderSource, &depthFadingUnlitIds},
        {"SpriteLitAlpha", ParticleRendererType::sprite, BlendMode::normal,
         &ShaderSources::spriteLitMaterialShaderSource, &spriteLitIds},
        {"SpriteLitAdditive", ParticleRendererType::sprite, BlendMode::additive,
         &ShaderSources::spriteLitMaterialShaderSource, &spriteLitIds},
        {"TrailLitAlpha", ParticleRendererType::trail, BlendMode::normal, &ShaderSources::litMaterialShaderSource,
         &depthFadingLitIds},
        {"TrailLitAdditive", ParticleRendererType::trail, BlendMode::additive, &ShaderSources::litMaterialShaderSource,
         &depthFadingLitIds},
        {"MeshLit", ParticleRendererType::mesh, BlendMode::off, &ShaderSources::litMaterialShaderSource,
         &opaqueLitIds},
        {"MeshLitAlpha", ParticleRendererType::mesh, BlendMode::normal, &ShaderSources::litMaterialShaderSource,
         &depthFadingLitIds},
    };
    BuiltInMaterialRepository repository;
    const auto& materials = repository.materials();
    // Has to be an ASSERT: the loop indexes materials by the row number and would read past the
    // end of a shorter list.
    ASSERT_EQ(materials.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(materials[i].name(), rows[i].name);
        EXPECT_EQ(materials[i].type(), rows[i].type);
        EXPECT_EQ(materials[i].blendMode(), rows[i].blendMode);
        EXPECT_EQ(materials[i].shaderCode(), *rows[i].shaderCode);
        EXPECT_EQ(parameterIds(materials[i]), *rows[i].ids);
        // Compares addresses, so find has to return the stored material itself and not a copy or
        // another one of the same name.
        EXPECT_EQ(repository.find(rows[i].name), &materials[i]);
        // Looks each parameter up by name in the static tables, so a material can't carry an id or
        // a definition that deviates from the shared one.
        for (const auto& [id, definition] : materials[i].parameters()) {
            EXPECT_EQ(BuiltInMaterialRepository::builtInMaterialParameterIds.at(definition.name()), id);
            EXPECT_EQ(BuiltInMaterialRepository::builtInMaterialParameters.at(definition.name()), definition);
        }
    }
    // Says outright what the rows imply, that no built-in material blends subtractively.
    EXPECT_TRUE(std::none_of(materials.begin(), materials.end(),
                             [](const auto& m) { return m.blendMode() == BlendMode::subtractive; }));
}

TEST(BuiltInMaterialRepository, FindsByExactNameAndDefaultsPerRendererType) {
    BuiltInMaterialRepository repository;
    // One name that exists and near misses of it: empty, wrong case, a trailing space and a mere
    // prefix.
    const std::vector<std::pair<std::string, bool>> names{
        {"MeshLit", true}, {"", false}, {"meshlit", false}, {"MESHLIT", false}, {"MeshLit ", false},
        {"Mesh", false}};
    for (const auto& [name, found] : names) {
        // The quotes make the empty name and the trailing space visible in a failure message.
        SCOPED_TRACE("\"" + name + "\"");
        EXPECT_EQ(repository.find(name) != nullptr, found);
    }
    const std::vector<std::pair<ParticleRendererType, std::string>> defaults{
        {ParticleRendererType::sprite, "SpriteUnlitAlpha"},
        {ParticleRendererType::trail, "TrailUnlitAlpha"},
        {ParticleRendererType::mesh, "MeshUnlit"}};
    for (const auto& [type, name] : defaults) {
        SCOPED_TRACE(name);
        // Stops before the next line would dereference a null pointer.
        ASSERT_NE(repository.firstOfType(type), nullptr);
        EXPECT_EQ(repository.firstOfType(type)->name(), name);
    }
    // 7 is a renderer type no material has. The answer is null, not a fallback material, so
    // callers have to check for it.
    EXPECT_EQ(repository.firstOfType(static_cast<ParticleRendererType>(7)), nullptr);
}

// Rebuilds all sixteen definitions with the same factory functions and compares them with the
// static table. No repository is needed, as both tables are static.
TEST(BuiltInMaterialRepository, SharedParameterTable) {
    using Value = VariantParameter::Value;
    struct Row {
        std::string name;
        std::uint32_t id;
        // The type of the default value, checked apart from the whole definition so that a wrong
        // type shows up as such.
        Value::Type type;
        VariantParameter expected;
    };
    // Serves as both default and minimum of the emission color.
    const glm::dvec3 zero(0.0);
    const std::vector<Row> rows{
        {"MainTexture", 0, Value::type_resource_image, VariantParameter::ImageResourceParameter("MainTexture")},
        {"ColorBlendMode", 10, Value::type_enum,
         VariantParameter::EnumParameter("ColorBlendMode", 0,
                                         {"blend_multiply", "blend_add", "blend_subtract", "blend_difference",
                                          "blend_screen", "blend_overlay", "blend_lighten", "blend_darken",
                                          "blend_coloronly"})},
        {"Emission", 20, Value::type_float3,
         VariantParameter::Float3Parameter("Emission", zero, zero, glm::dvec3(1000.0))},
        {"Roughness", 21, Value::type_float, VariantParameter::FloatParameter("Roughness", 0.5, 0, 1)},
        {"Metallic", 22, Value::type_float, VariantParameter::FloatParameter("Metallic", 0, 0, 1)},
        {"SpriteSheetRowNumber", 30, Value::type_int, VariantParameter::IntParameter("SpriteSheetRowNumber", 1, 1, 1000)},
        {"SpriteSheetColumnNumber", 31, Value::type_int,
         VariantParameter::IntParameter("SpriteSheetColumnNumber", 1, 1, 1000)},
        {"SpriteSheetOrigin", 32, Value::type_enum,
         VariantParameter::EnumParameter("SpriteSheetOrigin", 0, {"origin_bl", "origin_br", "origin_tl", "origin_tr"})},
        {"SpriteAnimationNumFrames", 33, Value::type_int,
         VariantParameter::IntParameter("SpriteAnimationNumFrames", 1, 1, 1000)},
        {"SpriteAnimationStartFrame", 34, Value::type_int,
         VariantParameter::IntParameter("SpriteAnimationStartFrame", 0, 0, 1000)},
        {"SpriteAnimationDuration", 35, Value::type_float,
         VariantParameter::FloatParameter("SpriteAnimationDuration", 1, 0, 1000)},
        {"SpriteAnimationLoop", 36, Value::type_bool, VariantParameter::BoolParameter("SpriteAnimationLoop", false)},
        {"SoftParticles", 40, Value::type_bool, VariantParameter::BoolParameter("SoftParticles", false)},
        {"SoftParticleTransition", 41, Value::type_float,
         VariantParameter::FloatParameter("SoftParticleTransition", 0.1, 0, 1)},
        {"DistanceFade", 42, Value::type_bool, VariantParameter::BoolParameter("DistanceFade", false)},
        {"DistanceFadeTransition", 43, Value::type_float,
         VariantParameter::FloatParameter("DistanceFadeTransition", 0.1, 0, 10)},
    };
    // Equal sizes and a successful lookup of each distinct name below mean that neither table has
    // an extra entry.
    ASSERT_EQ(BuiltInMaterialRepository::builtInMaterialParameterIds.size(), rows.size());
    ASSERT_EQ(BuiltInMaterialRepository::builtInMaterialParameters.size(), rows.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BuiltInMaterialRepository::builtInMaterialParameterIds.at(row.name).value(), row.id);
        const auto& definition = BuiltInMaterialRepository::builtInMaterialParameters.at(row.name);
        EXPECT_EQ(definition.name(), row.name);
        EXPECT_EQ(definition.def().type(), row.type);
        EXPECT_EQ(definition, row.expected);
    }
    // The largest enum value isn't passed to the factory, it follows from the list of options:
    // nine blend modes count from 0 to 8, four origins from 0 to 3.
    EXPECT_EQ(BuiltInMaterialRepository::builtInMaterialParameters.at("ColorBlendMode").max().valueEnum(), 8);
    EXPECT_EQ(BuiltInMaterialRepository::builtInMaterialParameters.at("SpriteSheetOrigin").max().valueEnum(), 3);
}

// Default values have to cover exactly the material's own parameters, and for sprites the numbers
// used as divisors must not start at zero.
TEST(BuiltInMaterialRepository, DefaultValuesKeepSpriteSheetDivisorsPositive) {
    BuiltInMaterialRepository repository;
    for (const auto& material : repository.materials()) {
        SCOPED_TRACE(material.name());
        auto values = material.defaultValues();
        // Equal sizes plus a lookup of each id below leave no room for a value without a
        // parameter.
        EXPECT_EQ(values.size(), material.parameters().size());
        for (const auto& [id, definition] : material.parameters()) {
            EXPECT_EQ(values.at(id), definition.def());
        }
        // The other materials lack these ids, and at() would throw for them.
        if (material.type() == ParticleRendererType::sprite) {
            // Rows, columns, frame count and duration start at 1. The start frame (34) is left
            // out, since its default is 0.
            EXPECT_EQ(values.at(emberlume::id_t(30)).valueInt(), 1);
            EXPECT_EQ(values.at(emberlume::id_t(31)).valueInt(), 1);
            EXPECT_EQ(values.at(emberlume::id_t(33)).valueInt(), 1);
            EXPECT_EQ(values.at(emberlume::id_t(35)).valueFloat(), 1.0);
        }
    }
}

TEST(BuiltInMaterialRepository, OneRepositoryAtATime) {
    // Holds as long as the tests before this one have destroyed their repositories.
    EXPECT_EQ(BuiltInMaterialRepository::instance, nullptr);
    {
        BuiltInMaterialRepository first;
        EXPECT_EQ(BuiltInMaterialRepository::instance, &first);
        // A try block instead of EXPECT_THROW, because the message is compared too.
        try {
            BuiltInMaterialRepository second;
            ADD_FAILURE() << "a second repository was created";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Built-in material repository is already initialized");
        }
        // The failed attempt must neither replace nor clear the pointer to the repository that is
        // still alive.
        EXPECT_EQ(BuiltInMaterialRepository::instance, &first);
        EXPECT_EQ(first.materials().size(), 12u);
    }
    // Destroying the repository frees the slot: a restarted application gets a fresh one.
    EXPECT_EQ(BuiltInMaterialRepository::instance, nullptr);
    auto again = std::make_unique<BuiltInMaterialRepository>();
    EXPECT_EQ(BuiltInMaterialRepository::instance, again.get());
    EXPECT_EQ(again->materials().size(), 12u);
}

TEST(BuiltInMaterialRepository, AddRefusesUnknownParameterNames) {
    BuiltInMaterialRepository repository;
    // "Emission" is known and comes first, "Gloss" is not. The call has to fail as a whole, so the
    // next check finds twelve materials and no half-built one.
    EXPECT_THROW(repository.add("Broken", ParticleRendererType::sprite, BlendMode::normal, "", {"Emission", "Gloss"}),
                 std::out_of_range);
    EXPECT_EQ(repository.materials().size(), 12u);
    // A repeated name is no error and collapses into one parameter: three names give the ids 20
    // and 22.
    repository.add("Twice", ParticleRendererType::mesh, BlendMode::off, "code", {"Emission", "Emission", "Metallic"});
    // Needed before back(), which then refers to the new material, as additions go to the end.
    ASSERT_EQ(repository.materials().size(), 13u);
    EXPECT_EQ(parameterIds(repository.materials().back()), (std::set<std::uint32_t>{20, 22}));
    EXPECT_EQ(repository.find("Twice"), &repository.materials().back());
}
