/*
 * Builds the pipeline's shader programs on a live OpenGL context and compares the uniform block
 * layouts the driver reports with those declared in C++. Each row of the shared program table
 * becomes a Shader; once it builds, the fixed blocks it uses are measured and their members
 * located by probing. The member names found collect in a set owned by the test, which can then
 * demand that certain members were met at all instead of being silently skipped. The last test
 * feeds in a material that cannot compile and expects an exception.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/editor/rendering/ShaderProgramTable.h"
#include "editor/graphics/Shader.h"
#include "editor/rendering/ShaderSources.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "tests/support/GlTestContext.h"

using lumeditor::graphics::Shader;
using emberlume::test::GlTestContext;
using namespace lumeditor::test;

namespace {

std::string stageSource(const ProgramRow& row, const std::string& extension) {
    for (const auto& stage : row.stages) {
        if (stage.extension == extension) {
            return stage.source;
        }
    }
    // An absent stage yields an empty text; for "geom" that is the normal case, since only trail
    // rows carry a geometry stage.
    return "";
}

Shader buildShader(lumeditor::graphics::GraphicsDevice& device, const ProgramRow& row) {
    return Shader(device, stageSource(row, "vert"), stageSource(row, "frag"), stageSource(row, "geom"), "");
}

// Where the driver puts a member: a marker written through the device's uniform setter,
// which writes at the offset the linked program reports, is looked for in the block image.
// -1 when the program has no such active member.
int driverOffset(Shader& shader, const char* member, std::uint32_t blockSize) {
    // The image starts as zeros and the marker has no zero byte, so a match can only come from the
    // setter's write.
    const std::uint32_t marker = 0xA5C3E1F7u;
    std::vector<unsigned char> image(blockSize, 0);
    shader.setUniform(member, &marker, sizeof(marker), image.data());
    // std140 aligns members to at least 4 bytes, so stepping by 4 misses none. The bound keeps the
    // last compare inside the image, at offset 12 for a 16-byte block.
    for (std::uint32_t offset = 0; offset + sizeof(marker) <= blockSize; offset += 4) {
        if (std::memcmp(image.data() + offset, &marker, sizeof(marker)) == 0) {
            return static_cast<int>(offset);
        }
    }
    return -1;
}

// Compares every fixed block the program uses with the C++ layouts; returns the members
// the driver reported, so a caller can check that each was seen in some program.
std::set<std::string> expectDriverLayouts(Shader& shader) {
    std::set<std::string> seen;
    for (const auto& layout : lumeditor::rendering::pipelineUniformBlockLayouts()) {
        std::uint32_t size = shader.uniformBlockSize(layout.name);
        if (size == 0) {
            continue;
        }
        // The driver may count the padding to the block's last 16-byte row.
        EXPECT_TRUE(size == layout.size || size == lumeditor::rendering::uniformBufferSize(layout.size))
            << layout.name << " is " << size << " bytes";
        EXPECT_LE(size, lumeditor::rendering::uniformBufferSize(layout.size)) << layout.name;
        for (std::size_t i = 0; i < layout.memberCount; ++i) {
            int offset = driverOffset(shader, layout.members[i].name, size);
            // A member the program does not report is passed over here; only its absence from the
            // returned set shows it.
            if (offset >= 0) {
                EXPECT_EQ(offset, static_cast<int>(layout.members[i].offset)) << layout.members[i].name;
                seen.insert(layout.members[i].name);
            }
        }
    }
    return seen;
}

void expectProgramsBuild(const std::vector<ProgramRow>& rows, std::set<std::string>& seen) {
    // Declared before the loop so that the context outlives each Shader, which is destroyed at the
    // end of its iteration.
    GlTestContext gl;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            Shader shader = buildShader(*gl.device, row);
            // ASSERT_TRUE returns from the enclosing function, which gtest permits only in a void
            // one; hence the set comes in by reference. It also ends the loop, while an exception
            // fails just its own row.
            ASSERT_TRUE(static_cast<bool>(shader));
            seen.merge(expectDriverLayouts(shader));
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

}

TEST(ShaderProgramsOnOpenGL, PassesBuildWithTheFixedBlockLayouts) {
    std::set<std::string> seen;
    expectProgramsBuild(passPrograms(), seen);
    for (const char* member : {"u_ProjectionMatrix", "u_ViewMatrix", "u_Viewport", "u_CameraPosition",
                               "u_ParameterFloat[0]", "u_ParameterInt[0]"}) {
        EXPECT_TRUE(seen.contains(member)) << member;
    }
}

TEST(ShaderProgramsOnOpenGL, EveryImageEffectBuildsInTheTemplate) {
    std::set<std::string> seen;
    auto rows = imageEffectPrograms();
    ASSERT_EQ(rows.size(), 19u);
    expectProgramsBuild(rows, seen);
}

TEST(ShaderProgramsOnOpenGL, MaterialTemplatesBuildWithEveryRenderer) {
    std::set<std::string> seen;
    expectProgramsBuild(materialTemplatePrograms(), seen);
    // The blocks are declared whole in std140 layout, so the driver places every member.
    for (const auto& layout : lumeditor::rendering::pipelineUniformBlockLayouts()) {
        if (std::string(layout.name) == "ub_PostProcessParameters") {
            continue;
        }
        for (std::size_t i = 0; i < layout.memberCount; ++i) {
            EXPECT_TRUE(seen.contains(layout.members[i].name)) << layout.members[i].name;
        }
    }
}

TEST(ShaderProgramsOnOpenGL, BuiltInMaterialsBuildWithTheirRenderers) {
    std::set<std::string> seen;
    auto rows = builtInMaterialPrograms();
    ASSERT_EQ(rows.size(), 12u);
    expectProgramsBuild(rows, seen);
    // A name enters the set only if the layout table lists it and a program reports it, so this
    // demands a match for the array element at index 7, not just the first.
    EXPECT_TRUE(seen.contains("u_LightSources[7].type"));
    EXPECT_TRUE(seen.contains("u_AmbientLight"));
}

TEST(ShaderProgramsOnOpenGL, ABrokenMaterialIsRefusedWithTheCompilerLog) {
    GlTestContext gl;
    ProgramRow row{"broken", rendererStages(emberlume::ParticleRendererType::mesh,
                                            filled(lumeditor::rendering::ShaderSources::unlitShaderTemplate,
                                                   "out_Color = missingValue;"))};
    try {
        buildShader(*gl.device, row);
        ADD_FAILURE() << "the broken material was built";
    } catch (const lumeditor::graphics::GraphicsDeviceException& error) {
        EXPECT_NE(std::string(error.what()).find("Failed to create shader: "), std::string::npos) << error.what();
    }
}
