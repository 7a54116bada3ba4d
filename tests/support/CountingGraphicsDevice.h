/*
 * Wraps a graphics device in another one with the same interface, so code under test takes it in
 * place of the real one without knowing. A call first raises the counter kept under its method
 * name and then goes on to the wrapped device with the same arguments, the answer coming back as
 * it was given. Creation and the readiness of query results can be answered here instead, after
 * the counting, so a call answered here still shows in the counts. A test sets the switches, runs
 * the code and reads the counters, clearing them in between when setup calls should not be
 * included.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "editor/graphics/GraphicsDevice.h"

namespace emberlume::test {

// Passes every call on to a real device and counts the calls by operation name, so a test can
// see what the device objects and collections ask of the device (how often a handle is
// released, for example) while the real OpenGL device does the work. Two switches stand in
// for answers the real device gives only in conditions a test cannot arrange: a refused
// creation and the readiness of a query result.
class CountingGraphicsDevice final : public lumeditor::graphics::GraphicsDevice {
public:
    // Only a reference to the target is kept, so the target must outlive this object, and
    // destroying this object releases nothing on the target.
    explicit CountingGraphicsDevice(lumeditor::graphics::GraphicsDevice& target) : real(target) {}

    // The name must match the recorded method name exactly. A name never recorded gives 0, just
    // like an operation never called, so a misspelled name lets an expectation of zero pass.
    // Looking up with find keeps the map unchanged, which operator[] would not, and lets the
    // method be const.
    int calls(const std::string& operation) const {
        auto found = counts.find(operation);
        return found == counts.end() ? 0 : found->second;
    }
    // Forgets the counts only: both switches keep their settings, and objects already made on the
    // real device live on. Called after setup, it lets a test count just the step it is about.
    void resetCounts() { counts.clear(); }

    // Makes every create operation answer with the invalid handle, the way a device answers
    // when it cannot make an object, without asking the real device.
    bool refuseCreation = false;
    // When set, the answer to isQueryResultReady, as from a GPU that is slow or quick.
    std::optional<bool> queryReadyAnswer;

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

    // Counting comes before forwarding here and in the other operations, so a call is on record
    // even if the real device throws while carrying it out.
    std::string getVersionInfo() override {
        record("getVersionInfo");
        return real.getVersionInfo();
    }
    std::string getDeviceInfo() override {
        record("getDeviceInfo");
        return real.getDeviceInfo();
    }
    bool isVersionSupported(const std::string& version) override {
        record("isVersionSupported");
        return real.isVersionSupported(version);
    }
    int getMaxTextureSize() override {
        record("getMaxTextureSize");
        return real.getMaxTextureSize();
    }
    // The count goes up before the refusal is looked at, so it tells attempts, not buffers made:
    // two calls with refuseCreation set give calls("createBuffer") == 2 while the real device sees
    // neither.
    std::uint32_t createBuffer(BufferType type, std::uint32_t size, const void* data) override {
        record("createBuffer");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.createBuffer(type, size, data);
    }
    // Counted apart from createBuffer, so a test that wants every buffer made has to add the two
    // counts.
    std::uint32_t createDynamicBuffer(BufferType type, std::uint32_t size, const void* data) override {
        record("createDynamicBuffer");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.createDynamicBuffer(type, size, data);
    }
    // Not affected by refuseCreation: objects made before the switch was set can still be released
    // on the real device. The handle is not checked here, so releasing the invalid handle or the
    // same handle twice is counted and passed on too, which lets a test notice it.
    void destroyBuffer(std::uint32_t buffer) override {
        record("destroyBuffer");
        real.destroyBuffer(buffer);
    }
    // Counts as a resize and nothing else. Whatever the real device does inside to carry it out
    // stays out of the counts, since calls it makes on itself do not come back through this
    // wrapper, and refuseCreation does not reach it.
    void resizeBuffer(std::uint32_t buffer, std::uint32_t size) override {
        record("resizeBuffer");
        real.resizeBuffer(buffer, size);
    }
    void uploadBufferData(std::uint32_t buffer, std::uint32_t offset, std::uint32_t size, const void* data) override {
        record("uploadBufferData");
        real.uploadBufferData(buffer, offset, size, data);
    }
    // The caller gets the real device's own pointer, so reads and writes through it pass this
    // class by: one mapping counts once however much is written.
    void* mapBuffer(std::uint32_t buffer) override {
        record("mapBuffer");
        return real.mapBuffer(buffer);
    }
    // Takes the buffer type and not a handle, so comparing this count with that of mapBuffer shows
    // whether the calls balance, but not which buffer was left mapped.
    void unmapBuffer(BufferType type) override {
        record("unmapBuffer");
        real.unmapBuffer(type);
    }
    void bindBuffer(std::uint32_t buffer, std::uint32_t index, std::uint32_t offset, std::uint32_t size) override {
        record("bindBuffer");
        real.bindBuffer(buffer, index, offset, size);
    }
    // Existence checks count like other calls, under a name of their own, so a check made by a
    // test through this wrapper also shows in the counts.
    bool hasBuffer(std::uint32_t buffer) override {
        record("hasBuffer");
        return real.hasBuffer(buffer);
    }
    std::uint32_t getBufferSize(std::uint32_t buffer) override {
        record("getBufferSize");
        return real.getBufferSize(buffer);
    }
    // When refused, the format and size are not looked at, so even arguments the real device would
    // reject end in the same invalid handle.
    std::uint32_t createRenderBuffer(TextureDataFormat format, std::uint32_t width, std::uint32_t height) override {
        record("createRenderBuffer");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.createRenderBuffer(format, width, height);
    }
    void destroyRenderBuffer(std::uint32_t renderBuffer) override {
        record("destroyRenderBuffer");
        real.destroyRenderBuffer(renderBuffer);
    }
    bool hasRenderBuffer(std::uint32_t renderBuffer) override {
        record("hasRenderBuffer");
        return real.hasRenderBuffer(renderBuffer);
    }
    // When refused, the pixel data is never read and no texture exists on the real device, so
    // there is nothing to destroy afterwards.
    std::uint32_t create2dTexture(TextureDataFormat format, std::uint32_t width, std::uint32_t height, DataType dataType, PixelFormat pixelFormat, bool mipmaps, const void* data) override {
        record("create2dTexture");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.create2dTexture(format, width, height, dataType, pixelFormat, mipmaps, data);
    }
    void destroyTexture(std::uint32_t texture) override {
        record("destroyTexture");
        real.destroyTexture(texture);
    }
    // Shares its counter with the overload below that takes a rectangle: one whole upload and two
    // partial ones give calls("uploadTextureData") == 3.
    void uploadTextureData(std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, const void* data) override {
        record("uploadTextureData");
        real.uploadTextureData(texture, dataType, pixelFormat, data);
    }
    // Recorded under the same name as the whole upload, so the count alone cannot tell a partial
    // upload from a full one.
    void uploadTextureData(std::uint32_t texture, int x, int y, std::uint32_t width, std::uint32_t height, DataType dataType, PixelFormat pixelFormat, const void* data) override {
        record("uploadTextureData");
        real.uploadTextureData(texture, x, y, width, height, dataType, pixelFormat, data);
    }
    // The pointer is handed on as it is, so the real device writes straight into the caller's
    // memory, which must be large enough for the format asked for.
    void downloadTextureData(std::uint32_t texture, DataType dataType, PixelFormat pixelFormat, void* data) override {
        record("downloadTextureData");
        real.downloadTextureData(texture, dataType, pixelFormat, data);
    }
    void setTextureDefaultFilter(std::uint32_t texture, TextureFilter filter) override {
        record("setTextureDefaultFilter");
        real.setTextureDefaultFilter(texture, filter);
    }
    void setTextureDefaultWrapMode(std::uint32_t texture, TextureWrapMode mode) override {
        record("setTextureDefaultWrapMode");
        real.setTextureDefaultWrapMode(texture, mode);
    }
    void setTextureDefaultBorderColor(std::uint32_t texture, float r, float g, float b, float a) override {
        record("setTextureDefaultBorderColor");
        real.setTextureDefaultBorderColor(texture, r, g, b, a);
    }
    bool hasTexture(std::uint32_t texture) override {
        record("hasTexture");
        return real.hasTexture(texture);
    }
    void* getInternalTextureId(std::uint32_t texture) override {
        record("getInternalTextureId");
        return real.getInternalTextureId(texture);
    }
    // A lookup, not a creation: refuseCreation leaves it alone, and the real device answers as
    // usual.
    std::uint32_t findTextureWithId(void* id) override {
        record("findTextureWithId");
        return real.findTextureWithId(id);
    }
    std::uint32_t createSampler(TextureFilter filter, TextureWrapMode mode, bool mipmaps) override {
        record("createSampler");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.createSampler(filter, mode, mipmaps);
    }
    void destroySampler(std::uint32_t sampler) override {
        record("destroySampler");
        real.destroySampler(sampler);
    }
    bool hasSampler(std::uint32_t sampler) override {
        record("hasSampler");
        return real.hasSampler(sampler);
    }
    // A refusal stops only the layout itself. The index and attribute buffers passed in were made
    // by earlier calls and still belong to whoever made them.
    std::uint32_t createVertexLayout(std::uint32_t indexBuffer, const std::uint32_t* attributeBuffers, std::uint32_t attributeBufferCount, const VertexLayoutDescription& description) override {
        record("createVertexLayout");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.createVertexLayout(indexBuffer, attributeBuffers, attributeBufferCount, description);
    }
    void destroyVertexLayout(std::uint32_t vertexLayout) override {
        record("destroyVertexLayout");
        real.destroyVertexLayout(vertexLayout);
    }
    bool hasVertexLayout(std::uint32_t vertexLayout) override {
        record("hasVertexLayout");
        return real.hasVertexLayout(vertexLayout);
    }
    std::uint32_t createFrameBuffer(const FrameBufferAttachment* attachments, std::uint32_t count) override {
        record("createFrameBuffer");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.createFrameBuffer(attachments, count);
    }
    void destroyFrameBuffer(std::uint32_t frameBuffer) override {
        record("destroyFrameBuffer");
        real.destroyFrameBuffer(frameBuffer);
    }
    void useFrameBuffer(std::uint32_t frameBuffer) override {
        record("useFrameBuffer");
        real.useFrameBuffer(frameBuffer);
    }
    // Has a counter separate from the plural form below: setting three attachments one by one
    // gives 3 here, while passing the three together gives 1 there.
    void setFrameBufferAttachment(std::uint32_t frameBuffer, FrameBufferAttachment attachment) override {
        record("setFrameBufferAttachment");
        real.setFrameBufferAttachment(frameBuffer, attachment);
    }
    void setFrameBufferAttachments(std::uint32_t frameBuffer, const FrameBufferAttachment* attachments, std::uint32_t count) override {
        record("setFrameBufferAttachments");
        real.setFrameBufferAttachments(frameBuffer, attachments, count);
    }
    void setFrameBufferDrawBuffers(std::uint32_t frameBuffer, const FrameBufferAttachment::Buffer* buffers, std::uint32_t count) override {
        record("setFrameBufferDrawBuffers");
        real.setFrameBufferDrawBuffers(frameBuffer, buffers, count);
    }
    void clearFrameBufferColor(std::uint32_t frameBuffer, float r, float g, float b, float a) override {
        record("clearFrameBufferColor");
        real.clearFrameBufferColor(frameBuffer, r, g, b, a);
    }
    void clearFrameBufferDepth(std::uint32_t frameBuffer, float depth) override {
        record("clearFrameBufferDepth");
        real.clearFrameBufferDepth(frameBuffer, depth);
    }
    void copyFrameBufferContent(std::uint32_t source, std::uint32_t target, FrameBufferContentType content, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1) override {
        record("copyFrameBufferContent");
        real.copyFrameBufferContent(source, target, content, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1);
    }
    bool hasFrameBuffer(std::uint32_t frameBuffer) override {
        record("hasFrameBuffer");
        return real.hasFrameBuffer(frameBuffer);
    }
    // A refusal returns before the log is touched, so the caller's buffer keeps what it held
    // before. Code that reads the log after a failed creation must have initialised it, or it
    // reads leftover bytes.
    std::uint32_t createShaderProgram(const char* vertexSource, const char* fragmentSource, const char* geometrySource, const char* defines, char* log, std::uint32_t logSize) override {
        record("createShaderProgram");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.createShaderProgram(vertexSource, fragmentSource, geometrySource, defines, log, logSize);
    }
    void destroyShaderProgram(std::uint32_t program) override {
        record("destroyShaderProgram");
        real.destroyShaderProgram(program);
    }
    void bindShaderUniformBlock(std::uint32_t program, const char* blockName, std::uint32_t binding) override {
        record("bindShaderUniformBlock");
        real.bindShaderUniformBlock(program, blockName, binding);
    }
    void bindShaderSampler(std::uint32_t program, const char* samplerName, std::uint32_t unit) override {
        record("bindShaderSampler");
        real.bindShaderSampler(program, samplerName, unit);
    }
    // Counts only direct calls to this general form. The typed setters below record their own
    // names, so the number of all uniform writes is the sum over the whole group.
    void setShaderUniform(std::uint32_t program, const char* name, const void* data, std::uint32_t size, unsigned char* buffer) override {
        record("setShaderUniform");
        real.setShaderUniform(program, name, data, size, buffer);
    }
    void setShaderUniformInt(std::uint32_t program, const char* name, int value, unsigned char* buffer) override {
        record("setShaderUniformInt");
        real.setShaderUniformInt(program, name, value, buffer);
    }
    void setShaderUniformFloat(std::uint32_t program, const char* name, float value, unsigned char* buffer) override {
        record("setShaderUniformFloat");
        real.setShaderUniformFloat(program, name, value, buffer);
    }
    void setShaderUniformVec2(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        record("setShaderUniformVec2");
        real.setShaderUniformVec2(program, name, value, buffer);
    }
    void setShaderUniformVec3(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        record("setShaderUniformVec3");
        real.setShaderUniformVec3(program, name, value, buffer);
    }
    void setShaderUniformVec4(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        record("setShaderUniformVec4");
        real.setShaderUniformVec4(program, name, value, buffer);
    }
    void setShaderUniformMat3(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        record("setShaderUniformMat3");
        real.setShaderUniformMat3(program, name, value, buffer);
    }
    void setShaderUniformMat4(std::uint32_t program, const char* name, const float* value, unsigned char* buffer) override {
        record("setShaderUniformMat4");
        real.setShaderUniformMat4(program, name, value, buffer);
    }
    std::uint32_t getShaderUniformBlockSize(std::uint32_t program, const char* blockName) override {
        record("getShaderUniformBlockSize");
        return real.getShaderUniformBlockSize(program, blockName);
    }
    bool hasShaderProgram(std::uint32_t program) override {
        record("hasShaderProgram");
        return real.hasShaderProgram(program);
    }
    // With refuseCreation set, the caller gets a query handle that stands for no query, as on a
    // device that could not make one.
    std::uint32_t createQuery() override {
        record("createQuery");
        if (refuseCreation) {
            return lumeditor::graphics::invalidHandle;
        }
        return real.createQuery();
    }
    void destroyQuery(std::uint32_t query) override {
        record("destroyQuery");
        real.destroyQuery(query);
    }
    void beginQuery(std::uint32_t query) override {
        record("beginQuery");
        real.beginQuery(query);
    }
    void endQuery() override {
        record("endQuery");
        real.endQuery();
    }
    // Goes to the real device whatever queryReadyAnswer says: the switch changes only the answer
    // about readiness and neither produces nor holds back a result.
    std::uint64_t getQueryResult(std::uint32_t query) override {
        record("getQueryResult");
        return real.getQueryResult(query);
    }
    // The test is whether an answer is set, not whether it is true: queryReadyAnswer = false makes
    // this return false without asking the real device, while an empty optional lets the real
    // device decide.
    bool isQueryResultReady(std::uint32_t query) override {
        record("isQueryResultReady");
        if (queryReadyAnswer.has_value()) {
            return *queryReadyAnswer;
        }
        return real.isQueryResultReady(query);
    }
    bool hasQuery(std::uint32_t query) override {
        record("hasQuery");
        return real.hasQuery(query);
    }
    void setViewport(int x, int y, int width, int height) override {
        record("setViewport");
        real.setViewport(x, y, width, height);
    }
    // One command counts once, however much geometry it describes.
    void draw(const DrawCommand& command) override {
        record("draw");
        real.draw(command);
    }

private:
    // operator[] adds a missing name with the value 0 before the increment, so the first call of
    // an operation leaves 1. The names are typed by hand in each method, so renaming a method
    // means changing its string and the tests that ask for it. There is no lock, so calls must not
    // come from several threads at once.
    void record(const std::string& operation) { ++counts[operation]; }

    // Being a reference, it is fixed at construction, and this object cannot be assigned to. A
    // copy would forward to the same device but count on its own from then on.
    lumeditor::graphics::GraphicsDevice& real;
    // Holds only operations called since construction or the last resetCounts; a missing name
    // stands for zero.
    std::map<std::string, int> counts;
};

}
