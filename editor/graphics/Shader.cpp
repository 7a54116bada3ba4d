/*
 * Builds a shader program from source text and forwards binding, uniform and block size calls to
 * the device with the program's handle. Names go to the device as text on each call, and nothing
 * about uniforms is kept here. The only state beyond the base class is the build log, which
 * travels with the handle on a move.
 */
#include "editor/graphics/Shader.h"

#include <cstring>
#include <utility>

namespace lumeditor::graphics {

Shader::Shader(GraphicsDevice& device) : GraphicsDeviceObject(device) {}

Shader::Shader(GraphicsDevice& device, const std::string& vertexSource, const std::string& fragmentSource,
    const std::string& geometrySource, const std::string& defines)
    : GraphicsDeviceObject(device) {
    if (vertexSource.empty() || fragmentSource.empty()) {
        return;
    }
    // Zero-filled, so the log reads as empty if the device writes nothing.
    char logText[logCapacity] = {};
    handle = device.createShaderProgram(vertexSource.c_str(), fragmentSource.c_str(), geometrySource.c_str(),
        defines.c_str(), logText, logCapacity);
    // The device ends the log with a NUL, but the text is never read past the buffer even
    // if it did not.
    buildLog.assign(logText, strnlen(logText, logCapacity));
    // The log is copied before this test because the exception text carries it; the object itself
    // does not survive the throw.
    if (handle == invalidHandle) {
        throw GraphicsDeviceException("Failed to create shader: " + buildLog);
    }
}

// Delegates the build, so the object counts as constructed before the body runs: if a binding step
// throws, the destructor still releases the program.
Shader::Shader(GraphicsDevice& device, const std::string& vertexSource, const std::string& fragmentSource,
    const std::string& geometrySource, const std::string& defines, const std::vector<std::string>& uniformBlockNames,
    const std::vector<std::string>& samplerNames)
    : Shader(device, vertexSource, fragmentSource, geometrySource, defines) {
    // Reached when a source was empty, as a failed build has already thrown; there is no program
    // to bind to.
    if (handle == invalidHandle) {
        return;
    }
    for (std::size_t i = 0; i < uniformBlockNames.size(); ++i) {
        // The index counts skipped names too: with three names of which the second is empty, the
        // first goes to binding 0 and the third to 2.
        if (!uniformBlockNames[i].empty()) {
            bindUniformBlock(uniformBlockNames[i], static_cast<std::uint32_t>(i));
        }
    }
    for (std::size_t j = 0; j < samplerNames.size(); ++j) {
        if (!samplerNames[j].empty()) {
            bindSampler(samplerNames[j], static_cast<std::uint32_t>(j));
        }
    }
}

// The base constructor takes only the device and handle from other, so its log is still there to
// be moved afterwards.
Shader::Shader(Shader&& other) noexcept
    : GraphicsDeviceObject(std::move(other)), buildLog(std::exchange(other.buildLog, std::string())) {}

Shader& Shader::operator=(Shader&& other) noexcept {
    if (this != &other) {
        takeOver(other, &GraphicsDevice::destroyShaderProgram);
        buildLog = std::exchange(other.buildLog, std::string());
    }
    return *this;
}

Shader::~Shader() {
    release(&GraphicsDevice::destroyShaderProgram);
}

void Shader::bindUniformBlock(const std::string& blockName, std::uint32_t binding) {
    device->bindShaderUniformBlock(handle, blockName.c_str(), binding);
}

void Shader::bindSampler(const std::string& samplerName, std::uint32_t unit) {
    device->bindShaderSampler(handle, samplerName.c_str(), unit);
}

// The caller gives the byte count here; the typed setters below pass none, as the device call
// chosen fixes the type.
void Shader::setUniform(const std::string& name, const void* data, std::uint32_t size, unsigned char* buffer) {
    device->setShaderUniform(handle, name.c_str(), data, size, buffer);
}

void Shader::setUniformInt(const std::string& name, int value, unsigned char* buffer) {
    device->setShaderUniformInt(handle, name.c_str(), value, buffer);
}

void Shader::setUniformFloat(const std::string& name, float value, unsigned char* buffer) {
    device->setShaderUniformFloat(handle, name.c_str(), value, buffer);
}

void Shader::setUniformVec2(const std::string& name, const float* value, unsigned char* buffer) {
    device->setShaderUniformVec2(handle, name.c_str(), value, buffer);
}

void Shader::setUniformVec3(const std::string& name, const float* value, unsigned char* buffer) {
    device->setShaderUniformVec3(handle, name.c_str(), value, buffer);
}

void Shader::setUniformVec4(const std::string& name, const float* value, unsigned char* buffer) {
    device->setShaderUniformVec4(handle, name.c_str(), value, buffer);
}

void Shader::setUniformMat3(const std::string& name, const float* value, unsigned char* buffer) {
    device->setShaderUniformMat3(handle, name.c_str(), value, buffer);
}

void Shader::setUniformMat4(const std::string& name, const float* value, unsigned char* buffer) {
    device->setShaderUniformMat4(handle, name.c_str(), value, buffer);
}

std::uint32_t Shader::uniformBlockSize(const std::string& blockName) {
    return device->getShaderUniformBlockSize(handle, blockName.c_str());
}

}
