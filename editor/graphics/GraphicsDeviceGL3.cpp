/*
 * Carries out the graphics device operations on OpenGL by turning handles and enumerators into
 * OpenGL names and constants. Each kind of object has a table from handle to record and a counter
 * for the next handle: creating fills the table, later operations look the record up, destroying
 * removes it. Framebuffer bindings, the program, capabilities and the depth, blend, cull and
 * polygon settings are mirrored in a shared state cache, so a redundant OpenGL call can be
 * skipped; code that changes one of them directly must update the cache too. Drawing brings the
 * tables and the cache together in one checked command. An OpenGL context must be current from
 * construction to destruction.
 */
#include "editor/graphics/GraphicsDeviceGL3.h"

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace lumeditor::graphics {
namespace {

// OpenGL values of the interface's enumerations, indexed by the enumerator's number.
constexpr std::array<GLenum, 3> BufferTypes{GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_UNIFORM_BUFFER};
// Shared by textures and render buffers. The position is the enumerator's number, so a format
// added to the enumeration needs its entry at the same place here.
constexpr std::array<GLenum, 12> TextureDataFormats{GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24,
    GL_DEPTH_COMPONENT32, GL_DEPTH_STENCIL, GL_RGB8, GL_RGBA8, GL_RGB16F, GL_RGB32F, GL_RGBA16F, GL_RGBA32F,
    GL_SRGB8, GL_SRGB8_ALPHA8};
constexpr std::array<GLenum, 8> PixelFormats{
    GL_DEPTH_COMPONENT, GL_DEPTH_STENCIL, GL_RED, GL_RG, GL_RGB, GL_RGBA, GL_BGR, GL_BGRA};
constexpr std::array<GLenum, 8> DataTypes{
    GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT, GL_FLOAT, GL_DOUBLE};
constexpr std::array<GLenum, 2> TextureFiltering{GL_NEAREST, GL_LINEAR};
// Runs parallel to TextureFiltering: one filter number picks the plain value there and the
// mipmapped value here, so both tables must keep the same order and length.
constexpr std::array<GLenum, 2> TextureMipmapFiltering{GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
constexpr std::array<GLenum, 2> TextureWrapModes{GL_CLAMP_TO_EDGE, GL_REPEAT};
// The colour points start at index 3, after depth, stencil and depth-stencil. createFrameBuffer
// relies on that order when it compares a buffer with color0 to find out whether there is a colour
// attachment.
constexpr std::array<GLenum, 9> FrameBufferAttachments{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT,
    GL_DEPTH_STENCIL_ATTACHMENT, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
    GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5};
constexpr std::array<GLbitfield, 3> FrameBufferContent{GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT};
constexpr std::array<GLenum, 5> PrimitiveTypes{GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
constexpr std::array<GLenum, 8> DepthFunctions{
    GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL};
constexpr std::array<GLenum, 5> BlendEquations{
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
constexpr std::array<GLenum, 10> BlendFactors{GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_SRC_ALPHA, GL_DST_COLOR,
    GL_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_ALPHA};
constexpr std::array<GLenum, 3> Faces{GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
constexpr std::array<GLenum, 3> PolygonModes{GL_POINT, GL_LINE, GL_FILL};

// Stands for "no value" in two places: a render state field that is to be kept, and a framebuffer
// binding not yet known to the cache. None of the tables above contains it, so it cannot be
// mistaken for a resolved value.
constexpr std::uint32_t unset = 0xFFFFFFFFu;

// An enumerator converted from an out-of-range integer must not index past a table: it is
// refused with its number and the valid range.
template <typename Value, std::size_t N>
GLenum lookUp(const std::array<Value, N>& table, std::int64_t value, std::string_view name) {
    // The value is signed and 64 bits wide so that both a negative number and a large unsigned one
    // are caught. For a table of 3 entries, 2 passes, while 3 and -1 are refused with "valid
    // values are 0 to 2".
    if (value < 0 || value >= static_cast<std::int64_t>(N)) {
        throw GraphicsDeviceException("Invalid " + std::string(name) + " value " + std::to_string(value) +
                                      " (valid values are 0 to " + std::to_string(N - 1) + ")");
    }
    return table[static_cast<std::size_t>(value)];
}

// Accepts the enumerations themselves and forwards their number. The cast to std::int64_t is what
// selects the overload above, which is the more specialised one for that type; without it this
// template would call itself.
template <typename Value, std::size_t N, typename Enum>
GLenum lookUp(const std::array<Value, N>& table, Enum value, std::string_view name) {
    return lookUp(table, static_cast<std::int64_t>(value), name);
}

std::string glText(GLenum name) {
    // Without a current context OpenGL answers null, which must not reach std::string.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? std::string(text) : std::string();
}

// Handles are never reused, so a counter that would reach the invalid handle has run out.
void checkHandleLeft(std::uint32_t counter, std::string_view kind) {
    // Run before anything is generated, so running out of handles leaves no OpenGL object without
    // a record.
    if (counter == invalidHandle) {
        throw GraphicsDeviceException("No " + std::string(kind) + " handles left (limit " +
                                      std::to_string(invalidHandle) + ")");
    }
}

// Returns the counter's present value and then advances it: a counter at 5 gives handle 5 and
// holds 6 afterwards. The number is used up even if a later step of the creation throws.
std::uint32_t takeHandle(std::uint32_t& counter, std::string_view kind) {
    checkHandleLeft(counter, kind);
    return counter++;
}

void checkRange(std::uint64_t offset, std::uint64_t size, std::uint64_t limit, std::string_view what) {
    // The parameters are 64 bits wide, so the sum of two 32-bit values cannot wrap around and
    // pass. With a limit of 256, offset 240 and size 16 are accepted because the end is exactly
    // 256, while size 32 gives 272 and is refused.
    if (offset + size > limit) {
        throw GraphicsDeviceException(std::string(what) + ": " + std::to_string(size) + " bytes at offset " +
                                      std::to_string(offset) + " exceed the size of " + std::to_string(limit) +
                                      " bytes");
    }
}

// The values of a render state as OpenGL takes them, resolved before any of them is applied
// so that an invalid field changes nothing.
struct ResolvedState {
    GLenum depthFunction = unset;
    GLenum equationRgb = unset;
    GLenum equationAlpha = unset;
    GLenum srcRgb = unset;
    GLenum dstRgb = unset;
    GLenum srcAlpha = unset;
    GLenum dstAlpha = unset;
    GLenum cullFace = unset;
    GLenum polygonMode = unset;
};

// Keeps "leave this alone" apart from a real value: the keep marker becomes unset without touching
// the table, and anything else must be a valid index or lookUp throws.
GLenum resolveField(std::int32_t value, const auto& table, std::string_view name) {
    return value == RenderState::keep ? unset : lookUp(table, static_cast<std::int64_t>(value), name);
}

// Has no effect on OpenGL or on the cache, so it can also serve purely as a check. The switches
// blend, depthTest, cull and depthMask are not part of the result; applyRenderState reads them
// directly.
ResolvedState resolve(const RenderState& state) {
    ResolvedState resolved;
    resolved.depthFunction = resolveField(state.depthFunction, DepthFunctions, "DepthFunction");
    resolved.equationRgb = resolveField(state.blendEquationRgb, BlendEquations, "BlendEquation");
    resolved.equationAlpha = resolveField(state.blendEquationAlpha, BlendEquations, "BlendEquation");
    resolved.srcRgb = resolveField(state.blendSrcRgb, BlendFactors, "BlendFactor");
    resolved.dstRgb = resolveField(state.blendDstRgb, BlendFactors, "BlendFactor");
    resolved.srcAlpha = resolveField(state.blendSrcAlpha, BlendFactors, "BlendFactor");
    resolved.dstAlpha = resolveField(state.blendDstAlpha, BlendFactors, "BlendFactor");
    resolved.cullFace = resolveField(state.cullFace, Faces, "Face");
    resolved.polygonMode = resolveField(state.polygonMode, PolygonModes, "PolygonMode");
    return resolved;
}

// Drops the record of a handle the device holds and deletes its OpenGL object; a handle the
// device does not hold is ignored, as every destroy operation promises.
template <typename Table>
void destroyRecord(Table& table, std::uint32_t handle, void (*deleteObjects)(GLsizei, const GLuint*)) {
    // Uses find rather than at, because an unknown handle must end quietly here and not raise
    // std::out_of_range.
    auto found = table.find(handle);
    if (found == table.end()) {
        return;
    }
    // The name has to be passed to OpenGL before the record is erased, since the iterator is no
    // longer valid after that.
    deleteObjects(1, &found->second.name);
    table.erase(found);
}

// Tells draw when instanceCount matters; for the other types an instance count of 0 does not
// suppress the draw.
bool instanced(GeometryDescription::Type type) {
    return type == GeometryDescription::Type::arraysInstanced || type == GeometryDescription::Type::elementsInstanced;
}

// An attachment point past the table is refused before anything is generated or attached, so
// a refused list leaves no framebuffer and no partial set of attachments behind.
void validateAttachments(const FrameBufferAttachment* attachments, std::uint32_t count) {
    // The null test is part of the loop condition, so a null list with a non-zero count is treated
    // as an empty one.
    for (std::uint32_t i = 0; attachments != nullptr && i < count; ++i) {
        lookUp(FrameBufferAttachments, attachments[i].buffer, "FrameBufferAttachment::Buffer");
    }
}

// OpenGL takes the start of an indexed draw as a byte offset dressed as a pointer, whereas
// commands count in indices. Indices are 32 bits wide, so first = 6 becomes offset 24; the width
// must agree with the GL_UNSIGNED_INT in the draw calls.
const void* indexOffset(std::uint32_t first) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t));
}

}

// Takes one pending error flag from OpenGL and throws if there was one. The flag may stem from any
// earlier call, not only from the one named by the location. The number appears in decimal, so
// GL_INVALID_ENUM (0x0500) reads as 1280.
void checkError(const std::string& location) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        throw GraphicsDeviceException("Error " + std::to_string(error) + " at \"" + location + "\"");
    }
}

GraphicsDeviceGL3::GraphicsDeviceGL3() {
    // Starts the bindings as unknown rather than as 0, so the first bind of each target reaches
    // OpenGL even when it asks for the window's framebuffer.
    state.frameBuffers = {{GL_FRAMEBUFFER, unset}, {GL_DRAW_FRAMEBUFFER, unset}, {GL_READ_FRAMEBUFFER, unset}};

    // Must be set before glewInit: it makes GLEW load entry points whose extensions the driver
    // does not list, as happens with core profiles. Until glewInit has succeeded, the newer OpenGL
    // functions used below are null pointers.
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    if (result != GLEW_OK) {
        throw GraphicsDeviceException(reinterpret_cast<const char*>(glewGetErrorString(result)));
    }
    // GLEW asks for the extension string the pre-3.0 way, which a core profile answers with
    // GL_INVALID_ENUM. Left pending, that error would be reported against whatever call
    // checks next. The loop is bounded because a lost context keeps reporting errors.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }

    // Read once and kept, so the getters answer from memory without an OpenGL call.
    versionInfo = glText(GL_VERSION);
    deviceInfo = glText(GL_RENDERER) + ", " + glText(GL_VENDOR);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    // OpenGL's default is counter-clockwise. With this setting, triangles that appear clockwise on
    // screen are the front faces, which decides what the cull face of a render state removes.
    glFrontFace(GL_CW);

    frameBuffers.emplace(windowFrameBuffer, GPUFrameBuffer{0});
    // Handle 0 is taken by the window's record just stored, whose OpenGL name is 0 as well, so
    // created framebuffers count from 1.
    nextFrameBuffer = 1;
}

// Deletes whatever is still in the tables. Objects destroyed earlier have lost their record and
// are not deleted twice. The OpenGL context must still be current at this point.
GraphicsDeviceGL3::~GraphicsDeviceGL3() {
    for (const auto& [handle, record] : buffers) {
        glDeleteBuffers(1, &record.name);
    }
    for (const auto& [handle, record] : renderBuffers) {
        glDeleteRenderbuffers(1, &record.name);
    }
    for (const auto& [handle, record] : textures) {
        glDeleteTextures(1, &record.name);
    }
    for (const auto& [handle, record] : samplers) {
        glDeleteSamplers(1, &record.name);
    }
    for (const auto& [handle, record] : vertexArrays) {
        glDeleteVertexArrays(1, &record.name);
    }
    for (const auto& [handle, record] : frameBuffers) {
        // Name 0 is the window's framebuffer, which belongs to the context and not to the device.
        if (record.name != 0) {
            glDeleteFramebuffers(1, &record.name);
        }
    }
    for (const auto& [handle, record] : shaders) {
        glDeleteProgram(record.program);
    }
    for (const auto& [handle, record] : queries) {
        glDeleteQueries(1, &record.name);
    }
}

std::string GraphicsDeviceGL3::getVersionInfo() {
    return versionInfo;
}

std::string GraphicsDeviceGL3::getDeviceInfo() {
    return deviceInfo;
}

bool GraphicsDeviceGL3::isVersionSupported(const std::string& version) {
    // GLEW expects its own spelling of a version, such as "GL_VERSION_3_3"; several names
    // separated by spaces must all be supported for a true answer.
    return glewIsSupported(version.c_str()) == GL_TRUE;
}

int GraphicsDeviceGL3::getMaxTextureSize() {
    return maxTextureSize;
}

// Buffers

std::uint32_t GraphicsDeviceGL3::createBuffer(BufferType type, std::uint32_t size, const void* data) {
    // Comes before takeHandle and glGenBuffers, so an invalid type uses up no handle and leaves no
    // buffer behind.
    GLenum target = lookUp(BufferTypes, type, "BufferType");
    std::uint32_t handle = takeHandle(nextBuffer, "buffer");
    GPUBuffer record{0, size, target, GL_STATIC_DRAW};
    glGenBuffers(1, &record.name);
    glBindBuffer(target, record.name);
    glBufferData(target, size, data, GL_STATIC_DRAW);
    buffers.emplace(handle, record);
    return handle;
}

std::uint32_t GraphicsDeviceGL3::createDynamicBuffer(BufferType type, std::uint32_t size, const void* data) {
    GLenum target = lookUp(BufferTypes, type, "BufferType");
    std::uint32_t handle = takeHandle(nextBuffer, "buffer");
    GPUBuffer record{0, size, target, GL_DYNAMIC_DRAW};
    glGenBuffers(1, &record.name);
    // With size 0 only the name is reserved. The record still holds target, usage and size 0, so
    // resizeBuffer can allocate later, and until then checkRange refuses every non-empty upload.
    if (size != 0) {
        glBindBuffer(target, record.name);
        glBufferData(target, size, data, GL_DYNAMIC_DRAW);
    }
    buffers.emplace(handle, record);
    return handle;
}

void GraphicsDeviceGL3::destroyBuffer(std::uint32_t buffer) {
    destroyRecord(buffers, buffer, glDeleteBuffers);
}

// Common first step of the operations that address a buffer through its target. The target comes
// from the record, so callers need not repeat the type. The returned reference is valid until the
// buffer is destroyed.
const GraphicsDeviceGL3::GPUBuffer& GraphicsDeviceGL3::bindBufferRecord(std::uint32_t buffer) {
    const GPUBuffer& record = buffers.at(buffer);
    glBindBuffer(record.target, record.name);
    return record;
}

void GraphicsDeviceGL3::resizeBuffer(std::uint32_t buffer, std::uint32_t size) {
    GPUBuffer& record = buffers.at(buffer);
    // The recorded size is the limit for later uploads and range bindings, so it has to change
    // together with the storage. The usage hint given at creation is passed again, which keeps a
    // dynamic buffer dynamic.
    record.size = size;
    glBindBuffer(record.target, record.name);
    glBufferData(record.target, size, nullptr, record.usage);
}

void GraphicsDeviceGL3::uploadBufferData(
    std::uint32_t buffer, std::uint32_t offset, std::uint32_t size, const void* data) {
    // Checked before binding, so a refused upload leaves the current binding alone; an unknown
    // handle already raises in the at call on this line.
    checkRange(offset, size, buffers.at(buffer).size, "Buffer upload to buffer " + std::to_string(buffer));
    const GPUBuffer& record = bindBufferRecord(buffer);
    glBufferSubData(record.target, offset, size, data);
}

void* GraphicsDeviceGL3::mapBuffer(std::uint32_t buffer) {
    // The buffer stays bound on purpose: glUnmapBuffer in unmapBuffer addresses whatever is bound
    // to the target and takes no buffer name.
    const GPUBuffer& record = bindBufferRecord(buffer);
    return glMapBuffer(record.target, GL_WRITE_ONLY);
}

void GraphicsDeviceGL3::unmapBuffer(BufferType type) {
    glUnmapBuffer(lookUp(BufferTypes, type, "BufferType"));
}

void GraphicsDeviceGL3::bindBuffer(std::uint32_t buffer, std::uint32_t index, std::uint32_t offset, std::uint32_t size) {
    const GPUBuffer& record = buffers.at(buffer);
    checkRange(offset, size, record.size, "Binding range of buffer " + std::to_string(buffer));
    // Of the three buffer types, OpenGL accepts only uniform buffers here, and the offset must be
    // a multiple of the driver's GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT. The call also replaces the
    // ordinary binding of the target.
    glBindBufferRange(record.target, index, record.name, offset, size);
}

bool GraphicsDeviceGL3::hasBuffer(std::uint32_t buffer) {
    return buffers.contains(buffer);
}

std::uint32_t GraphicsDeviceGL3::getBufferSize(std::uint32_t buffer) {
    return buffers.at(buffer).size;
}

// Render buffers

std::uint32_t GraphicsDeviceGL3::createRenderBuffer(TextureDataFormat format, std::uint32_t width, std::uint32_t height) {
    GLenum internalFormat = lookUp(TextureDataFormats, format, "TextureDataFormat");
    std::uint32_t handle = takeHandle(nextRenderBuffer, "render buffer");
    GPURenderBuffer record;
    glGenRenderbuffers(1, &record.name);
    glBindRenderbuffer(GL_RENDERBUFFER, record.name);
    // Allocates the storage without defining its content, so a render buffer has to be cleared or
    // drawn to before it is read.
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    renderBuffers.emplace(handle, record);
    return handle;
}

void GraphicsDeviceGL3::destroyRenderBuffer(std::uint32_t renderBuffer) {
    destroyRecord(renderBuffers, renderBuffer, glDeleteRenderbuffers);
}

bool GraphicsDeviceGL3::hasRenderBuffer(std::uint32_t renderBuffer) {
    return renderBuffers.contains(renderBuffer);
}

// Textures

std::uint32_t GraphicsDeviceGL3::create2dTexture(TextureDataFormat format, std::uint32_t width, std::uint32_t height,
    DataType dataType, PixelFormat pixelFormat, bool mipmaps, const void* data) {
    // All three enumerators are resolved first; if one is invalid, neither a handle nor a texture
    // name has been taken.
    GLenum internalFormat = lookUp(TextureDataFormats, format, "TextureDataFormat");
    GLenum glPixelFormat = lookUp(PixelFormats, pixelFormat, "PixelFormat");
    GLenum glDataType = lookUp(DataTypes, dataType, "DataType");
    std::uint32_t handle = takeHandle(nextTexture, "texture");
    // Width and height are remembered because the upload operations take the image size and the
    // region limits from the record instead of asking OpenGL.
    GPUTexture record{0, GL_TEXTURE_2D, width, height, mipmaps};
    glGenTextures(1, &record.name);
    glBindTexture(GL_TEXTURE_2D, record.name);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(width),
        static_cast<GLsizei>(height), 0, glPixelFormat, glDataType, data);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Has to be set explicitly: OpenGL's default minification filter expects mipmaps, and a
    // texture without them would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures.emplace(handle, record);
    return handle;
}

void GraphicsDeviceGL3::destroyTexture(std::uint32_t texture) {
    destroyRecord(textures, texture, glDeleteTextures);
}

// Binds to whichever texture unit is active, which after a draw is the last unit that received a
// texture. This does not disturb later draws, since draw binds the textures of its command again.
const GraphicsDeviceGL3::GPUTexture& GraphicsDeviceGL3::bindTextureRecord(std::uint32_t texture) {
    const GPUTexture& record = textures.at(texture);
    glBindTexture(record.target, record.name);
    return record;
}

void GraphicsDeviceGL3::uploadTextureData(
    std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, const void* data) {
    GLenum glPixelFormat = lookUp(PixelFormats, pixelFormat, "PixelFormat");
    GLenum glDataType = lookUp(DataTypes, dataType, "DataType");
    const GPUTexture& record = bindTextureRecord(texture);
    // Replaces the whole of level 0, so the data must cover the recorded width and height in the
    // given pixel format and data type.
    glTexSubImage2D(record.target, 0, 0, 0, static_cast<GLsizei>(record.width), static_cast<GLsizei>(record.height),
        glPixelFormat, glDataType, data);
}

void GraphicsDeviceGL3::uploadTextureData(std::uint32_t texture, int x, int y, std::uint32_t width,
    std::uint32_t height, DataType dataType, PixelFormat pixelFormat, const void* data) {
    GLenum glPixelFormat = lookUp(PixelFormats, pixelFormat, "PixelFormat");
    GLenum glDataType = lookUp(DataTypes, dataType, "DataType");
    const GPUTexture& found = textures.at(texture);
    // The sign tests must come first, because a negative position cast to unsigned would wrap: x =
    // -1 with width 4 would add up to 3 and pass. The 64-bit sums cannot overflow. In a texture
    // 256 wide, x = 250 with width 10 ends at 260 and is refused, while width 6 just fits.
    if (x < 0 || y < 0 || static_cast<std::uint64_t>(x) + width > found.width ||
        static_cast<std::uint64_t>(y) + height > found.height) {
        throw GraphicsDeviceException("Texture region (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                                      std::to_string(width) + " x " + std::to_string(height) + " lies outside texture " +
                                      std::to_string(texture) + " of " + std::to_string(found.width) + " x " +
                                      std::to_string(found.height));
    }
    const GPUTexture& record = bindTextureRecord(texture);
    glTexSubImage2D(record.target, 0, x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height), glPixelFormat,
        glDataType, data);
}

void GraphicsDeviceGL3::downloadTextureData(
    std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, void* data) {
    GLenum glPixelFormat = lookUp(PixelFormats, pixelFormat, "PixelFormat");
    GLenum glDataType = lookUp(DataTypes, dataType, "DataType");
    const GPUTexture& record = bindTextureRecord(texture);
    // Writes the complete level 0, so the caller must provide enough room: 256 x 256 pixels as
    // RGBA with unsigned bytes need 262144 bytes.
    glGetTexImage(record.target, 0, glPixelFormat, glDataType, data);
}

void GraphicsDeviceGL3::setTextureDefaultFilter(std::uint32_t texture, TextureFilter filter) {
    GLenum magnification = lookUp(TextureFiltering, filter, "TextureFilter");
    GLenum mipmapped = lookUp(TextureMipmapFiltering, filter, "TextureFilter");
    const GPUTexture& record = bindTextureRecord(texture);
    glTexParameteri(record.target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
    // Magnification has no mipmapped variants in OpenGL, so only this filter depends on the
    // record. Linear becomes GL_LINEAR_MIPMAP_LINEAR for a texture with mipmaps and GL_LINEAR for
    // one without.
    glTexParameteri(
        record.target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(record.mipmaps ? mipmapped : magnification));
}

void GraphicsDeviceGL3::setTextureDefaultWrapMode(std::uint32_t texture, TextureWrapMode mode) {
    auto wrap = static_cast<GLint>(lookUp(TextureWrapModes, mode, "TextureWrapMode"));
    const GPUTexture& record = bindTextureRecord(texture);
    glTexParameteri(record.target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(record.target, GL_TEXTURE_WRAP_T, wrap);
}

void GraphicsDeviceGL3::setTextureDefaultBorderColor(std::uint32_t texture, float r, float g, float b, float a) {
    const GPUTexture& record = bindTextureRecord(texture);
    const float color[4] = {r, g, b, a};
    glTexParameterfv(record.target, GL_TEXTURE_BORDER_COLOR, color);
}

bool GraphicsDeviceGL3::hasTexture(std::uint32_t texture) {
    return textures.contains(texture);
}

void* GraphicsDeviceGL3::getInternalTextureId(std::uint32_t texture) {
    auto found = textures.find(texture);
    if (found == textures.end()) {
        return nullptr;
    }
    // The pointer is the OpenGL name in disguise and must not be dereferenced; findTextureWithId
    // turns it back into a handle.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(found->second.name));
}

std::uint32_t GraphicsDeviceGL3::findTextureWithId(void* id) {
    auto name = reinterpret_cast<std::uintptr_t>(id);
    // The table is ordered by handle lookup and not by name, so this walks the records until a
    // name matches. A null id matches none, because OpenGL does not generate the texture name 0.
    for (const auto& [handle, record] : textures) {
        if (record.name == name) {
            return handle;
        }
    }
    return invalidHandle;
}

// Samplers

std::uint32_t GraphicsDeviceGL3::createSampler(TextureFilter filter, TextureWrapMode mode, bool mipmaps) {
    auto magnification = static_cast<GLint>(lookUp(TextureFiltering, filter, "TextureFilter"));
    // The mipmaps flag belongs to the sampler and is independent of the texture's own. A sampler
    // made with mipmaps should be paired with textures that have them, or the texture counts as
    // incomplete when drawn.
    auto minification = static_cast<GLint>(
        mipmaps ? lookUp(TextureMipmapFiltering, filter, "TextureFilter") : static_cast<GLenum>(magnification));
    auto wrap = static_cast<GLint>(lookUp(TextureWrapModes, mode, "TextureWrapMode"));
    std::uint32_t handle = takeHandle(nextSampler, "sampler");
    GPUSampler record;
    glGenSamplers(1, &record.name);
    // Sampler parameters are set by name, so no texture unit has to be bound or restored.
    glSamplerParameteri(record.name, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(record.name, GL_TEXTURE_WRAP_T, wrap);
    glSamplerParameteri(record.name, GL_TEXTURE_MAG_FILTER, magnification);
    glSamplerParameteri(record.name, GL_TEXTURE_MIN_FILTER, minification);
    samplers.emplace(handle, record);
    return handle;
}

void GraphicsDeviceGL3::destroySampler(std::uint32_t sampler) {
    destroyRecord(samplers, sampler, glDeleteSamplers);
}

bool GraphicsDeviceGL3::hasSampler(std::uint32_t sampler) {
    return samplers.contains(sampler);
}

// Vertex layouts

std::uint32_t GraphicsDeviceGL3::createVertexLayout(std::uint32_t indexBuffer, const std::uint32_t* attributeBuffers,
    std::uint32_t attributeBufferCount, const VertexLayoutDescription& description) {
    // Guards the loop below, which indexes description.attributes up to attributeCount.
    if (description.attributeCount > maxVertexAttributes) {
        throw GraphicsDeviceException("Vertex layout with " + std::to_string(description.attributeCount) +
                                      " attributes (at most " + std::to_string(maxVertexAttributes) + ")");
    }
    // Every look-up and enumerator is checked before the vertex array exists, so a refused
    // layout leaves nothing behind.
    GLuint indexName = indexBuffer == invalidHandle ? 0 : buffers.at(indexBuffer).name;
    // One attribute that will really be set up, with its buffer name and type already resolved.
    // The pointer refers into the caller's description, so a Feed must not outlive this call.
    struct Feed {
        const VertexLayoutDescription::Attribute* attribute;
        GLuint buffer;
        GLenum type;
    };
    std::vector<Feed> feeds;
    for (std::uint32_t i = 0; i < description.attributeCount; ++i) {
        const auto& attribute = description.attributes[i];
        // The order of the tests matters: the list may be indexed only once it is known to be
        // non-null and the index to be inside it.
        if (attributeBuffers == nullptr || attribute.bufferIndex >= attributeBufferCount ||
            attributeBuffers[attribute.bufferIndex] == invalidHandle) {
            continue;
        }
        // The invalid handle was skipped above; any other handle the device does not hold raises
        // std::out_of_range here.
        GLuint buffer = buffers.at(attributeBuffers[attribute.bufferIndex]).name;
        feeds.push_back({&attribute, buffer, lookUp(DataTypes, attribute.dataType, "DataType")});
    }
    std::uint32_t handle = takeHandle(nextVertexArray, "vertex layout");

    GPUVertexArray record{0, description};
    glGenVertexArrays(1, &record.name);
    glBindVertexArray(record.name);
    // The index buffer binding is stored in the vertex array, so this must follow
    // glBindVertexArray. Draws then find their indices through the layout alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexName);
    for (const auto& feed : feeds) {
        const auto& attribute = *feed.attribute;
        // The attribute pointer calls below capture the buffer bound to GL_ARRAY_BUFFER at that
        // moment, so each attribute needs its own buffer bound first.
        glBindBuffer(GL_ARRAY_BUFFER, feed.buffer);
        glEnableVertexAttribArray(attribute.location);
        // Divisor 0 advances the attribute for each vertex, 1 for each instance, and 2 for every
        // second instance.
        glVertexAttribDivisor(attribute.location, attribute.divisor);
        const void* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(attribute.offset));
        auto components = static_cast<GLint>(attribute.elementCount);
        auto stride = static_cast<GLsizei>(attribute.stride);
        // 32-bit integers reach the shader as integers. The other types go through the
        // floating-point path without normalisation, so an unsigned byte of 255 arrives as 255.0
        // and not as 1.0.
        if (attribute.dataType == DataType::int32 || attribute.dataType == DataType::uint32) {
            glVertexAttribIPointer(attribute.location, components, feed.type, stride, offset);
        } else {
            glVertexAttribPointer(attribute.location, components, feed.type, GL_FALSE, stride, offset);
        }
    }
    // With the layout left bound, the next bind of an index buffer, for instance in createBuffer,
    // would replace the one recorded in it.
    glBindVertexArray(0);
    vertexArrays.emplace(handle, record);
    return handle;
}

void GraphicsDeviceGL3::destroyVertexLayout(std::uint32_t vertexLayout) {
    destroyRecord(vertexArrays, vertexLayout, glDeleteVertexArrays);
}

bool GraphicsDeviceGL3::hasVertexLayout(std::uint32_t vertexLayout) {
    return vertexArrays.contains(vertexLayout);
}

// Framebuffers

void GraphicsDeviceGL3::bindFrameBuffer(std::uint32_t target, std::uint32_t name) {
    // Each target has its own cached name. Callers use the draw or the read target; GL_FRAMEBUFFER
    // would change both in OpenGL but only its own entry here, leaving the other two out of date.
    std::uint32_t& bound = state.frameBuffers[target];
    if (bound != name) {
        glBindFramebuffer(target, name);
        bound = name;
    }
}

// Works on the framebuffer currently bound for drawing, so the caller binds it first. Textures are
// attached with their level 0.
void GraphicsDeviceGL3::attach(const FrameBufferAttachment& attachment) {
    GLenum point = lookUp(FrameBufferAttachments, attachment.buffer, "FrameBufferAttachment::Buffer");
    if (attachment.target == FrameBufferAttachment::Target::texture) {
        auto found = textures.find(attachment.handle);
        if (found != textures.end()) {
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, found->second.name, 0);
        }
    } else if (attachment.target == FrameBufferAttachment::Target::renderBuffer) {
        auto found = renderBuffers.find(attachment.handle);
        if (found != renderBuffers.end()) {
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, found->second.name);
        }
    }
}

std::uint32_t GraphicsDeviceGL3::createFrameBuffer(const FrameBufferAttachment* attachments, std::uint32_t count) {
    // Only checks the counter; the handle itself is taken at the end, so a framebuffer that turns
    // out incomplete does not use up a number.
    checkHandleLeft(nextFrameBuffer, "framebuffer");
    validateAttachments(attachments, count);
    GPUFrameBuffer record;
    glGenFramebuffers(1, &record.name);
    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, record.name);
    bool hasColor = false;
    for (std::uint32_t i = 0; attachments != nullptr && i < count; ++i) {
        attach(attachments[i]);
        hasColor = hasColor || attachments[i].buffer >= FrameBufferAttachment::Buffer::color0;
    }
    // A framebuffer without colour attachments still names colour attachment 0 as its draw
    // buffer, which makes a depth-only target incomplete on drivers that check it. Saying
    // "no colour output" explicitly makes depth-only framebuffers work everywhere.
    if (!hasColor && attachments != nullptr && count > 0) {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &record.name);
        // Deleting a bound framebuffer makes OpenGL fall back to 0. The cache has to follow, or a
        // later framebuffer given the same name would be taken for already bound.
        for (auto& [target, bound] : state.frameBuffers) {
            if (bound == record.name) {
                bound = 0;
            }
        }
        throw GraphicsDeviceException(
            "Failed to create frame buffer, reported status is " + std::to_string(static_cast<unsigned>(status)));
    }
    // Only a complete framebuffer takes a handle.
    std::uint32_t handle = nextFrameBuffer++;
    frameBuffers.emplace(handle, record);
    return handle;
}

void GraphicsDeviceGL3::destroyFrameBuffer(std::uint32_t frameBuffer) {
    auto found = frameBuffers.find(frameBuffer);
    if (found == frameBuffers.end()) {
        return;
    }
    // Copied because the record is gone after the erase, while the name is still needed for the
    // cache.
    std::uint32_t name = found->second.name;
    if (name != 0) {
        glDeleteFramebuffers(1, &name);
    }
    frameBuffers.erase(found);
    // OpenGL binds 0 in place of a deleted bound framebuffer; the cache must agree, or a new
    // framebuffer that receives the same name would never be bound.
    for (auto& [target, bound] : state.frameBuffers) {
        if (bound == name) {
            bound = 0;
        }
    }
}

void GraphicsDeviceGL3::useFrameBuffer(std::uint32_t frameBuffer) {
    auto found = frameBuffers.find(frameBuffer);
    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, found == frameBuffers.end() ? 0 : found->second.name);
}

void GraphicsDeviceGL3::setFrameBufferAttachment(std::uint32_t frameBuffer, FrameBufferAttachment attachment) {
    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, frameBuffers.at(frameBuffer).name);
    attach(attachment);
}

void GraphicsDeviceGL3::setFrameBufferAttachments(
    std::uint32_t frameBuffer, const FrameBufferAttachment* attachments, std::uint32_t count) {
    if (attachments == nullptr) {
        return;
    }
    // The handle and the whole list are checked before the bind, so a refused call changes neither
    // the binding nor an attachment.
    GLuint name = frameBuffers.at(frameBuffer).name;
    validateAttachments(attachments, count);
    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, name);
    for (std::uint32_t i = 0; i < count; ++i) {
        attach(attachments[i]);
    }
}

void GraphicsDeviceGL3::setFrameBufferDrawBuffers(
    std::uint32_t frameBuffer, const FrameBufferAttachment::Buffer* buffers, std::uint32_t count) {
    GLuint name = frameBuffers.at(frameBuffer).name;
    std::vector<GLenum> drawBuffers;
    // The parameter hides the member table of the same name: buffers here are attachment points,
    // not GPU buffers. The order of the list decides which fragment output goes where, the first
    // entry receiving output 0.
    for (std::uint32_t i = 0; buffers != nullptr && i < count; ++i) {
        drawBuffers.push_back(lookUp(FrameBufferAttachments, buffers[i], "FrameBufferAttachment::Buffer"));
    }
    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, name);
    if (drawBuffers.empty()) {
        glDrawBuffer(GL_NONE);
    } else {
        glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
    }
}

void GraphicsDeviceGL3::clearFrameBufferColor(std::uint32_t frameBuffer, float r, float g, float b, float a) {
    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, frameBuffers.at(frameBuffer).name);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GraphicsDeviceGL3::clearFrameBufferDepth(std::uint32_t frameBuffer, float depth) {
    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, frameBuffers.at(frameBuffer).name);
    // glClear respects the depth mask, so with depth writes off the clear would have no effect.
    // The cache is updated as well, so that the next render state asking for writes off really
    // switches them off again.
    if (!state.depthMask) {
        glDepthMask(GL_TRUE);
        state.depthMask = true;
    }
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void GraphicsDeviceGL3::copyFrameBufferContent(std::uint32_t source, std::uint32_t target,
    FrameBufferContentType content, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1,
    int dstY1) {
    GLuint sourceName = frameBuffers.at(source).name;
    GLuint targetName = frameBuffers.at(target).name;
    GLbitfield bit = lookUp(FrameBufferContent, content, "FrameBufferContentType");
    bindFrameBuffer(GL_READ_FRAMEBUFFER, sourceName);
    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, targetName);
    // GL_NEAREST is the one filter OpenGL allows for depth and stencil, so it serves all three
    // contents. Rectangles of different size are scaled, and swapped corners mirror the image.
    glBlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, bit, GL_NEAREST);
}

bool GraphicsDeviceGL3::hasFrameBuffer(std::uint32_t frameBuffer) {
    return frameBuffers.contains(frameBuffer);
}

// Queries

std::uint32_t GraphicsDeviceGL3::createQuery() {
    // OpenGL allows one active GL_TIME_ELAPSED query at a time. As creation runs a short
    // measurement of its own, it must not be called between beginQuery and endQuery.
    std::uint32_t handle = takeHandle(nextQuery, "query");
    GPUQuery record;
    glGenQueries(1, &record.name);
    // An empty measurement gives the query a result, so reading it before the first real
    // measurement does not fail.
    glBeginQuery(GL_TIME_ELAPSED, record.name);
    glEndQuery(GL_TIME_ELAPSED);
    queries.emplace(handle, record);
    return handle;
}

void GraphicsDeviceGL3::destroyQuery(std::uint32_t query) {
    destroyRecord(queries, query, glDeleteQueries);
}

void GraphicsDeviceGL3::beginQuery(std::uint32_t query) {
    glBeginQuery(GL_TIME_ELAPSED, queries.at(query).name);
}

void GraphicsDeviceGL3::endQuery() {
    // Needs no handle, because at most one elapsed-time query can be active.
    glEndQuery(GL_TIME_ELAPSED);
}

std::uint64_t GraphicsDeviceGL3::getQueryResult(std::uint32_t query) {
    GLuint64 result = 0;
    // Stalls the caller until the GPU has finished the measured work; asking isQueryResultReady
    // first avoids the wait.
    glGetQueryObjectui64v(queries.at(query).name, GL_QUERY_RESULT, &result);
    return result;
}

bool GraphicsDeviceGL3::isQueryResultReady(std::uint32_t query) {
    GLuint available = 0;
    glGetQueryObjectuiv(queries.at(query).name, GL_QUERY_RESULT_AVAILABLE, &available);
    return available != 0;
}

bool GraphicsDeviceGL3::hasQuery(std::uint32_t query) {
    return queries.contains(query);
}

// State and drawing

void GraphicsDeviceGL3::switchCapability(std::uint32_t capability, bool enabled) {
    // A capability without an entry has an unknown state, so its first switch always goes to
    // OpenGL; after that only real changes do.
    auto found = state.capabilities.find(capability);
    if (found != state.capabilities.end() && found->second == enabled) {
        return;
    }
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
    state.capabilities[capability] = enabled;
}

void GraphicsDeviceGL3::useProgram(std::uint32_t program) {
    // Programs are compared by OpenGL name, not by handle, so consecutive draws with one program
    // cost a single glUseProgram.
    if (state.program != program) {
        glUseProgram(program);
        state.program = program;
    }
}

void GraphicsDeviceGL3::applyRenderState(const RenderState& renderState) {
    // Resolving comes first because it may throw: one invalid enumerator then leaves both OpenGL
    // and the cache as they were.
    ResolvedState resolved = resolve(renderState);
    if (renderState.blend != RenderState::keep) {
        // The switches have three meanings: the keep marker leaves the capability alone, 1 turns
        // it on and any other value turns it off.
        switchCapability(GL_BLEND, renderState.blend == 1);
    }
    if (renderState.depthTest != RenderState::keep) {
        switchCapability(GL_DEPTH_TEST, renderState.depthTest == 1);
    }
    if (renderState.cull != RenderState::keep) {
        switchCapability(GL_CULL_FACE, renderState.cull == 1);
    }
    if (renderState.depthMask != RenderState::keep) {
        bool wanted = renderState.depthMask == 1;
        if (wanted != state.depthMask) {
            glDepthMask(wanted ? GL_TRUE : GL_FALSE);
            state.depthMask = wanted;
        }
    }
    if (resolved.depthFunction != unset && resolved.depthFunction != state.depthFunction) {
        glDepthFunc(resolved.depthFunction);
        state.depthFunction = resolved.depthFunction;
    }
    if (resolved.equationRgb != unset) {
        // Without an alpha equation the RGB one applies to both channels, so both cached values
        // are compared and set. An alpha equation given without an RGB equation is not applied.
        if (resolved.equationAlpha == unset) {
            if (state.blendEquationRgb != resolved.equationRgb || state.blendEquationAlpha != resolved.equationRgb) {
                glBlendEquation(resolved.equationRgb);
                state.blendEquationRgb = resolved.equationRgb;
                state.blendEquationAlpha = resolved.equationRgb;
            }
        } else if (state.blendEquationRgb != resolved.equationRgb ||
                   state.blendEquationAlpha != resolved.equationAlpha) {
            glBlendEquationSeparate(resolved.equationRgb, resolved.equationAlpha);
            state.blendEquationRgb = resolved.equationRgb;
            state.blendEquationAlpha = resolved.equationAlpha;
        }
    }
    if (resolved.srcRgb != unset && resolved.dstRgb != unset) {
        GLenum srcAlpha = resolved.srcAlpha;
        GLenum dstAlpha = resolved.dstAlpha;
        // Alpha factors count only as a pair. With both given they are set separately, with
        // neither the RGB factors serve for alpha too, and with just one the blend function stays
        // as it is.
        bool separate = srcAlpha != unset && dstAlpha != unset;
        bool shared = srcAlpha == unset && dstAlpha == unset;
        if (shared) {
            srcAlpha = resolved.srcRgb;
            dstAlpha = resolved.dstRgb;
        }
        // Compares all four factors, because a change in alpha alone also needs a call. Source
        // GL_SRC_ALPHA and destination GL_ONE_MINUS_SRC_ALPHA without alpha factors are compared
        // as if alpha had the same two.
        bool differs = state.blendSrcRgb != resolved.srcRgb || state.blendDstRgb != resolved.dstRgb ||
                       state.blendSrcAlpha != srcAlpha || state.blendDstAlpha != dstAlpha;
        if ((separate || shared) && differs) {
            if (separate) {
                glBlendFuncSeparate(resolved.srcRgb, resolved.dstRgb, srcAlpha, dstAlpha);
            } else {
                glBlendFunc(resolved.srcRgb, resolved.dstRgb);
            }
            state.blendSrcRgb = resolved.srcRgb;
            state.blendDstRgb = resolved.dstRgb;
            state.blendSrcAlpha = srcAlpha;
            state.blendDstAlpha = dstAlpha;
        }
    }
    if (resolved.cullFace != unset && resolved.cullFace != state.cullFace) {
        glCullFace(resolved.cullFace);
        state.cullFace = resolved.cullFace;
    }
    if (resolved.polygonMode != unset && resolved.polygonMode != state.polygonMode) {
        // Core profiles accept a polygon mode only for both faces together, so a single cached
        // value is enough.
        glPolygonMode(GL_FRONT_AND_BACK, resolved.polygonMode);
        state.polygonMode = resolved.polygonMode;
    }
}

void GraphicsDeviceGL3::setViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void GraphicsDeviceGL3::draw(const DrawCommand& command) {
    // Returns before any look-up, so an empty command does not raise even if its handles are
    // unknown.
    if (command.count == 0 || (instanced(command.type) && command.instanceCount == 0)) {
        return;
    }
    GLuint frameBuffer = frameBuffers.at(command.frameBuffer).name;
    GLuint program = shaders.at(command.shader).program;
    GLuint vertexArray = vertexArrays.at(command.vertexLayout).name;
    // Must precede the loop below, which uses textureCount to index arrays of maxTextureUnits
    // entries.
    if (command.textureCount > maxTextureUnits) {
        throw GraphicsDeviceException("Draw with " + std::to_string(command.textureCount) +
                                      " textures (at most " + std::to_string(maxTextureUnits) + ")");
    }
    // Everything that can be refused is checked before the first OpenGL call, so a refused
    // command leaves the state cache and OpenGL in step.
    std::array<GLuint, maxTextureUnits> textureNames{};
    std::array<GLuint, maxTextureUnits> samplerNames{};
    for (std::uint32_t unit = 0; unit < command.textureCount; ++unit) {
        if (command.textures[unit] == invalidHandle) {
            continue;
        }
        textureNames[unit] = textures.at(command.textures[unit]).name;
        // Sampler 0 means none, in which case the texture's own filter and wrap settings apply. A
        // bound sampler overrides them.
        samplerNames[unit] = command.samplers[unit] == invalidHandle ? 0 : samplers.at(command.samplers[unit]).name;
    }
    GLenum primitive = lookUp(PrimitiveTypes, command.primitive, "GeometryDescription::Primitive");
    // Called only for the exception it may raise; the result is dropped and applyRenderState
    // resolves the state again once the bindings are made.
    resolve(command.renderState);

    bindFrameBuffer(GL_DRAW_FRAMEBUFFER, frameBuffer);
    useProgram(program);
    glBindVertexArray(vertexArray);
    for (std::uint32_t unit = 0; unit < command.textureCount; ++unit) {
        // A unit without a texture is passed over and not cleared, so it keeps whatever was bound
        // to it before.
        if (command.textures[unit] == invalidHandle) {
            continue;
        }
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textureNames[unit]);
        glBindSampler(unit, samplerNames[unit]);
    }
    applyRenderState(command.renderState);

    auto count = static_cast<GLsizei>(command.count);
    auto instances = static_cast<GLsizei>(command.instanceCount);
    switch (command.type) {
    case GeometryDescription::Type::arrays:
        // Array draws start at vertex 0; command.first is used by the indexed types alone.
        glDrawArrays(primitive, 0, count);
        break;
    case GeometryDescription::Type::elements:
        glDrawElements(primitive, count, GL_UNSIGNED_INT, indexOffset(command.first));
        break;
    case GeometryDescription::Type::elementsBaseVertex:
        // The base vertex is added to each index after it is read, so index 2 with base vertex 100
        // fetches vertex 102. Several meshes can thus share one vertex buffer without rewriting
        // their indices.
        glDrawElementsBaseVertex(primitive, count, GL_UNSIGNED_INT, indexOffset(command.first), command.baseVertex);
        break;
    case GeometryDescription::Type::arraysInstanced:
        glDrawArraysInstanced(primitive, 0, count, instances);
        break;
    case GeometryDescription::Type::elementsInstanced:
        glDrawElementsInstanced(primitive, count, GL_UNSIGNED_INT, indexOffset(command.first), instances);
        break;
    }
    // Keeps later binds of index buffers, as in an upload or a resize, from changing the layout
    // that was just drawn.
    glBindVertexArray(0);
}

}
