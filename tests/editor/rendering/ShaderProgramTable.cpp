/*
 * Assembles the lists of vertex, geometry and fragment texts that make up the shader programs the
 * tests compile. Vertex and geometry texts have their placeholders filled as they are wrapped,
 * while a fragment text is wrapped as it stands, so a caller with a template must fill it first.
 * The list functions combine these wrappers: passes use fixed pairs, image effects insert their
 * code into one template, and materials get the stages their renderer type calls for. Each call
 * builds its rows anew and compiles nothing.
 */
#include "tests/editor/rendering/ShaderProgramTable.h"

#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/ShaderSources.h"
#include "engine/asset/ImageEffectSettings.h"

namespace lumeditor::test {

using rendering::BuiltInMaterialRepository;
using rendering::ShaderSources;

namespace {


// The shader graph's worked example: an output node fed by a constant white colour node,
// once as a plain node and once as a parameter node.
const char* const workedExampleMain = "\n"
                                      "vec4 v_0 = toLinearColor(vec4(1.000000, 1.000000, 1.000000, 1.000000));\n"
                                      "out_Color = v_0;\n"
                                      "out_Emission = vec3(0.000000, 0.000000, 0.000000);\n"
                                      "out_Roughness = 0.500000;\n"
                                      "out_Metallic = 0.000000;";
// Differs from the plain variant only in reading the colour from a variable, whose declaration
// comes from the parameter code below; the name has to match in both.
const char* const workedExampleParameterMain = "\n"
                                               "vec4 v_0 = toLinearColor(p_shader_node_color_1_0);\n"
                                               "out_Color = v_0;\n"
                                               "out_Emission = vec3(0.000000, 0.000000, 0.000000);\n"
                                               "out_Roughness = 0.500000;\n"
                                               "out_Metallic = 0.000000;";
const char* const workedExampleParameterCode = "vec4 p_shader_node_color_1_0;\n";

ShaderStageSource vertex(const std::string& source) {
    return {"vert", filled(source)};
}

ShaderStageSource geometry(const std::string& source) {
    return {"geom", filled(source)};
}

// Not filled here, because filling a template needs the main code and parameters, which the caller
// holds. A second filling would also replace any placeholder text left in the inserted code.
ShaderStageSource fragment(const std::string& source) {
    return {"frag", source};
}

}

// With both defaults empty, {main} vanishes and {parameter} becomes a dummy declaration, while
// {common} still receives the shared functions.
std::string filled(const std::string& source, const std::string& mainCode, const std::string& parameters) {
    return ShaderSources::generateShaderCode(source, mainCode, parameters);
}

// Each renderer's vertex stages with a fragment stage.
std::vector<ShaderStageSource> rendererStages(emberlume::ParticleRendererType type, const std::string& fragmentSource) {
    using emberlume::ParticleRendererType;
    switch (type) {
    case ParticleRendererType::trail:
        return {vertex(ShaderSources::trailVertexShaderSource), geometry(ShaderSources::trailGeometryShaderSource),
                fragment(fragmentSource)};
    case ParticleRendererType::mesh:
        return {vertex(ShaderSources::meshVertexShaderSource), fragment(fragmentSource)};
    // Sprite takes this branch, and so would any type not named above.
    default:
        return {vertex(ShaderSources::spriteVertexShaderSource), fragment(fragmentSource)};
    }
}

std::vector<ProgramRow> passPrograms() {
    const auto& quad = ShaderSources::passthroughVertexShaderSource;
    return {
        {"tone mapping", {vertex(quad), fragment(ShaderSources::toneMappingFragmentShaderSource)}},
        {"bloom down-sampling", {vertex(quad), fragment(ShaderSources::bloomDownsamplingFragmentShaderSource)}},
        {"bloom up-sampling", {vertex(quad), fragment(ShaderSources::bloomUpsamplingFragmentShaderSource)}},
        {"final", {vertex(quad), fragment(ShaderSources::finalFragmentShaderSource)}},
        {"fallback", {vertex(ShaderSources::spriteVertexShaderSource),
                      fragment(ShaderSources::fallbackFragmentShaderSource)}},
        {"grid lines", {vertex(ShaderSources::lineVertexShaderSource),
                        fragment(ShaderSources::lineFragmentShaderSource)}},
    };
}

std::vector<ProgramRow> imageEffectPrograms() {
    // The collection is static and is read right below, so it has to be loaded first.
    emberlume::ImageEffectSettings::loadEffectCollection();
    std::vector<ProgramRow> rows;
    for (const auto& type : emberlume::ImageEffectSettings::effectCollection.effectTypes()) {
        rows.push_back({type.name, {vertex(ShaderSources::passthroughVertexShaderSource),
                                    fragment(filled(ShaderSources::postProcessShaderTemplate, type.code))}});
    }
    return rows;
}

std::vector<ProgramRow> materialTemplatePrograms() {
    using emberlume::ParticleRendererType;
    std::vector<ProgramRow> rows;
    const std::vector<std::pair<std::string, ParticleRendererType>> renderers{
        {"sprite", ParticleRendererType::sprite}, {"trail", ParticleRendererType::trail},
        {"mesh", ParticleRendererType::mesh}};
    for (const auto& [rendererName, type] : renderers) {
        // Three renderers, two templates and two variants give 12 rows, with names like "trail lit
        // worked example as parameter".
        for (bool lit : {false, true}) {
            const auto& templateSource = lit ? ShaderSources::litShaderTemplate : ShaderSources::unlitShaderTemplate;
            std::string prefix = rendererName + (lit ? " lit" : " unlit");
            // Both templates receive the same main code, so the unlit one must accept assignments
            // to out_Roughness and out_Metallic too.
            rows.push_back({prefix + " worked example",
                            rendererStages(type, filled(templateSource, workedExampleMain))});
            rows.push_back({prefix + " worked example as parameter",
                            rendererStages(type, filled(templateSource, workedExampleParameterMain,
                                                        workedExampleParameterCode))});
        }
    }
    return rows;
}

std::vector<ProgramRow> builtInMaterialPrograms() {
    BuiltInMaterialRepository repository;
    std::vector<ProgramRow> rows;
    for (const auto& material : repository.materials()) {
        // The material's text brings its own main code and parameters, so none are passed. Its
        // name becomes the row name, by which the built-in material test in ShaderSourcesTest.cpp
        // looks up the expected offsets.
        rows.push_back({material.name(), rendererStages(material.type(), filled(material.shaderCode()))});
    }
    return rows;
}

}
