#pragma once

#include <string>
#include <vector>

#include "tests/editor/rendering/GlslangReflection.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::test {

// The programs the pipeline builds from its sources, as stage lists: every pass, every image
// effect of the catalogue in the effect template, both material templates filled with the
// shader graph's worked example for every renderer, and every built-in material with its
// renderer's stages. Used by the glslangValidator and the OpenGL checks alike.
struct ProgramRow {
    std::string name;
    std::vector<ShaderStageSource> stages;
};

// A source with its placeholders filled.
std::string filled(const std::string& source, const std::string& mainCode = "", const std::string& parameters = "");
// The renderer's vertex (and for trails geometry) stages with the fragment stage.
std::vector<ShaderStageSource> rendererStages(emberlume::ParticleRendererType type, const std::string& fragmentSource);

std::vector<ProgramRow> passPrograms();
std::vector<ProgramRow> imageEffectPrograms();
std::vector<ProgramRow> materialTemplatePrograms();
std::vector<ProgramRow> builtInMaterialPrograms();

}
