/*
 * Declares an OpenGL 3.3 device that gives callers 32-bit handles and looks up its own record for
 * a handle in one map per kind of resource. Shader uniforms do not go straight to OpenGL: the
 * caller asks for a block's size, keeps a memory image of that size, and the uniform setters write
 * values into it at the offsets the linked program reports. Getting that image into a buffer and
 * binding it is a separate step for the caller. Handles and OpenGL names are both plain 32-bit
 * integers, so the compiler does not catch one passed for the other.
 */
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "editor/graphics/GraphicsDevice.h"

namespace lumeditor::graphics {

// Raises GraphicsDeviceException "Error <code> at "<location>"" when OpenGL has an error
// pending. The device itself never calls it: it is for callers that want to pin an error down.
void checkError(const std::string& location);

// The OpenGL 3.3 core-profile device. Entry points beyond OpenGL 1.1 come from GLEW, which the
// constructor initialises; the window's context must be current on the calling thread.
//
// The device mirrors the OpenGL state that it sets itself (framebuffer bindings, program,
// capabilities, depth, blend, cull and polygon settings) and skips calls that would not change
// it. Anything else that draws with OpenGL directly must restore what it changes.
class GraphicsDeviceGL3 final : public GraphicsDevice {
public:
    struct GPUBuffer {
        std::uint32_t name = 0;
        std::uint32_t size = 0;
        std::uint32_t target = 0;
        std::uint32_t usage = 0;
    };
    struct GPURenderBuffer {
        std::uint32_t name = 0;
    };
    struct GPUTexture {
        std::uint32_t name = 0;
        std::uint32_t target = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool mipmaps = false;
    };
    struct GPUSampler {
        std::uint32_t name = 0;
    };
    struct GPUVertexArray {
        std::uint32_t name = 0;
        VertexLayoutDescription description;
    };
    struct GPUFrameBuffer {
        std::uint32_t name = 0;
    };
    // Exists only for a program that linked. The link fixes block indices, offsets and sizes, and
    // a program is linked once, before its record is made, so the cached answers hold for as long
    // as the record does.
    struct GPUShader {
        struct UniformBlock {
            // GL_INVALID_INDEX when the program has no such block.
            std::uint32_t index = 0xFFFFFFFFu;
            // Data size in bytes as OpenGL reports it. It stays 0 for a block the program lacks,
            // and getShaderUniformBlockSize passes that 0 on to the caller.
            std::uint32_t size = 0;
        };
        // Tells three cases apart: no such uniform (invalid index), a uniform outside any block
        // such as a sampler (valid index, offset -1), and a block member (valid index, offset from
        // 0 up). The block setters write only in the third case.
        struct Uniform {
            // GL_INVALID_INDEX when the program has no such active uniform.
            std::uint32_t index = 0xFFFFFFFFu;
            // Byte offset within its uniform block; -1 outside any block.
            std::int32_t offset = -1;
            // Data size of the uniform's block: a write must end within it.
            std::uint32_t blockSize = 0;
        };

        // The OpenGL name of the program, not the handle callers hold. The handle is the key under
        // which this record is stored.
        std::uint32_t program = 0;
        // Both caches keep negative answers, so OpenGL is asked once per name.
        std::unordered_map<std::string, UniformBlock> uniformBlocks;
        // Adding entries leaves references to existing ones valid, so findUniform can return a
        // reference into this map. Destroying the program ends that reference's life.
        std::unordered_map<std::string, Uniform> uniforms;
    };
    struct GPUQuery {
        std::uint32_t name = 0;
    };

    GraphicsDeviceGL3();
    ~GraphicsDeviceGL3() override;
    // A copy would hold the same OpenGL names and its own state mirror, which would go stale as
    // soon as the other device changed something. Deleting the copy operations also leaves the
    // class without implicit moves.
    GraphicsDeviceGL3(const GraphicsDeviceGL3&) = delete;
    GraphicsDeviceGL3& operator=(const GraphicsDeviceGL3&) = delete;

    std::string getVersionInfo() override;
    std::string getDeviceInfo() override;
    bool isVersionSupported(const std::string& version) override;
    int getMaxTextureSize() override;

    std::uint32_t createBuffer(BufferType type, std::uint32_t size, const void* data) override;
    std::uint32_t createDynamicBuffer(BufferType type, std::uint32_t size, const void* data) override;
    void destroyBuffer(std::uint32_t buffer) override;
    void resizeBuffer(std::uint32_t buffer, std::uint32_t size) override;
    void uploadBufferData(std::uint32_t buffer, std::uint32_t offset, std::uint32_t size, const void* data) override;
    void* mapBuffer(std::uint32_t buffer) override;
    // Takes the buffer type where mapBuffer takes the handle, so the caller has to remember which
    // type it mapped.
    void unmapBuffer(BufferType type) override;
    void bindBuffer(std::uint32_t buffer, std::uint32_t index, std::uint32_t offset, std::uint32_t size) override;
    bool hasBuffer(std::uint32_t buffer) override;
    std::uint32_t getBufferSize(std::uint32_t buffer) override;

    std::uint32_t createRenderBuffer(TextureDataFormat format, std::uint32_t width, std::uint32_t height) override;
    void destroyRenderBuffer(std::uint32_t renderBuffer) override;
    bool hasRenderBuffer(std::uint32_t renderBuffer) override;

    std::uint32_t create2dTexture(TextureDataFormat format, std::uint32_t width, std::uint32_t height,
        DataType dataType, PixelFormat pixelFormat, bool mipmaps, const void* data) override;
    void destroyTexture(std::uint32_t texture) override;
    void uploadTextureData(std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, const void* data) override;
    void uploadTextureData(std::uint32_t texture, int x, int y, std::uint32_t width, std::uint32_t height,
        DataType dataType, PixelFormat pixelFormat, const void* data) override;
    void downloadTextureData(std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, void* data) override;
    void setTextureDefaultFilter(std::uint32_t texture, TextureFilter filter) override;
    void setTextureDefaultWrapMode(std::uint32_t texture, TextureWrapMode mode) override;
    void setTextureDefaultBorderColor(std::uint32_t texture, float r, float g, float b, float a) override;
    bool hasTexture(std::uint32_t texture) override;
    void* getInternalTextureId(std::uint32_t texture) override;
    std::uint32_t findTextureWithId(void* id) override;

    std::uint32_t createSampler(TextureFilter filter, TextureWrapMode mode, bool mipmaps) override;
    void destroySampler(std::uint32_t sampler) override;
    bool hasSampler(std::uint32_t sampler) override;

    std::uint32_t createVertexLayout(std::uint32_t indexBuffer, const std::uint32_t* attributeBuffers,
        std::uint32_t attributeBufferCount, const VertexLayoutDescription& description) override;
    void destroyVertexLayout(std::uint32_t vertexLayout) override;
    bool hasVertexLayout(std::uint32_t vertexLayout) override;

    std::uint32_t createFrameBuffer(const FrameBufferAttachment* attachments, std::uint32_t count) override;
    void destroyFrameBuffer(std::uint32_t frameBuffer) override;
    void useFrameBuffer(std::uint32_t frameBuffer) override;
    void setFrameBufferAttachment(std::uint32_t frameBuffer, FrameBufferAttachment attachment) override;
    void setFrameBufferAttachments(
        std::uint32_t frameBuffer, const FrameBufferAttachment* attachments, std::uint32_t count) override;
    void setFrameBufferDrawBuffers(
        std::uint32_t frameBuffer, const FrameBufferAttachment::Buffer* buffers, std::uint32_t count) override;
    void clearFrameBufferColor(std::uint32_t frameBuffer, float r, float g, float b, float a) override;
    void clearFrameBufferDepth(std::uint32_t frameBuffer, float depth) override;
    void copyFrameBufferContent(std::uint32_t source, std::uint32_t target, FrameBufferContentType content, int srcX0,
        int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1) override;
    bool hasFrameBuffer(std::uint32_t frameBuffer) override;

    // Returns invalidHandle when a stage does not compile or the link fails, and only then writes
    // the build log. On success the log buffer is left untouched, so a caller that prints it must
    // initialise it first. A null or empty geometry source means a program without a geometry
    // stage.
    std::uint32_t createShaderProgram(const char* vertexSource, const char* fragmentSource,
        const char* geometrySource, const char* defines, char* log, std::uint32_t logSize) override;
    // An unknown or already destroyed handle is ignored, unlike in the uniform and binding
    // methods, where it raises std::out_of_range.
    void destroyShaderProgram(std::uint32_t program) override;
    void bindShaderUniformBlock(std::uint32_t program, const char* blockName, std::uint32_t binding) override;
    // Leaves the program current as a side effect, because the unit is stored through the uniform
    // of the program in use.
    void bindShaderSampler(std::uint32_t program, const char* samplerName, std::uint32_t unit) override;
    // The buffer argument is the start of the whole block's image, not the address of the uniform;
    // the offset is added inside. Names the program does not have in a block are skipped silently,
    // while a value that would pass the block's end raises GraphicsDeviceException.
    void setShaderUniform(
        std::uint32_t program, const char* name, const void* data, std::uint32_t size, unsigned char* buffer) override;
    void setShaderUniformInt(std::uint32_t program, const char* name, int value, unsigned char* buffer) override;
    void setShaderUniformFloat(std::uint32_t program, const char* name, float value, unsigned char* buffer) override;
    void setShaderUniformVec2(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override;
    void setShaderUniformVec3(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override;
    void setShaderUniformVec4(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override;
    // Expects nine tightly packed floats, column after column. They are spread out to the block's
    // wider column spacing on the way into the image.
    void setShaderUniformMat3(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override;
    void setShaderUniformMat4(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override;
    // Gives the number of bytes the caller's image needs before any uniform setter writes to it,
    // since the setters check against this size and cannot see the real size of the image.
    std::uint32_t getShaderUniformBlockSize(std::uint32_t program, const char* blockName) override;
    // Looks at the handle only and asks OpenGL nothing. It is false for invalidHandle, which
    // createShaderProgram does not store.
    bool hasShaderProgram(std::uint32_t program) override;

    std::uint32_t createQuery() override;
    void destroyQuery(std::uint32_t query) override;
    void beginQuery(std::uint32_t query) override;
    void endQuery() override;
    std::uint64_t getQueryResult(std::uint32_t query) override;
    bool isQueryResultReady(std::uint32_t query) override;
    bool hasQuery(std::uint32_t query) override;

    void setViewport(int x, int y, int width, int height) override;
    void draw(const DrawCommand& command) override;

    // Inserts `defines` after the line holding the first "#version", or at the start when
    // there is no such line.
    static std::string prepareShaderSource(const char* source, const std::string& defines);

private:
    // The starting value 0xFFFFFFFF marks a setting as unknown. Zero would not do for the program,
    // since 0 is a valid argument of glUseProgram.
    struct StateCache {
        std::unordered_map<std::uint32_t, std::uint32_t> frameBuffers;
        std::unordered_map<std::uint32_t, bool> capabilities;
        // Holds an OpenGL name, not a handle. It must go back to unknown whenever the program it
        // names is deleted, as createShaderProgram and destroyShaderProgram do, because OpenGL may
        // give the same name to a later program.
        std::uint32_t program = 0xFFFFFFFFu;
        std::uint32_t depthFunction = 0xFFFFFFFFu;
        std::uint32_t blendEquationRgb = 0xFFFFFFFFu;
        std::uint32_t blendEquationAlpha = 0xFFFFFFFFu;
        std::uint32_t blendSrcRgb = 0xFFFFFFFFu;
        std::uint32_t blendDstRgb = 0xFFFFFFFFu;
        std::uint32_t blendSrcAlpha = 0xFFFFFFFFu;
        std::uint32_t blendDstAlpha = 0xFFFFFFFFu;
        std::uint32_t cullFace = 0xFFFFFFFFu;
        std::uint32_t polygonMode = 0xFFFFFFFFu;
        // Depth writes are on in a fresh context.
        bool depthMask = true;
    };

    void bindFrameBuffer(std::uint32_t target, std::uint32_t name);
    void switchCapability(std::uint32_t capability, bool enabled);
    // Takes the OpenGL name of the program, whereas the other methods here with a program
    // parameter take the handle.
    void useProgram(std::uint32_t program);
    void applyRenderState(const RenderState& state);
    void applyBlendState(const RenderState& state);
    void attach(const FrameBufferAttachment& attachment);
    // Offset of the uniform in its block image, -1 when the program has no such uniform in a
    // block; raises when `span` bytes from there would pass the block's end.
    std::int64_t uniformOffset(std::uint32_t program, const char* name, std::uint32_t span);
    // Common path of the setters whose value lies contiguously in the block. The 3x3 matrix goes
    // around it because its columns have gaps between them.
    void writeUniform(
        std::uint32_t program, const char* name, const void* data, std::uint32_t size, unsigned char* buffer);
    // Answers from the record's cache where it can. The first request for a name asks OpenGL and
    // makes the program current, so even a uniform setter can change the program in use.
    const GPUShader::Uniform& findUniform(std::uint32_t program, const char* name);
    const GPUShader::UniformBlock& findUniformBlock(std::uint32_t program, const char* blockName);
    const GPUBuffer& bindBufferRecord(std::uint32_t buffer);
    const GPUTexture& bindTextureRecord(std::uint32_t texture);

    std::string versionInfo;
    std::string deviceInfo;
    int maxTextureSize = 0;

    std::unordered_map<std::uint32_t, GPUBuffer> buffers;
    std::unordered_map<std::uint32_t, GPURenderBuffer> renderBuffers;
    std::unordered_map<std::uint32_t, GPUTexture> textures;
    std::unordered_map<std::uint32_t, GPUSampler> samplers;
    std::unordered_map<std::uint32_t, GPUVertexArray> vertexArrays;
    std::unordered_map<std::uint32_t, GPUFrameBuffer> frameBuffers;
    // Keyed by handle. Erasing an entry also drops its uniform caches, so a new program starts
    // with empty ones even if OpenGL reuses the name.
    std::unordered_map<std::uint32_t, GPUShader> shaders;
    std::unordered_map<std::uint32_t, GPUQuery> queries;

    std::uint32_t nextBuffer = 0;
    std::uint32_t nextRenderBuffer = 0;
    std::uint32_t nextTexture = 0;
    std::uint32_t nextSampler = 0;
    std::uint32_t nextVertexArray = 0;
    // Starts at 1 while the other counters start at 0, which keeps 0 out of the handles counted
    // from here.
    std::uint32_t nextFrameBuffer = 1;
    // Moves on only when a program has linked, and does not go back when one is destroyed. A stale
    // handle therefore stays unknown instead of reaching a newer program: after handle 3 is
    // destroyed, the next program gets 4 or higher.
    std::uint32_t nextShader = 0;
    std::uint32_t nextQuery = 0;

    StateCache state;
};

}
