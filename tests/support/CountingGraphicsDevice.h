#pragma once

#include <map>
#include <string>

#include "editor/graphics/GraphicsDevice.h"

namespace emberlume::test {

// Passes every call on to a real device and counts the calls by operation name, so a test can
// see what the device objects and collections ask of the device (how often a handle is
// released, for example) while the real OpenGL device does the work.
class CountingGraphicsDevice final : public lumeditor::graphics::GraphicsDevice {
public:
    explicit CountingGraphicsDevice(lumeditor::graphics::GraphicsDevice& target) : target(target) {}

    int calls(const std::string& operation) const {
        auto found = counts.find(operation);
        return found == counts.end() ? 0 : found->second;
    }
    void resetCounts() { counts.clear(); }

    using BufferType = lumeditor::graphics::BufferType;
    using TextureDataFormat = lumeditor::graphics::TextureDataFormat;
    using DataType = lumeditor::graphics::DataType;
    using PixelFormat = lumeditor::graphics::PixelFormat;
    using TextureFilter = lumeditor::graphics::TextureFilter;
    using TextureWrapMode = lumeditor::graphics::TextureWrapMode;
    using VertexLayoutDescription = lumeditor::graphics::VertexLayoutDescription;
    using FrameBufferAttachment = lumeditor::graphics::FrameBufferAttachment;
    using FrameBufferContentType = lumeditor::graphics::FrameBufferContentType;
    using DrawCommand = lumeditor::graphics::DrawCommand;

    std::string getVersionInfo() override {
        count("getVersionInfo");
        return target.getVersionInfo();
    }
    std::string getDeviceInfo() override {
        count("getDeviceInfo");
        return target.getDeviceInfo();
    }
    bool isVersionSupported(const std::string& version) override {
        count("isVersionSupported");
        return target.isVersionSupported(version);
    }
    int getMaxTextureSize() override {
        count("getMaxTextureSize");
        return target.getMaxTextureSize();
    }
    std::uint32_t createBuffer(BufferType type, std::uint32_t size, const void* data) override {
        count("createBuffer");
        return target.createBuffer(type, size, data);
    }
    std::uint32_t createDynamicBuffer(BufferType type, std::uint32_t size, const void* data) override {
        count("createDynamicBuffer");
        return target.createDynamicBuffer(type, size, data);
    }
    void destroyBuffer(std::uint32_t buffer) override {
        count("destroyBuffer");
        target.destroyBuffer(buffer);
    }
    void resizeBuffer(std::uint32_t buffer, std::uint32_t size) override {
        count("resizeBuffer");
        target.resizeBuffer(buffer, size);
    }
    void uploadBufferData(std::uint32_t buffer, std::uint32_t offset, std::uint32_t size, const void* data) override {
        count("uploadBufferData");
        target.uploadBufferData(buffer, offset, size, data);
    }
    void* mapBuffer(std::uint32_t buffer) override {
        count("mapBuffer");
        return target.mapBuffer(buffer);
    }
    void unmapBuffer(BufferType type) override {
        count("unmapBuffer");
        target.unmapBuffer(type);
    }
    void bindBuffer(std::uint32_t buffer, std::uint32_t index, std::uint32_t offset, std::uint32_t size) override {
        count("bindBuffer");
        target.bindBuffer(buffer, index, offset, size);
    }
    bool hasBuffer(std::uint32_t buffer) override {
        count("hasBuffer");
        return target.hasBuffer(buffer);
    }
    std::uint32_t getBufferSize(std::uint32_t buffer) override {
        count("getBufferSize");
        return target.getBufferSize(buffer);
    }
    std::uint32_t createRenderBuffer(TextureDataFormat format, std::uint32_t width, std::uint32_t height) override {
        count("createRenderBuffer");
        return target.createRenderBuffer(format, width, height);
    }
    void destroyRenderBuffer(std::uint32_t renderBuffer) override {
        count("destroyRenderBuffer");
        target.destroyRenderBuffer(renderBuffer);
    }
    bool hasRenderBuffer(std::uint32_t renderBuffer) override {
        count("hasRenderBuffer");
        return target.hasRenderBuffer(renderBuffer);
    }
    std::uint32_t create2dTexture(TextureDataFormat format, std::uint32_t width, std::uint32_t height, DataType dataType, PixelFormat pixelFormat, bool mipmaps, const void* data) override {
        count("create2dTexture");
        return target.create2dTexture(format, width, height, dataType, pixelFormat, mipmaps, data);
    }
    void destroyTexture(std::uint32_t texture) override {
        count("destroyTexture");
        target.destroyTexture(texture);
    }
    void uploadTextureData(std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, const void* data) override {
        count("uploadTextureData");
        target.uploadTextureData(texture, dataType, pixelFormat, data);
    }
    void uploadTextureData(std::uint32_t texture, int x, int y, std::uint32_t width, std::uint32_t height, DataType dataType, PixelFormat pixelFormat, const void* data) override {
        count("uploadTextureData");
        target.uploadTextureData(texture, x, y, width, height, dataType, pixelFormat, data);
    }
    void downloadTextureData(std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, void* data) override {
        count("downloadTextureData");
        target.downloadTextureData(texture, dataType, pixelFormat, data);
    }
    void setTextureDefaultFilter(std::uint32_t texture, TextureFilter filter) override {
        count("setTextureDefaultFilter");
        target.setTextureDefaultFilter(texture, filter);
    }
    void setTextureDefaultWrapMode(std::uint32_t texture, TextureWrapMode mode) override {
        count("setTextureDefaultWrapMode");
        target.setTextureDefaultWrapMode(texture, mode);
    }
    void setTextureDefaultBorderColor(std::uint32_t texture, float r, float g, float b, float a) override {
        count("setTextureDefaultBorderColor");
        target.setTextureDefaultBorderColor(texture, r, g, b, a);
    }
    bool hasTexture(std::uint32_t texture) override {
        count("hasTexture");
        return target.hasTexture(texture);
    }
    void* getInternalTextureId(std::uint32_t texture) override {
        count("getInternalTextureId");
        return target.getInternalTextureId(texture);
    }
    std::uint32_t findTextureWithId(void* id) override {
        count("findTextureWithId");
        return target.findTextureWithId(id);
    }
    std::uint32_t createSampler(TextureFilter filter, TextureWrapMode mode, bool mipmaps) override {
        count("createSampler");
        return target.createSampler(filter, mode, mipmaps);
    }
    void destroySampler(std::uint32_t sampler) override {
        count("destroySampler");
        target.destroySampler(sampler);
    }
    bool hasSampler(std::uint32_t sampler) override {
        count("hasSampler");
        return target.hasSampler(sampler);
    }
    std::uint32_t createVertexLayout(std::uint32_t indexBuffer, const std::uint32_t* attributeBuffers, std::uint32_t attributeBufferCount, const VertexLayoutDescription& description) override {
        count("createVertexLayout");
        return target.createVertexLayout(indexBuffer, attributeBuffers, attributeBufferCount, description);
    }
    void destroyVertexLayout(std::uint32_t vertexLayout) override {
        count("destroyVertexLayout");
        target.destroyVertexLayout(vertexLayout);
    }
    bool hasVertexLayout(std::uint32_t vertexLayout) override {
        count("hasVertexLayout");
        return target.hasVertexLayout(vertexLayout);
    }
    std::uint32_t createFrameBuffer(const FrameBufferAttachment* attachments, std::uint32_t count) override {
        count("createFrameBuffer");
        return target.createFrameBuffer(attachments, count);
    }
    void destroyFrameBuffer(std::uint32_t frameBuffer) override {
        count("destroyFrameBuffer");
        target.destroyFrameBuffer(frameBuffer);
    }
    void useFrameBuffer(std::uint32_t frameBuffer) override {
        count("useFrameBuffer");
        target.useFrameBuffer(frameBuffer);
    }
    void setFrameBufferAttachment(std::uint32_t frameBuffer, FrameBufferAttachment attachment) override {
        count("setFrameBufferAttachment");
        target.setFrameBufferAttachment(frameBuffer, attachment);
    }
    void setFrameBufferAttachments(std::uint32_t frameBuffer, const FrameBufferAttachment* attachments, std::uint32_t count) override {
        count("setFrameBufferAttachments");
        target.setFrameBufferAttachments(frameBuffer, attachments, count);
    }
    void setFrameBufferDrawBuffers(std::uint32_t frameBuffer, const FrameBufferAttachment::Buffer* buffers, std::uint32_t count) override {
        count("setFrameBufferDrawBuffers");
        target.setFrameBufferDrawBuffers(frameBuffer, buffers, count);
    }
    void clearFrameBufferColor(std::uint32_t frameBuffer, float r, float g, float b, float a) override {
        count("clearFrameBufferColor");
        target.clearFrameBufferColor(frameBuffer, r, g, b, a);
    }
    void clearFrameBufferDepth(std::uint32_t frameBuffer, float depth) override {
        count("clearFrameBufferDepth");
        target.clearFrameBufferDepth(frameBuffer, depth);
    }
    void copyFrameBufferContent(std::uint32_t source, std::uint32_t target, FrameBufferContentType content, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1) override {
        count("copyFrameBufferContent");
        target.copyFrameBufferContent(source, target, content, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1);
    }
    bool hasFrameBuffer(std::uint32_t frameBuffer) override {
        count("hasFrameBuffer");
        return target.hasFrameBuffer(frameBuffer);
    }
    std::uint32_t createShaderProgram(const char* vertexSource, const char* fragmentSource, const char* geometrySource, const char* defines, char* log, std::uint32_t logSize) override {
        count("createShaderProgram");
        return target.createShaderProgram(vertexSource, fragmentSource, geometrySource, defines, log, logSize);
    }
    void destroyShaderProgram(std::uint32_t program) override {
        count("destroyShaderProgram");
        target.destroyShaderProgram(program);
    }
    void bindShaderUniformBlock(std::uint32_t program, const char* blockName, std::uint32_t binding) override {
        count("bindShaderUniformBlock");
        target.bindShaderUniformBlock(program, blockName, binding);
    }
    void bindShaderSampler(std::uint32_t program, const char* samplerName, std::uint32_t unit) override {
        count("bindShaderSampler");
        target.bindShaderSampler(program, samplerName, unit);
    }
    void setShaderUniform(std::uint32_t program, const char* name, const void* data, std::uint32_t size, unsigned char* buffer) override {
        count("setShaderUniform");
        target.setShaderUniform(program, name, data, size, buffer);
    }
    void setShaderUniformInt(std::uint32_t program, const char* name, int value, unsigned char* buffer) override {
        count("setShaderUniformInt");
        target.setShaderUniformInt(program, name, value, buffer);
    }
    void setShaderUniformFloat(std::uint32_t program, const char* name, float value, unsigned char* buffer) override {
        count("setShaderUniformFloat");
        target.setShaderUniformFloat(program, name, value, buffer);
    }
    void setShaderUniformVec2(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        count("setShaderUniformVec2");
        target.setShaderUniformVec2(program, name, value, buffer);
    }
    void setShaderUniformVec3(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        count("setShaderUniformVec3");
        target.setShaderUniformVec3(program, name, value, buffer);
    }
    void setShaderUniformVec4(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        count("setShaderUniformVec4");
        target.setShaderUniformVec4(program, name, value, buffer);
    }
    void setShaderUniformMat3(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        count("setShaderUniformMat3");
        target.setShaderUniformMat3(program, name, value, buffer);
    }
    void setShaderUniformMat4(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        count("setShaderUniformMat4");
        target.setShaderUniformMat4(program, name, value, buffer);
    }
    std::uint32_t getShaderUniformBlockSize(std::uint32_t program, const char* blockName) override {
        count("getShaderUniformBlockSize");
        return target.getShaderUniformBlockSize(program, blockName);
    }
    bool hasShaderProgram(std::uint32_t program) override {
        count("hasShaderProgram");
        return target.hasShaderProgram(program);
    }
    std::uint32_t createQuery() override {
        count("createQuery");
        return target.createQuery();
    }
    void destroyQuery(std::uint32_t query) override {
        count("destroyQuery");
        target.destroyQuery(query);
    }
    void beginQuery(std::uint32_t query) override {
        count("beginQuery");
        target.beginQuery(query);
    }
    void endQuery() override {
        count("endQuery");
        target.endQuery();
    }
    std::uint64_t getQueryResult(std::uint32_t query) override {
        count("getQueryResult");
        return target.getQueryResult(query);
    }
    bool isQueryResultReady(std::uint32_t query) override {
        count("isQueryResultReady");
        return target.isQueryResultReady(query);
    }
    bool hasQuery(std::uint32_t query) override {
        count("hasQuery");
        return target.hasQuery(query);
    }
    void setViewport(int x, int y, int width, int height) override {
        count("setViewport");
        target.setViewport(x, y, width, height);
    }
    void draw(const DrawCommand& command) override {
        count("draw");
        target.draw(command);
    }

private:
    void count(const std::string& operation) { ++counts[operation]; }

    lumeditor::graphics::GraphicsDevice& target;
    std::map<std::string, int> counts;
};

}
