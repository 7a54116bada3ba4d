#pragma once

#include <string>

namespace lumeditor::rendering {

// The GLSL 3.30 core texts the pipeline and the material preview compile, kept as files
// under resources/shaders and compiled into the program. The particle stages, the material
// templates and the built-in material texts hold the placeholder "{common}"; the templates
// also "{parameter}" (the members of ub_MaterialParameters) and "{main}" (material code).
class ShaderSources {
public:
    static const std::string commonShaderSource;
    static const std::string passthroughVertexShaderSource;
    static const std::string toneMappingFragmentShaderSource;
    static const std::string bloomDownsamplingFragmentShaderSource;
    static const std::string bloomUpsamplingFragmentShaderSource;
    static const std::string finalFragmentShaderSource;
    static const std::string fallbackFragmentShaderSource;
    static const std::string lineVertexShaderSource;
    static const std::string lineFragmentShaderSource;
    static const std::string postProcessShaderTemplate;
    static const std::string spriteVertexShaderSource;
    static const std::string trailVertexShaderSource;
    static const std::string trailGeometryShaderSource;
    static const std::string meshVertexShaderSource;
    static const std::string unlitShaderTemplate;
    static const std::string litShaderTemplate;
    static const std::string spriteUnlitMaterialShaderSource;
    static const std::string trailUnlitMaterialShaderSource;
    static const std::string meshUnlitMaterialShaderSource;
    static const std::string spriteLitMaterialShaderSource;
    static const std::string litMaterialShaderSource;

    // Fills the placeholders in this order: every "{common}" with the common code, every
    // "{parameter}" with the parameter code (or a dummy member, as GLSL refuses an empty
    // block), every "{main}" with the main code. A step never rescans text it inserted
    // itself, so material code that happens to contain a placeholder is left alone.
    static std::string generateShaderCode(const std::string& source, const std::string& mainCode,
                                          const std::string& parameterCode);

    static constexpr const char* emptyParameterCode = "int lumt_dummy_;";
};

}
