#pragma once

#include <cstdint>
#include <string>

#include "editor/graphics/GraphicsDeviceException.h"
#include "editor/graphics/GraphicsDeviceTypes.h"

namespace lumeditor::graphics {

// The one door from the editor's renderers to the graphics hardware. Every GPU object is made
// here and afterwards named by a handle: handles of a kind count up from 0 and are never
// handed out again, framebuffer 0 is the window's own. Drawing is a single operation that
// takes a complete command, so callers never bind programs, layouts or textures themselves.
//
// Operations on a handle the device does not hold raise std::out_of_range, except the `has`
// queries, the `destroy` operations, useFrameBuffer, getInternalTextureId and
// findTextureWithId. Main thread only (the thread of the OpenGL context).
class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    virtual std::string getVersionInfo() = 0;
    // Renderer name, ", ", vendor name.
    virtual std::string getDeviceInfo() = 0;
    virtual bool isVersionSupported(const std::string& version) = 0;
    virtual int getMaxTextureSize() = 0;

    // Write-once data; no initial content when `data` is null.
    virtual std::uint32_t createBuffer(BufferType type, std::uint32_t size, const void* data) = 0;
    // Often rewritten data; with size 0 there is no storage until resizeBuffer.
    virtual std::uint32_t createDynamicBuffer(BufferType type, std::uint32_t size, const void* data) = 0;
    virtual void destroyBuffer(std::uint32_t buffer) = 0;
    // New storage of `size` bytes; the old content is lost.
    virtual void resizeBuffer(std::uint32_t buffer, std::uint32_t size) = 0;
    virtual void uploadBufferData(std::uint32_t buffer, std::uint32_t offset, std::uint32_t size, const void* data) = 0;
    // Maps the whole buffer for writing.
    virtual void* mapBuffer(std::uint32_t buffer) = 0;
    // Ends the mapping made by the last mapBuffer on a buffer of that type; nothing else may
    // touch a buffer of the same type in between.
    virtual void unmapBuffer(BufferType type) = 0;
    // Binds [offset, offset + size) of the buffer to binding point `index` of its type.
    virtual void bindBuffer(std::uint32_t buffer, std::uint32_t index, std::uint32_t offset, std::uint32_t size) = 0;
    virtual bool hasBuffer(std::uint32_t buffer) = 0;
    virtual std::uint32_t getBufferSize(std::uint32_t buffer) = 0;

    virtual std::uint32_t createRenderBuffer(TextureDataFormat format, std::uint32_t width, std::uint32_t height) = 0;
    virtual void destroyRenderBuffer(std::uint32_t renderBuffer) = 0;
    virtual bool hasRenderBuffer(std::uint32_t renderBuffer) = 0;

    // A new texture filters with nearest (on mipmaps when it has them) and clamps.
    virtual std::uint32_t create2dTexture(TextureDataFormat format, std::uint32_t width, std::uint32_t height,
        DataType dataType, PixelFormat pixelFormat, bool mipmaps, const void* data) = 0;
    virtual void destroyTexture(std::uint32_t texture) = 0;
    virtual void uploadTextureData(std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, const void* data) = 0;
    virtual void uploadTextureData(std::uint32_t texture, int x, int y, std::uint32_t width, std::uint32_t height,
        DataType dataType, PixelFormat pixelFormat, const void* data) = 0;
    virtual void downloadTextureData(std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, void* data) = 0;
    virtual void setTextureDefaultFilter(std::uint32_t texture, TextureFilter filter) = 0;
    virtual void setTextureDefaultWrapMode(std::uint32_t texture, TextureWrapMode mode) = 0;
    virtual void setTextureDefaultBorderColor(std::uint32_t texture, float r, float g, float b, float a) = 0;
    virtual bool hasTexture(std::uint32_t texture) = 0;
    // The id the immediate-mode user interface takes for an image; null for a handle the
    // device does not hold.
    virtual void* getInternalTextureId(std::uint32_t texture) = 0;
    virtual std::uint32_t findTextureWithId(void* id) = 0;

    virtual std::uint32_t createSampler(TextureFilter filter, TextureWrapMode mode, bool mipmaps) = 0;
    virtual void destroySampler(std::uint32_t sampler) = 0;
    virtual bool hasSampler(std::uint32_t sampler) = 0;

    // Attribute descriptions whose buffer index is past the list or whose buffer is the
    // invalid handle are left out.
    virtual std::uint32_t createVertexLayout(std::uint32_t indexBuffer, const std::uint32_t* attributeBuffers,
        std::uint32_t attributeBufferCount, const VertexLayoutDescription& description) = 0;
    virtual void destroyVertexLayout(std::uint32_t vertexLayout) = 0;
    virtual bool hasVertexLayout(std::uint32_t vertexLayout) = 0;

    virtual std::uint32_t createFrameBuffer(const FrameBufferAttachment* attachments, std::uint32_t count) = 0;
    virtual void destroyFrameBuffer(std::uint32_t frameBuffer) = 0;
    // A handle the device does not hold binds the window's framebuffer.
    virtual void useFrameBuffer(std::uint32_t frameBuffer) = 0;
    virtual void setFrameBufferAttachment(std::uint32_t frameBuffer, FrameBufferAttachment attachment) = 0;
    virtual void setFrameBufferAttachments(
        std::uint32_t frameBuffer, const FrameBufferAttachment* attachments, std::uint32_t count) = 0;
    // A null list or count 0 means no colour output.
    virtual void setFrameBufferDrawBuffers(
        std::uint32_t frameBuffer, const FrameBufferAttachment::Buffer* buffers, std::uint32_t count) = 0;
    virtual void clearFrameBufferColor(std::uint32_t frameBuffer, float r, float g, float b, float a) = 0;
    // Switches depth writes on first when they are off; they stay on.
    virtual void clearFrameBufferDepth(std::uint32_t frameBuffer, float depth) = 0;
    virtual void copyFrameBufferContent(std::uint32_t source, std::uint32_t target, FrameBufferContentType content,
        int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1) = 0;
    virtual bool hasFrameBuffer(std::uint32_t frameBuffer) = 0;

    // Returns the invalid handle when a stage does not compile or the program does not link,
    // with the messages in `log`; a successful build leaves `log` untouched.
    virtual std::uint32_t createShaderProgram(const char* vertexSource, const char* fragmentSource,
        const char* geometrySource, const char* defines, char* log, std::uint32_t logSize) = 0;
    virtual void destroyShaderProgram(std::uint32_t program) = 0;
    virtual void bindShaderUniformBlock(std::uint32_t program, const char* blockName, std::uint32_t binding) = 0;
    virtual void bindShaderSampler(std::uint32_t program, const char* samplerName, std::uint32_t unit) = 0;
    // The setters write into `buffer`, a byte image of the uniform's block at least as large
    // as the block's data size, at the offset the linked program reports for the uniform.
    virtual void setShaderUniform(
        std::uint32_t program, const char* name, const void* data, std::uint32_t size, unsigned char* buffer) = 0;
    virtual void setShaderUniformInt(std::uint32_t program, const char* name, int value, unsigned char* buffer) = 0;
    virtual void setShaderUniformFloat(std::uint32_t program, const char* name, float value, unsigned char* buffer) = 0;
    virtual void setShaderUniformVec2(
        std::uint32_t program, const char* name, const float* value, unsigned char* buffer) = 0;
    virtual void setShaderUniformVec3(
        std::uint32_t program, const char* name, const float* value, unsigned char* buffer) = 0;
    virtual void setShaderUniformVec4(
        std::uint32_t program, const char* name, const float* value, unsigned char* buffer) = 0;
    virtual void setShaderUniformMat3(
        std::uint32_t program, const char* name, const float* value, unsigned char* buffer) = 0;
    virtual void setShaderUniformMat4(
        std::uint32_t program, const char* name, const float* value, unsigned char* buffer) = 0;
    virtual std::uint32_t getShaderUniformBlockSize(std::uint32_t program, const char* blockName) = 0;
    virtual bool hasShaderProgram(std::uint32_t program) = 0;

    // A new query already holds a (zero-length) result.
    virtual std::uint32_t createQuery() = 0;
    virtual void destroyQuery(std::uint32_t query) = 0;
    virtual void beginQuery(std::uint32_t query) = 0;
    virtual void endQuery() = 0;
    // GPU time in nanoseconds; waits for it.
    virtual std::uint64_t getQueryResult(std::uint32_t query) = 0;
    virtual bool isQueryResultReady(std::uint32_t query) = 0;
    virtual bool hasQuery(std::uint32_t query) = 0;

    virtual void setViewport(int x, int y, int width, int height) = 0;
    // A command with count 0, or instanceCount 0 for an instanced type, draws nothing and
    // changes no state.
    virtual void draw(const DrawCommand& command) = 0;
};

}
