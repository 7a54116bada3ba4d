/*
 * Wraps shader texts that are linked into the program as character arrays in std::string constants
 * and fills the placeholders of templates. The strings are built during static initialisation, in
 * the order of their definitions here, so static initialisers of another source file cannot count
 * on them being ready. generateShaderCode passes a text through replaceAll three times, for the
 * common code, the parameters and the main code, with the output of one step as the input of the
 * next.
 */
#include "editor/rendering/ShaderSources.h"

#include <cstddef>

namespace emberlume::resources {
// The arrays are declared without a bound, so sizeof cannot be used on them here and the length
// comes from the matching Size constant. The explicit extern gives these constants external
// linkage, which a const at namespace scope lacks by default.
extern const char shader_BloomDownsampling_frag[];
extern const std::size_t shader_BloomDownsampling_fragSize;
extern const char shader_BloomUpsampling_frag[];
extern const std::size_t shader_BloomUpsampling_fragSize;
extern const char shader_BuiltInLit_frag[];
extern const std::size_t shader_BuiltInLit_fragSize;
extern const char shader_BuiltInSpriteLit_frag[];
extern const std::size_t shader_BuiltInSpriteLit_fragSize;
extern const char shader_BuiltInSpriteUnlit_frag[];
extern const std::size_t shader_BuiltInSpriteUnlit_fragSize;
extern const char shader_BuiltInUnlit_frag[];
extern const std::size_t shader_BuiltInUnlit_fragSize;
extern const char shader_Common_glsl[];
extern const std::size_t shader_Common_glslSize;
extern const char shader_Fallback_frag[];
extern const std::size_t shader_Fallback_fragSize;
extern const char shader_Final_frag[];
extern const std::size_t shader_Final_fragSize;
extern const char shader_Line_frag[];
extern const std::size_t shader_Line_fragSize;
extern const char shader_Line_vert[];
extern const std::size_t shader_Line_vertSize;
extern const char shader_LitTemplate_frag[];
extern const std::size_t shader_LitTemplate_fragSize;
extern const char shader_MeshVertex_vert[];
extern const std::size_t shader_MeshVertex_vertSize;
extern const char shader_Passthrough_vert[];
extern const std::size_t shader_Passthrough_vertSize;
extern const char shader_PostProcessTemplate_frag[];
extern const std::size_t shader_PostProcessTemplate_fragSize;
extern const char shader_SpriteVertex_vert[];
extern const std::size_t shader_SpriteVertex_vertSize;
extern const char shader_ToneMapping_frag[];
extern const std::size_t shader_ToneMapping_fragSize;
extern const char shader_TrailGeometry_geom[];
extern const std::size_t shader_TrailGeometry_geomSize;
extern const char shader_TrailVertex_vert[];
extern const std::size_t shader_TrailVertex_vertSize;
extern const char shader_UnlitTemplate_frag[];
extern const std::size_t shader_UnlitTemplate_fragSize;
}

namespace lumeditor::rendering {

namespace {

namespace embedded = emberlume::resources;

// Copies the text from left to right, appending the stretch before a match and then the
// replacement. The search runs over the input, not the result: replacing {m} by {m}x in a{m}b{m}
// gives a{m}xb{m}x and ends. The placeholder must not be empty, since an empty match would never
// move the search forward.
std::string replaceAll(const std::string& text, const std::string& placeholder, const std::string& replacement) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t found = text.find(placeholder); found != std::string::npos;
         found = text.find(placeholder, from)) {
        result.append(text, from, found - from);
        result += replacement;
        from = found + placeholder.size();
    }
    // The stretch after the last match, or the whole text when there was none.
    result.append(text, from, std::string::npos);
    return result;
}

}

// The length is passed explicitly, so the array needs no terminating zero and a zero byte inside
// it would not cut the text short.
const std::string ShaderSources::commonShaderSource(embedded::shader_Common_glsl, embedded::shader_Common_glslSize);
const std::string ShaderSources::passthroughVertexShaderSource(embedded::shader_Passthrough_vert, embedded::shader_Passthrough_vertSize);
const std::string ShaderSources::toneMappingFragmentShaderSource(embedded::shader_ToneMapping_frag, embedded::shader_ToneMapping_fragSize);
const std::string ShaderSources::bloomDownsamplingFragmentShaderSource(embedded::shader_BloomDownsampling_frag, embedded::shader_BloomDownsampling_fragSize);
const std::string ShaderSources::bloomUpsamplingFragmentShaderSource(embedded::shader_BloomUpsampling_frag, embedded::shader_BloomUpsampling_fragSize);
const std::string ShaderSources::finalFragmentShaderSource(embedded::shader_Final_frag, embedded::shader_Final_fragSize);
const std::string ShaderSources::fallbackFragmentShaderSource(embedded::shader_Fallback_frag, embedded::shader_Fallback_fragSize);
const std::string ShaderSources::lineVertexShaderSource(embedded::shader_Line_vert, embedded::shader_Line_vertSize);
const std::string ShaderSources::lineFragmentShaderSource(embedded::shader_Line_frag, embedded::shader_Line_fragSize);
const std::string ShaderSources::postProcessShaderTemplate(embedded::shader_PostProcessTemplate_frag, embedded::shader_PostProcessTemplate_fragSize);
const std::string ShaderSources::spriteVertexShaderSource(embedded::shader_SpriteVertex_vert, embedded::shader_SpriteVertex_vertSize);
const std::string ShaderSources::trailVertexShaderSource(embedded::shader_TrailVertex_vert, embedded::shader_TrailVertex_vertSize);
const std::string ShaderSources::trailGeometryShaderSource(embedded::shader_TrailGeometry_geom, embedded::shader_TrailGeometry_geomSize);
const std::string ShaderSources::meshVertexShaderSource(embedded::shader_MeshVertex_vert, embedded::shader_MeshVertex_vertSize);
const std::string ShaderSources::unlitShaderTemplate(embedded::shader_UnlitTemplate_frag, embedded::shader_UnlitTemplate_fragSize);
const std::string ShaderSources::litShaderTemplate(embedded::shader_LitTemplate_frag, embedded::shader_LitTemplate_fragSize);
const std::string ShaderSources::spriteUnlitMaterialShaderSource(embedded::shader_BuiltInSpriteUnlit_frag, embedded::shader_BuiltInSpriteUnlit_fragSize);
// Trails and meshes are both given the text BuiltInUnlit, so an edit of that resource changes the
// two; sprites have their own.
const std::string ShaderSources::trailUnlitMaterialShaderSource(embedded::shader_BuiltInUnlit_frag, embedded::shader_BuiltInUnlit_fragSize);
const std::string ShaderSources::meshUnlitMaterialShaderSource(embedded::shader_BuiltInUnlit_frag, embedded::shader_BuiltInUnlit_fragSize);
const std::string ShaderSources::spriteLitMaterialShaderSource(embedded::shader_BuiltInSpriteLit_frag, embedded::shader_BuiltInSpriteLit_fragSize);
const std::string ShaderSources::litMaterialShaderSource(embedded::shader_BuiltInLit_frag, embedded::shader_BuiltInLit_fragSize);

std::string ShaderSources::generateShaderCode(const std::string& source, const std::string& mainCode,
                                              const std::string& parameterCode) {
    // The common code goes in first, so a {parameter} or {main} inside it would still be filled by
    // the later steps.
    std::string code = replaceAll(source, "{common}", commonShaderSource);
    // Only a completely empty string gets the dummy member; a string of blanks or comments is
    // inserted as it is. A {main} in the parameter code would be replaced by the next step.
    code = replaceAll(code, "{parameter}", parameterCode.empty() ? std::string(emptyParameterCode) : parameterCode);
    return replaceAll(code, "{main}", mainCode);
}

}
