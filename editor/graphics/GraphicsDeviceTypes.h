#pragma once

#include <array>
#include <cstdint>

namespace lumeditor::graphics {

// Names no object of any kind: an empty device object, an unused texture or sampler slot of a
// draw, a geometry without index buffer, a shader program that could not be built.
inline constexpr std::uint32_t invalidHandle = 0xFFFFFFFFu;

// The window's own framebuffer; it exists for the whole life of a device.
inline constexpr std::uint32_t windowFrameBuffer = 0;

// Texture units and attribute buffers a single draw or vertex layout can use.
inline constexpr std::uint32_t maxTextureUnits = 16;
inline constexpr std::uint32_t maxVertexAttributes = 16;

// Every enumerator's number is its position; the device maps it through a table, so the
// numbers are part of the interface.
enum class BufferType : std::uint32_t { attribute = 0, index = 1, uniform = 2 };

enum class TextureDataFormat : std::uint32_t {
    depth16 = 0,
    depth24 = 1,
    depth32 = 2,
    depthStencil = 3,
    rgb8 = 4,
    rgba8 = 5,
    rgb16f = 6,
    rgb32f = 7,
    rgba16f = 8,
    rgba32f = 9,
    srgb8 = 10,
    srgba8 = 11,
};

enum class PixelFormat : std::uint32_t {
    depth = 0,
    depthStencil = 1,
    red = 2,
    rg = 3,
    rgb = 4,
    rgba = 5,
    bgr = 6,
    bgra = 7,
};

enum class DataType : std::uint32_t {
    int8 = 0,
    uint8 = 1,
    int16 = 2,
    uint16 = 3,
    int32 = 4,
    uint32 = 5,
    float32 = 6,
    float64 = 7,
};

enum class TextureFilter : std::uint32_t { nearest = 0, linear = 1 };

enum class TextureWrapMode : std::uint32_t { clamp = 0, repeat = 1 };

enum class FrameBufferContentType : std::uint32_t { color = 0, depth = 1, stencil = 2 };

enum class DepthFunction : std::int32_t {
    never = 0,
    always = 1,
    less = 2,
    lessEqual = 3,
    equal = 4,
    greaterEqual = 5,
    greater = 6,
    notEqual = 7,
};

enum class BlendEquation : std::int32_t { add = 0, subtract = 1, reverseSubtract = 2, min = 3, max = 4 };

// The plain factors come before the one-minus factors; each group lists colour before alpha
// and source before destination.
enum class BlendFactor : std::int32_t {
    zero = 0,
    one = 1,
    srcColor = 2,
    srcAlpha = 3,
    dstColor = 4,
    dstAlpha = 5,
    oneMinusSrcColor = 6,
    oneMinusSrcAlpha = 7,
    oneMinusDstColor = 8,
    oneMinusDstAlpha = 9,
};

enum class Face : std::int32_t { front = 0, back = 1, frontAndBack = 2 };

enum class PolygonMode : std::int32_t { point = 0, line = 1, fill = 2 };

struct FrameBufferAttachment {
    // Attachment point; also names the targets of the draw-buffer list.
    enum class Buffer : std::uint32_t {
        depth = 0,
        stencil = 1,
        depthStencil = 2,
        color0 = 3,
        color1 = 4,
        color2 = 5,
        color3 = 6,
        color4 = 7,
        color5 = 8,
    };
    // What `handle` names.
    enum class Target : std::uint32_t { texture = 0, renderBuffer = 1 };

    FrameBufferAttachment() = default;
    FrameBufferAttachment(Buffer buffer, Target target, std::uint32_t handle)
        : buffer(buffer), target(target), handle(handle) {}

    Buffer buffer = Buffer::color0;
    Target target = Target::texture;
    std::uint32_t handle = invalidHandle;
};

struct VertexLayoutDescription {
    struct Attribute {
        // Position of the attribute's buffer in the list given to createVertexLayout.
        std::uint32_t bufferIndex = 0;
        // Attribute location in the vertex shader.
        std::uint32_t location = 0;
        // Components per vertex, 1 to 4.
        std::uint32_t elementCount = 0;
        // int32 and uint32 reach the shader as integers, every other type as
        // non-normalised floating-point values.
        DataType dataType = DataType::uint8;
        // Bytes from one vertex to the next; 0 means tightly packed.
        std::uint32_t stride = 0;
        std::uint32_t offset = 0;
        // 0 per vertex, 1 per instance.
        std::uint32_t divisor = 0;
    };

    std::array<Attribute, maxVertexAttributes> attributes{};
    // How many of `attributes`, from the first, are used.
    std::uint32_t attributeCount = 0;
};

struct GeometryDescription {
    enum class Type : std::uint32_t {
        arrays = 0,
        elements = 1,
        elementsBaseVertex = 2,
        arraysInstanced = 3,
        elementsInstanced = 4,
    };
    enum class Primitive : std::uint32_t { points = 0, lines = 1, lineStrip = 2, triangles = 3, triangleStrip = 4 };

    GeometryDescription() { attributeBuffers.fill(invalidHandle); }

    Type type = Type::arrays;
    Primitive primitive = Primitive::points;
    std::uint32_t vertexLayout = invalidHandle;
    std::uint32_t indexBuffer = invalidHandle;
    std::array<std::uint32_t, maxVertexAttributes> attributeBuffers{};
    std::uint32_t attributeBufferCount = 0;
    // Vertices for the non-indexed types, indices for the indexed ones.
    std::uint32_t count = 0;
    // First index read from the index buffer, in indices.
    std::uint32_t first = 0;
    // Added to every index (elementsBaseVertex only).
    std::int32_t baseVertex = 0;
    std::uint32_t instanceCount = 0;
};

// -1 in any field keeps whatever the device has in force.
struct RenderState {
    static constexpr std::int32_t keep = -1;

    // 1 enables, any other value disables.
    std::int32_t depthTest = keep;
    // 1 enables depth writes, any other value disables them.
    std::int32_t depthMask = keep;
    std::int32_t depthFunction = keep;
    // Renderers set 0; the device does not apply it.
    std::int32_t reserved = keep;
    std::int32_t blend = keep;
    // Also the alpha equation while blendEquationAlpha is -1.
    std::int32_t blendEquationRgb = keep;
    std::int32_t blendEquationAlpha = keep;
    // The colour pair applies only when both are given. With both alpha factors given the
    // four apply separately; with both -1 the colour pair applies to alpha too; with exactly
    // one of them -1 no factor changes.
    std::int32_t blendSrcRgb = keep;
    std::int32_t blendDstRgb = keep;
    std::int32_t blendSrcAlpha = keep;
    std::int32_t blendDstAlpha = keep;
    std::int32_t cull = keep;
    std::int32_t cullFace = keep;
    // Applied to front and back faces.
    std::int32_t polygonMode = keep;
};

// One draw: a geometry, the state to draw it with, its target, program, textures and samplers.
struct DrawCommand : GeometryDescription {
    DrawCommand() {
        textures.fill(invalidHandle);
        samplers.fill(invalidHandle);
    }
    explicit DrawCommand(const GeometryDescription& geometry) : DrawCommand() {
        static_cast<GeometryDescription&>(*this) = geometry;
    }

    RenderState renderState;
    // 0 draws into the window.
    std::uint32_t frameBuffer = invalidHandle;
    std::uint32_t shader = invalidHandle;
    // Entry i goes to texture unit i.
    std::array<std::uint32_t, maxTextureUnits> textures{};
    // Entry i goes with texture unit i; the invalid handle leaves the texture's own filter
    // and wrap settings in force.
    std::array<std::uint32_t, maxTextureUnits> samplers{};
    // Units 0 to textureCount - 1 are bound; at most maxTextureUnits.
    std::uint32_t textureCount = 0;
};

}
