/*
 * Checks the shader texts without a graphics context: how placeholders are filled, how the texts
 * begin, and whether the programs made from them link in glslangValidator. The program tests take
 * rows from the shared table, pass their stages to the validator and compare the block sizes and
 * member offsets in its report with the C++ layouts. Members found are gathered over several
 * programs, because one program need not use every block. The final test instead assembles its own
 * programs, from the texts as the pipeline and the material preview classes name them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/editor/rendering/GlslangReflection.h"
#include "tests/editor/rendering/ShaderProgramTable.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "editor/rendering/MaterialRenderer.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "editor/rendering/ShaderSources.h"
#include "engine/asset/ImageEffectSettings.h"

using lumeditor::rendering::BuiltInMaterialRepository;
using lumeditor::rendering::ShaderSources;
using lumeditor::test::GlslangReport;
using lumeditor::test::ShaderStageSource;
using lumeditor::test::validateProgram;
using namespace lumeditor::test;

namespace {

// The block members as glslangValidator names them: the first element of an array of
// structures is "array.member", an array of vectors goes by its plain name.
std::string reflectionName(std::string name) {
    // Only the first "[0]" goes: "u_LightSources[0].position" becomes "u_LightSources.position"
    // and "u_ParameterFloat[0]" becomes "u_ParameterFloat". A name with another index, such as
    // "u_LightSources[7].type", stays as it is.
    auto bracket = name.find("[0]");
    if (bracket != std::string::npos) {
        name.erase(bracket, 3);
    }
    return name;
}

// Checks every fixed block the program uses against the C++ layouts; returns the members
// the program reflected, so a caller can check that all of them were seen somewhere.
std::set<std::string> expectFixedBlockLayouts(const GlslangReport& report) {
    std::set<std::string> seen;
    for (const auto& layout : lumeditor::rendering::pipelineUniformBlockLayouts()) {
        auto block = report.blockSizes.find(layout.name);
        // A block the program does not contain is no failure here; callers that need it check the
        // returned set or the report themselves.
        if (block == report.blockSizes.end()) {
            continue;
        }
        // The size must match exactly, whereas the OpenGL check also accepts a size padded to the
        // next 16-byte row.
        EXPECT_EQ(block->second, static_cast<int>(layout.size)) << layout.name;
        for (std::size_t i = 0; i < layout.memberCount; ++i) {
            auto member = report.memberOffsets.find(reflectionName(layout.members[i].name));
            if (member != report.memberOffsets.end()) {
                EXPECT_EQ(member->second, static_cast<int>(layout.members[i].offset)) << layout.members[i].name;
                // The set keeps the name from the C++ layout, not the reflected one, so the tests
                // below ask for "u_LightSources[0].position" with its index.
                seen.insert(layout.members[i].name);
            }
        }
    }
    return seen;
}

}

TEST(ShaderCodeGeneration, FillsEachPlaceholderInTurn) {
    const std::string& common = ShaderSources::commonShaderSource;
    struct Row {
        std::string name;
        std::string source;
        std::string mainCode;
        std::string parameterCode;
        std::string expected;
    };
    // The expected texts pin down the order of the steps: {main} is replaced last. A parameter
    // code of "{main}" is therefore itself replaced and gives "M", while main code that contains
    // "{main}" stays in the result. Empty parameter code does not leave a gap but inserts "int
    // lumt_dummy_;".
    const std::vector<Row> rows{
        {"all three once, empty parameters", "A{common}B{parameter}C{main}D", "X", "",
         "A" + common + "Bint lumt_dummy_;CXD"},
        {"parameter code given", "{parameter}", "", "float p;", "float p;"},
        {"every occurrence", "{main}-{main}", "M", "", "M-M"},
        {"no placeholder", "void main() {}", "M", "P", "void main() {}"},
        {"inserted main code is not scanned again", "{main}", "{main}", "", "{main}"},
        {"later steps scan earlier insertions", "{parameter}", "M", "{main}", "M"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The arguments go in as source, main code, parameter code; the last two are both strings,
        // so swapping them would compile without complaint.
        EXPECT_EQ(ShaderSources::generateShaderCode(row.source, row.mainCode, row.parameterCode), row.expected);
    }
}

TEST(ShaderSourceTexts, BeginWithTheirVersionLine) {
    const std::vector<std::pair<std::string, const std::string*>> passAndParticleTexts{
        {"passthrough", &ShaderSources::passthroughVertexShaderSource},
        {"tone mapping", &ShaderSources::toneMappingFragmentShaderSource},
        {"bloom down", &ShaderSources::bloomDownsamplingFragmentShaderSource},
        {"bloom up", &ShaderSources::bloomUpsamplingFragmentShaderSource},
        {"final", &ShaderSources::finalFragmentShaderSource},
        {"fallback", &ShaderSources::fallbackFragmentShaderSource},
        {"line vertex", &ShaderSources::lineVertexShaderSource},
        {"line fragment", &ShaderSources::lineFragmentShaderSource},
        {"image effect template", &ShaderSources::postProcessShaderTemplate},
        {"sprite vertex", &ShaderSources::spriteVertexShaderSource},
        {"trail vertex", &ShaderSources::trailVertexShaderSource},
        {"trail geometry", &ShaderSources::trailGeometryShaderSource},
        {"mesh vertex", &ShaderSources::meshVertexShaderSource},
        {"unlit template", &ShaderSources::unlitShaderTemplate},
        {"lit template", &ShaderSources::litShaderTemplate},
    };
    for (const auto& [name, text] : passAndParticleTexts) {
        SCOPED_TRACE(name);
        // rfind with position 0 can only match at the very start, so this is a prefix test that
        // does not search the rest of the text. These texts open with a line break before the
        // version line.
        EXPECT_EQ(text->rfind("\n#version 330 core\n", 0), 0u);
    }
    BuiltInMaterialRepository repository;
    for (const auto& material : repository.materials()) {
        SCOPED_TRACE(material.name());
        // Built-in materials start directly with the version line, without the leading line break,
        // and pull in the shared functions right after it.
        EXPECT_EQ(material.shaderCode().rfind("#version 330 core\n{common}\n", 0), 0u);
    }
    // The shared text is inserted below the version line of another text, and GLSL allows nothing
    // but comments and white space before #version, so a second one there would break each program
    // that includes it.
    EXPECT_EQ(ShaderSources::commonShaderSource.find("#version"), std::string::npos);
    EXPECT_EQ(ShaderSources::commonShaderSource.find("uniform"), std::string::npos);
}

TEST(ShaderPrograms, PassProgramsLinkWithTheFixedBlockLayouts) {
    std::set<std::string> seen;
    for (const auto& row : passPrograms()) {
        SCOPED_TRACE(row.name);
        auto report = validateProgram(row.stages);
        EXPECT_TRUE(report.linked) << report.log;
        seen.merge(expectFixedBlockLayouts(report));
    }
    // Members that no program reflects are skipped during the comparison, so without these checks
    // the loop could pass without having compared a single offset.
    EXPECT_TRUE(seen.contains("u_ParameterFloat[0]"));
    EXPECT_TRUE(seen.contains("u_ParameterInt[0]"));
    EXPECT_TRUE(seen.contains("u_CameraPosition"));
}

TEST(ShaderPrograms, MaterialTemplatesLinkWithEveryRenderer) {
    std::set<std::string> seen;
    for (const auto& row : materialTemplatePrograms()) {
        SCOPED_TRACE(row.name);
        auto report = validateProgram(row.stages);
        EXPECT_TRUE(report.linked) << report.log;
        // The index operator adds a missing key with the value 0, so a program without this block
        // fails as 0 against 88 instead of throwing.
        EXPECT_EQ(report.blockSizes["ub_ParticleType"], 88);
        seen.merge(expectFixedBlockLayouts(report));
    }
    // Each name has to turn up in at least one of the rows, not in all of them: the set is the
    // union over every renderer and both templates.
    for (const char* member : {"u_LightSources[0].position", "u_LightSources[0].direction", "u_LightSources[0].type",
                               "u_LightSources[0].spotAngleAttenuation", "u_AmbientLight", "u_TrailTextureTiling",
                               "u_EmitterOrientation", "u_Pivot", "u_Offset"}) {
        EXPECT_TRUE(seen.contains(member)) << member;
    }
}

TEST(ShaderPrograms, TheValidatorRejectsABrokenMaterial) {
    // The identifier is declared nowhere, so the fragment stage cannot compile. Requiring its name
    // in the log ties the rejection to this error and not to some unrelated trouble with the
    // validator.
    auto report = validateProgram(rendererStages(emberlume::ParticleRendererType::sprite,
                                                 filled(ShaderSources::unlitShaderTemplate, "out_Color = missing;")));
    EXPECT_FALSE(report.linked);
    EXPECT_NE(report.log.find("missing"), std::string::npos) << report.log;
}

TEST(ShaderPrograms, BuiltInMaterialsLinkWithTheirParameterBlocks) {
    using Offsets = std::map<std::string, int>;
    // Offsets follow std140 packing. u_Emission fills bytes 0 to 11, and the scalar after it may
    // use the rest of that 16-byte row, so u_ColorBlendMode sits at 12 and the others follow in
    // steps of 4.
    const Offsets spriteUnlit{{"u_Emission", 0},
                              {"u_ColorBlendMode", 12},
                              {"u_SpriteSheetRowNumber", 16},
                              {"u_SpriteSheetColumnNumber", 20},
                              {"u_SpriteSheetOrigin", 24},
                              {"u_SpriteAnimationNumFrames", 28},
                              {"u_SpriteAnimationStartFrame", 32},
                              {"u_SpriteAnimationDuration", 36},
                              {"u_SpriteAnimationLoop", 40},
                              {"u_SoftParticles", 44},
                              {"u_SoftParticleTransition", 48},
                              {"u_DistanceFade", 52},
                              {"u_DistanceFadeTransition", 56}};
    // Roughness and metallic come in ahead of the blend mode and push everything from there on
    // back by 8 bytes: u_ColorBlendMode moves from 12 to 20 and u_DistanceFadeTransition from 56
    // to 64.
    const Offsets spriteLit{{"u_Emission", 0},
                            {"u_Roughness", 12},
                            {"u_Metallic", 16},
                            {"u_ColorBlendMode", 20},
                            {"u_SpriteSheetRowNumber", 24},
                            {"u_SpriteSheetColumnNumber", 28},
                            {"u_SpriteSheetOrigin", 32},
                            {"u_SpriteAnimationNumFrames", 36},
                            {"u_SpriteAnimationStartFrame", 40},
                            {"u_SpriteAnimationDuration", 44},
                            {"u_SpriteAnimationLoop", 48},
                            {"u_SoftParticles", 52},
                            {"u_SoftParticleTransition", 56},
                            {"u_DistanceFade", 60},
                            {"u_DistanceFadeTransition", 64}};
    // Without the seven sprite sheet and animation members, 28 bytes fall away, so u_SoftParticles
    // moves from 44 to 16.
    const Offsets unlit{{"u_Emission", 0},    {"u_ColorBlendMode", 12},        {"u_SoftParticles", 16},
                        {"u_SoftParticleTransition", 20}, {"u_DistanceFade", 24}, {"u_DistanceFadeTransition", 28}};
    // The same 8-byte shift as between the two sprite layouts: u_SoftParticles goes from 16 to 24.
    const Offsets lit{{"u_Emission", 0},       {"u_Roughness", 12},     {"u_Metallic", 16},
                      {"u_ColorBlendMode", 20}, {"u_SoftParticles", 24}, {"u_SoftParticleTransition", 28},
                      {"u_DistanceFade", 32},  {"u_DistanceFadeTransition", 36}};
    // Twelve materials share four layouts, chosen by renderer and lighting; the alpha and additive
    // variants do not differ in their parameters. The pointers refer to the locals above, which
    // live until the test ends.
    const std::map<std::string, const Offsets*> expected{
        {"SpriteUnlitAlpha", &spriteUnlit}, {"SpriteUnlitAdditive", &spriteUnlit}, {"TrailUnlitAlpha", &unlit},
        {"TrailUnlitAdditive", &unlit},     {"MeshUnlit", &unlit},                 {"MeshUnlitAlpha", &unlit},
        {"SpriteLitAlpha", &spriteLit},     {"SpriteLitAdditive", &spriteLit},     {"TrailLitAlpha", &lit},
        {"TrailLitAdditive", &lit},         {"MeshLit", &lit},                     {"MeshLitAlpha", &lit}};

    auto rows = builtInMaterialPrograms();
    // Stops at once if the number of materials changes, since the table above has an entry for
    // exactly these twelve.
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto report = validateProgram(row.stages);
        EXPECT_TRUE(report.linked) << report.log;
        expectFixedBlockLayouts(report);
        // Throws for a name missing from the table, so a renamed material fails the test instead
        // of going unchecked.
        const auto& offsets = *expected.at(row.name);
        for (const auto& [member, offset] : offsets) {
            SCOPED_TRACE(member);
            // Has to stop the test, because the at() call below would throw for a missing member.
            // The materials after this one are then not checked.
            ASSERT_TRUE(report.memberOffsets.contains(member));
            EXPECT_EQ(report.memberOffsets.at(member), offset);
        }
        // The search is case-sensitive, which is what tells the two apart: "SpriteLitAlpha"
        // contains "Lit", while "SpriteUnlitAlpha" has only "lit". Unlit programs must not contain
        // the light block at all.
        bool isLit = row.name.find("Lit") != std::string::npos;
        EXPECT_EQ(report.blockSizes.contains("ub_LightSources"), isLit);
        // Every block ends on a 4-byte scalar.
        int lastOffset = 0;
        // The map is ordered by member name, not by offset, so the largest offset has to be
        // searched for; the last entry need not hold it.
        for (const auto& [member, offset] : offsets) {
            lastOffset = std::max(lastOffset, offset);
        }
        // The reported size ends right after the last member and is not rounded up to 16: the
        // unlit sprite layout gives 56 + 4 = 60, the lit mesh layout 36 + 4 = 40.
        EXPECT_EQ(report.blockSizes["ub_MaterialParameters"], lastOffset + 4);
    }
}

// The pipeline and the material preview compile the texts they name: each, in the program it
// belongs to, compiles and links (glslangValidator is the judge) and carries what marks it.
TEST(ShaderSourceTexts, PipelineAndPreviewNameTheTextsTheyCompile) {
    using lumeditor::rendering::HDREffectRenderingPipeline;
    using lumeditor::rendering::MaterialRenderer;
    using Pipeline = HDREffectRenderingPipeline;
    using Preview = MaterialRenderer;
    // Empty main and parameter code suit texts that bring their own main; {common} is still
    // filled, so a stage that uses the shared functions compiles.
    auto stage = [](const char* extension, const std::string& text) {
        return ShaderStageSource{extension, ShaderSources::generateShaderCode(text, "", "")};
    };
    // A material's worked example: an output node fed by a constant white colour.
    const std::string whiteMain = "out_Color = vec4(1.0);\n"
                                  "out_Emission = vec3(0.0);\n"
                                  "out_Roughness = 0.5;\n"
                                  "out_Metallic = 0.0;";
    auto material = [&](const std::string& templateText) {
        return ShaderStageSource{"frag", ShaderSources::generateShaderCode(templateText, whiteMain, "")};
    };
    // The shared functions alone, called from a main of their own.
    auto common = [](const std::string& text) {
        // The shared text has no version line and no entry point, so both are added around it. The
        // version line must come first, and the trivial main is there because a fragment stage
        // cannot link without one.
        return ShaderStageSource{"frag", "#version 330 core\n" + text +
                                             "\nout vec4 o_Color;\nvoid main() { o_Color = vec4(1.0); }\n"};
    };
    emberlume::ImageEffectSettings::loadEffectCollection();
    const auto& effectTypes = emberlume::ImageEffectSettings::effectCollection.effectTypes();
    // Must come before front(), which is undefined on an empty collection.
    ASSERT_FALSE(effectTypes.empty());
    const std::string imageEffectCode = effectTypes.front().code;

    struct Row {
        const char* name;
        std::vector<ShaderStageSource> stages;
        // Holds the text as its class names it, before filling, because markers such as "{main}"
        // and "{parameter}" are gone from the filled stages. As a reference it needs a string that
        // outlives the row, which the static members are.
        const std::string& text;
        const char* marker;
    };
    // One row per named text, so several rows compile the same program and differ only in the text
    // and marker they check. The preview's templates are linked with the pipeline's sprite and
    // mesh vertex stages.
    const std::vector<Row> rows{
        {"pipeline tone mapping",
         {stage("vert", Pipeline::passthroughVertexShaderSource), stage("frag", Pipeline::toneMappingFragmentShaderSource)},
         Pipeline::toneMappingFragmentShaderSource, "s_HdrTexture"},
        {"pipeline passthrough and final",
         {stage("vert", Pipeline::passthroughVertexShaderSource), stage("frag", Pipeline::finalFragmentShaderSource)},
         Pipeline::passthroughVertexShaderSource, "v_TextureCoord"},
        {"pipeline final", {stage("vert", Pipeline::passthroughVertexShaderSource),
                            stage("frag", Pipeline::finalFragmentShaderSource)},
         Pipeline::finalFragmentShaderSource, "s_Texture0"},
        {"pipeline bloom down",
         {stage("vert", Pipeline::passthroughVertexShaderSource),
          stage("frag", Pipeline::bloomDownsamplingFragmentShaderSource)},
         Pipeline::bloomDownsamplingFragmentShaderSource, "0.125"},
        {"pipeline bloom up",
         {stage("vert", Pipeline::passthroughVertexShaderSource),
          stage("frag", Pipeline::bloomUpsamplingFragmentShaderSource)},
         Pipeline::bloomUpsamplingFragmentShaderSource, "u_Viewport"},
        {"pipeline line vertex",
         {stage("vert", Pipeline::lineVertexShaderSource), stage("frag", Pipeline::lineFragmentShaderSource)},
         Pipeline::lineVertexShaderSource, "in_LinePosition"},
        {"pipeline line fragment",
         {stage("vert", Pipeline::lineVertexShaderSource), stage("frag", Pipeline::lineFragmentShaderSource)},
         Pipeline::lineFragmentShaderSource, "v_LinePosition"},
        {"pipeline sprite vertex",
         {stage("vert", Pipeline::spriteVertexShaderSource), stage("frag", Pipeline::fallbackFragmentShaderSource)},
         Pipeline::spriteVertexShaderSource, "ALIGNMENT_EMITTER"},
        {"pipeline fallback",
         {stage("vert", Pipeline::spriteVertexShaderSource), stage("frag", Pipeline::fallbackFragmentShaderSource)},
         Pipeline::fallbackFragmentShaderSource, "out_Color"},
        {"pipeline trail vertex",
         {stage("vert", Pipeline::trailVertexShaderSource), stage("geom", Pipeline::trailGeometryShaderSource),
          stage("frag", Pipeline::fallbackFragmentShaderSource)},
         Pipeline::trailVertexShaderSource, "in_DirectionToEdge"},
        {"pipeline trail geometry",
         {stage("vert", Pipeline::trailVertexShaderSource), stage("geom", Pipeline::trailGeometryShaderSource),
          stage("frag", Pipeline::fallbackFragmentShaderSource)},
         Pipeline::trailGeometryShaderSource, "EmitVertex"},
        {"pipeline mesh vertex",
         {stage("vert", Pipeline::meshVertexShaderSource), stage("frag", Pipeline::fallbackFragmentShaderSource)},
         Pipeline::meshVertexShaderSource, "in_Normal"},
        {"pipeline common", {common(Pipeline::commonShaderSource)}, Pipeline::commonShaderSource, "distributionGGX"},
        {"pipeline unlit template",
         {stage("vert", Pipeline::spriteVertexShaderSource), material(Pipeline::unlitShaderTemplate)},
         Pipeline::unlitShaderTemplate, "{main}"},
        {"pipeline lit template",
         {stage("vert", Pipeline::meshVertexShaderSource), material(Pipeline::litShaderTemplate)},
         Pipeline::litShaderTemplate, "ub_LightSources"},
        {"pipeline image effect template",
         {stage("vert", Pipeline::passthroughVertexShaderSource),
          ShaderStageSource{"frag", ShaderSources::generateShaderCode(Pipeline::postProcessShaderTemplate,
                                                                      imageEffectCode, "")}},
         Pipeline::postProcessShaderTemplate, "{main}"},
        {"preview passthrough and final",
         {stage("vert", Preview::passthroughVertexShaderSource), stage("frag", Preview::finalFragmentShaderSource)},
         Preview::passthroughVertexShaderSource, "v_TextureCoord"},
        {"preview final",
         {stage("vert", Preview::passthroughVertexShaderSource), stage("frag", Preview::finalFragmentShaderSource)},
         Preview::finalFragmentShaderSource, "s_Texture0"},
        {"preview common", {common(Preview::commonShaderSource)}, Preview::commonShaderSource, "distributionGGX"},
        {"preview unlit template",
         {stage("vert", Pipeline::spriteVertexShaderSource), material(Preview::unlitShaderTemplate)},
         Preview::unlitShaderTemplate, "{parameter}"},
        {"preview lit template",
         {stage("vert", Pipeline::meshVertexShaderSource), material(Preview::litShaderTemplate)},
         Preview::litShaderTemplate, "ub_LightSources"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A marker is a piece of text expected in that source, so a name bound to the wrong text
        // is noticed even if the program would still link.
        EXPECT_NE(row.text.find(row.marker), std::string::npos);
        const auto report = validateProgram(row.stages);
        EXPECT_TRUE(report.linked) << report.log;
    }
}
