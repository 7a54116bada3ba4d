// Shader programs and uniforms of the OpenGL 3.3 device.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/graphics/GraphicsDeviceGL3.h"

namespace lumeditor::graphics {
namespace {

// A shader of 0 means that the stage failed or was not requested. The log can hold text even for a
// stage that compiled, since drivers may report warnings there.
struct CompiledStage {
    GLuint shader = 0;
    std::string log;
};

// Shared by shader and program logs: the callback receives the capacity, a place for the written
// count and the text buffer. OpenGL's length includes the terminating null but the written count
// does not, so the log "abcde" has length 6 and written 5. With length 0 the callback is not
// called.
std::string infoLog(GLint length, auto&& read) {
    if (length <= 0) {
        return {};
    }
    std::vector<char> text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    read(length, &written, text.data());
    // Keeps the count within the buffer whatever the driver reports, so the scan in the next step
    // cannot leave it.
    written = std::clamp<GLsizei>(written, 0, length);
    return std::string(text.data(), strnlen(text.data(), static_cast<std::size_t>(written)));
}

// Compiles one stage and attaches it to the program only if it compiled, so a nonzero shader in
// the result is also an attached one. The caller must release it with deleteStages.
CompiledStage compileShader(GLenum type, GLuint program, const std::string& source) {
    CompiledStage stage;
    stage.shader = glCreateShader(type);
    if (stage.shader == 0) {
        return stage;
    }
    const GLchar* text = source.c_str();
    auto length = static_cast<GLint>(source.size());
    // OpenGL copies the source during this call, so the string may be a temporary that dies when
    // the function returns.
    glShaderSource(stage.shader, 1, &text, &length);
    glCompileShader(stage.shader);

    GLint status = GL_FALSE;
    GLint logLength = 0;
    glGetShaderiv(stage.shader, GL_COMPILE_STATUS, &status);
    glGetShaderiv(stage.shader, GL_INFO_LOG_LENGTH, &logLength);
    stage.log = infoLog(logLength, [&](GLint size, GLsizei* written, char* out) {
        glGetShaderInfoLog(stage.shader, size, written, out);
    });
    // The log has to be read before this point, as it goes away with the shader.
    if (status == GL_FALSE) {
        glDeleteShader(stage.shader);
        stage.shader = 0;
        return stage;
    }
    glAttachShader(program, stage.shader);
    return stage;
}

void copyLog(const std::string& text, char* log, std::uint32_t logSize) {
    if (log == nullptr || logSize == 0) {
        return;
    }
    // The zero check above matters here: logSize - 1 would wrap to a huge value for 0. With
    // logSize 8 and a log of 20 characters, 7 are copied and the null goes to index 7.
    std::size_t length = std::min<std::size_t>(text.size(), logSize - 1);
    std::memcpy(log, text.data(), length);
    log[length] = '\0';
}

void deleteStages(std::initializer_list<GLuint> stages) {
    for (GLuint stage : stages) {
        if (stage != 0) {
            glDeleteShader(stage);
        }
    }
}

}

// GLSL wants #version ahead of everything but comments and white space, so the defines go behind
// it. For "#version 330 core" the newline is at index 17 and the insertion at 18. The defines go
// in verbatim: they must end with a newline, or their last line merges with the source line that
// follows. A null source counts as empty.
std::string GraphicsDeviceGL3::prepareShaderSource(const char* source, const std::string& defines) {
    std::string text = source != nullptr ? source : "";
    std::size_t insertAt = 0;
    std::size_t version = text.find("#version");
    if (version != std::string::npos) {
        std::size_t newline = text.find('\n', version);
        if (newline != std::string::npos) {
            insertAt = newline + 1;
        }
    }
    text.insert(insertAt, defines);
    return text;
}

// Every requested stage is compiled even after one has failed, so the log can show the errors of
// all of them in one go, in the order vertex, fragment, geometry, link. Success returns from
// inside the link branch; the code after the branches serves failures only.
std::uint32_t GraphicsDeviceGL3::createShaderProgram(const char* vertexSource, const char* fragmentSource,
    const char* geometrySource, const char* defines, char* log, std::uint32_t logSize) {
    std::string definitions = defines != nullptr ? defines : "";
    GLuint program = glCreateProgram();
    CompiledStage vertex = compileShader(GL_VERTEX_SHADER, program, prepareShaderSource(vertexSource, definitions));
    CompiledStage fragment =
        compileShader(GL_FRAGMENT_SHADER, program, prepareShaderSource(fragmentSource, definitions));
    bool withGeometry = geometrySource != nullptr && geometrySource[0] != '\0';
    CompiledStage geometry;
    if (withGeometry) {
        geometry = compileShader(GL_GEOMETRY_SHADER, program, prepareShaderSource(geometrySource, definitions));
    }
    // Without a geometry source its shader is 0 as well, so the flag is needed to tell an absent
    // stage from a failed one.
    bool stagesCompiled = vertex.shader != 0 && fragment.shader != 0 && (!withGeometry || geometry.shader != 0);
    std::string buildLog = vertex.log + fragment.log + geometry.log;

    if (stagesCompiled) {
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        GLint logLength = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
        buildLog += infoLog(logLength, [&](GLint size, GLsizei* written, char* out) {
            glGetProgramInfoLog(program, size, written, out);
        });
        // The stages are still attached, so OpenGL only marks them for deletion and frees them
        // together with the program. This holds for a failed link too, where the program is
        // deleted further down.
        deleteStages({vertex.shader, fragment.shader, geometry.shader});
        if (linked == GL_TRUE) {
            std::uint32_t handle = nextShader;
            // Checked before the record is stored, so invalidHandle does not become a live key.
            // The program is deleted first because no record would own it after the exception.
            if (handle == invalidHandle) {
                glDeleteProgram(program);
                throw GraphicsDeviceException("No shader program handles left");
            }
            ++nextShader;
            shaders.emplace(handle, GPUShader{program, {}, {}});
            return handle;
        }
    } else {
        // A stage that compiled while another failed is attached and would otherwise outlive the
        // program; the failed ones are 0 and are skipped.
        deleteStages({vertex.shader, fragment.shader, geometry.shader});
    }
    copyLog(buildLog, log, logSize);
    glDeleteProgram(program);
    // The program may have been made current by an earlier program with the same name.
    if (state.program == program) {
        state.program = 0xFFFFFFFFu;
    }
    return invalidHandle;
}

void GraphicsDeviceGL3::destroyShaderProgram(std::uint32_t program) {
    auto found = shaders.find(program);
    if (found == shaders.end()) {
        return;
    }
    glDeleteProgram(found->second.program);
    // A deleted program stays in use until another is made current, and its name may be
    // handed out again; forgetting it keeps the next draw from skipping glUseProgram.
    if (state.program == found->second.program) {
        state.program = 0xFFFFFFFFu;
    }
    shaders.erase(found);
}

bool GraphicsDeviceGL3::hasShaderProgram(std::uint32_t program) {
    return shaders.contains(program);
}

// Raises std::out_of_range for an unknown program handle. The returned reference points into the
// program's record and is good until that program is destroyed.
const GraphicsDeviceGL3::GPUShader::Uniform& GraphicsDeviceGL3::findUniform(std::uint32_t program, const char* name) {
    GPUShader& record = shaders.at(program);
    auto found = record.uniforms.find(name);
    if (found != record.uniforms.end()) {
        return found->second;
    }
    useProgram(record.program);
    GPUShader::Uniform uniform;
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(record.program, 1, &name, &index);
    uniform.index = index;
    // A missing uniform is cached with offset 0, which is also a real offset, so readers must test
    // the index and not rely on the offset alone.
    uniform.offset = 0;
    if (index != GL_INVALID_INDEX) {
        GLint offset = -1;
        GLint block = -1;
        glGetActiveUniformsiv(record.program, 1, &index, GL_UNIFORM_OFFSET, &offset);
        glGetActiveUniformsiv(record.program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        uniform.offset = offset;
        // OpenGL reports block -1 for a uniform outside any block, and offset -1 with it. Its
        // blockSize then stays 0.
        if (block >= 0) {
            GLint size = 0;
            glGetActiveUniformBlockiv(record.program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            uniform.blockSize = static_cast<std::uint32_t>(std::max(size, 0));
        }
    }
    return record.uniforms.emplace(name, uniform).first->second;
}

// Works like findUniform: a missing block is cached as well, with an invalid index and size 0, and
// only the first request for a name reaches OpenGL.
const GraphicsDeviceGL3::GPUShader::UniformBlock& GraphicsDeviceGL3::findUniformBlock(
    std::uint32_t program, const char* blockName) {
    GPUShader& record = shaders.at(program);
    auto found = record.uniformBlocks.find(blockName);
    if (found != record.uniformBlocks.end()) {
        return found->second;
    }
    useProgram(record.program);
    GPUShader::UniformBlock block;
    block.index = glGetUniformBlockIndex(record.program, blockName);
    if (block.index != GL_INVALID_INDEX) {
        GLint size = 0;
        glGetActiveUniformBlockiv(record.program, block.index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        block.size = static_cast<std::uint32_t>(std::max(size, 0));
    }
    return record.uniformBlocks.emplace(blockName, block).first->second;
}

std::int64_t GraphicsDeviceGL3::uniformOffset(std::uint32_t program, const char* name, std::uint32_t span) {
    const GPUShader::Uniform& uniform = findUniform(program, name);
    if (uniform.index == GL_INVALID_INDEX || uniform.offset < 0) {
        return -1;
    }
    // The caller's image is as large as the uniform's block; a value that would run past the
    // block's end (a size larger than the uniform, a matrix given for a vector) is refused
    // rather than written over whatever follows the image.
    auto offset = static_cast<std::uint64_t>(uniform.offset);
    // The sum is taken in 64 bits, so a huge span cannot wrap around and pass the test. In a block
    // of 80 bytes, a vec3 at offset 64 ends at 76 and fits, while a 4x4 matrix there would end at
    // 128 and raises.
    if (offset + span > uniform.blockSize) {
        throw GraphicsDeviceException("Uniform \"" + std::string(name) + "\": " + std::to_string(span) +
                                      " bytes at offset " + std::to_string(offset) + " exceed its block of " +
                                      std::to_string(uniform.blockSize) + " bytes");
    }
    return uniform.offset;
}

void GraphicsDeviceGL3::writeUniform(
    std::uint32_t program, const char* name, const void* data, std::uint32_t size, unsigned char* buffer) {
    std::int64_t offset = uniformOffset(program, name, size);
    // A uniform that the GLSL compiler dropped as unused gives -1 here, so callers may set it
    // regardless and the image stays unchanged.
    if (offset >= 0) {
        std::memcpy(buffer + offset, data, size);
    }
}

void GraphicsDeviceGL3::setShaderUniform(
    std::uint32_t program, const char* name, const void* data, std::uint32_t size, unsigned char* buffer) {
    writeUniform(program, name, data, size, buffer);
}

void GraphicsDeviceGL3::setShaderUniformInt(std::uint32_t program, const char* name, int value, unsigned char* buffer) {
    writeUniform(program, name, &value, sizeof(value), buffer);
}

void GraphicsDeviceGL3::setShaderUniformFloat(
    std::uint32_t program, const char* name, float value, unsigned char* buffer) {
    writeUniform(program, name, &value, sizeof(value), buffer);
}

void GraphicsDeviceGL3::setShaderUniformVec2(
    std::uint32_t program, const char* name, const float* value, unsigned char* buffer) {
    writeUniform(program, name, value, 2 * sizeof(float), buffer);
}

// Writes 12 bytes and no padding, because std140 may place a scalar in the four bytes that follow
// a vec3.
void GraphicsDeviceGL3::setShaderUniformVec3(
    std::uint32_t program, const char* name, const float* value, unsigned char* buffer) {
    writeUniform(program, name, value, 3 * sizeof(float), buffer);
}

void GraphicsDeviceGL3::setShaderUniformVec4(
    std::uint32_t program, const char* name, const float* value, unsigned char* buffer) {
    writeUniform(program, name, value, 4 * sizeof(float), buffer);
}

void GraphicsDeviceGL3::setShaderUniformMat3(
    std::uint32_t program, const char* name, const float* value, unsigned char* buffer) {
    // std140 gives each column of a mat3 16 bytes: the columns go 16 bytes apart and the
    // padding after each is left as it was.
    constexpr std::uint32_t columnStride = 16;
    constexpr std::uint32_t columnBytes = 3 * sizeof(float);
    // The last column starts at 32 and holds 12 bytes, so the matrix needs 44 bytes, not 48.
    // Checking the full span first means a refused matrix leaves the image untouched.
    std::int64_t offset = uniformOffset(program, name, 2 * columnStride + columnBytes);
    if (offset < 0) {
        return;
    }
    for (std::uint32_t column = 0; column < 3; ++column) {
        // Source floats 0-2, 3-5 and 6-8 go to byte offsets 0, 16 and 32 from the uniform's start.
        std::memcpy(buffer + offset + column * columnStride, value + column * 3, columnBytes);
    }
}

// Each column is four floats and fills its 16 bytes, so the 64 bytes can be copied in one piece,
// unlike those of a 3x3 matrix.
void GraphicsDeviceGL3::setShaderUniformMat4(
    std::uint32_t program, const char* name, const float* value, unsigned char* buffer) {
    writeUniform(program, name, value, 16 * sizeof(float), buffer);
}

std::uint32_t GraphicsDeviceGL3::getShaderUniformBlockSize(std::uint32_t program, const char* blockName) {
    return findUniformBlock(program, blockName).size;
}

void GraphicsDeviceGL3::bindShaderUniformBlock(std::uint32_t program, const char* blockName, std::uint32_t binding) {
    const GPUShader::UniformBlock& block = findUniformBlock(program, blockName);
    if (block.index == GL_INVALID_INDEX) {
        return;
    }
    // The binding is stored in the program object itself, so the program need not be current and
    // the setting lasts until it is changed. The buffer must be bound to the same index for the
    // block to read it.
    glUniformBlockBinding(shaders.at(program).program, block.index, binding);
}

void GraphicsDeviceGL3::bindShaderSampler(std::uint32_t program, const char* samplerName, std::uint32_t unit) {
    GLuint name = shaders.at(program).program;
    // glUniform1i writes to the program in use, so this must come before it.
    useProgram(name);
    GLint location = glGetUniformLocation(name, samplerName);
    // The location is -1 when the program has no active uniform of that name, and the call then
    // does nothing. Locations are looked up each time, not cached.
    if (location >= 0) {
        glUniform1i(location, static_cast<GLint>(unit));
    }
}

}
