/*
 * Tests the named registry of graphics objects: lookup, adding, replacing, creating on demand,
 * removal and release. Real objects are made on an OpenGL context through a counting device, so a
 * test can tell how often something was created or destroyed. The default spdlog logger is swapped
 * for one that keeps its lines in memory, which lets the tests compare the exact messages. The
 * collections are local to the test bodies and so release their objects before the fixture's
 * device goes away.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/graphics/Sampler.h"
#include "editor/graphics/Shader.h"
#include "editor/graphics/Texture.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "tests/support/CountingGraphicsDevice.h"
#include "tests/support/GlTestContext.h"

namespace lumeditor::rendering {
namespace {

using graphics::GraphicsDeviceObject;
using graphics::invalidHandle;
using graphics::Sampler;
using graphics::Shader;
using graphics::Texture;

// Minimal but valid sources, since the shaders are really compiled and linked on the context.
const std::string vertexSource = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
const std::string fragmentSource = "#version 330 core\nout vec4 o_Color;\nvoid main() { o_Color = vec4(1.0); }\n";

class GraphicsResourceCollectionTest : public ::testing::Test {
protected:
    emberlume::test::GlTestContext gl;
    // Wraps the device of gl, so it must be declared after gl; it is then also destroyed first.
    emberlume::test::CountingGraphicsDevice device{*gl.device};
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
    // Captured while the fixture is constructed, before SetUp replaces the default logger, so
    // TearDown can restore the one that was there.
    std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();

    void SetUp() override { captureLog(); }
    void TearDown() override { spdlog::set_default_logger(previous); }

    // Sends the default logger's lines to a fresh sink that the test reads.
    void captureLog() {
        // A new sink starts empty, so calling this again in the middle of a test discards the
        // earlier lines. It keeps the last 64.
        sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        auto logger = std::make_shared<spdlog::logger>("test", sink);
        // The collection logs at debug level, which the default level of info would drop.
        logger->set_level(spdlog::level::trace);
        // Level and text alone, without a timestamp, keep the lines comparable.
        logger->set_pattern("[%l] %v");
        spdlog::set_default_logger(logger);
    }

    std::vector<std::string> log() { return sink->last_formatted(); }

    std::unique_ptr<GraphicsDeviceObject> texture() {
        // Goes through the counting device, so creating and destroying the texture both show up in
        // its call counts.
        return std::make_unique<Texture>(device, graphics::TextureDataFormat::rgba8, 2, 2, graphics::DataType::uint8,
            graphics::PixelFormat::rgba, false, nullptr);
    }
};

std::vector<std::string> lines(std::initializer_list<const char*> texts) {
    std::vector<std::string> result;
    for (const char* text : texts) {
        // The sink returns formatted lines including their line end, so the expected texts need
        // one too.
        result.push_back(std::string(text) + "\n");
    }
    return result;
}

TEST_F(GraphicsResourceCollectionTest, UnregisteredNamesAreAnsweredWithoutChange) {
    GraphicsResourceCollection collection;
    EXPECT_FALSE(collection.contains("texture-default"));
    EXPECT_FALSE(collection.containsWithType<Shader>("texture-default"));
    // The handle lookup answers an unknown name with invalidHandle, whereas asking for the object
    // throws, in both the const and the non-const form.
    EXPECT_EQ(collection.deviceHandle("texture-default"), invalidHandle);
    EXPECT_THROW(collection.deviceObject("texture-default"), std::out_of_range);
    const auto& readOnly = collection;
    EXPECT_THROW(readOnly.deviceObject("texture-default"), std::out_of_range);
    collection.remove("texture-default");
    // Removing an unknown name is harmless but still logged. The lookups before it leave no line.
    EXPECT_EQ(log(), lines({"[debug] Removing graphics resource \"texture-default\"..."}));
}

TEST_F(GraphicsResourceCollectionTest, AddingRegistersAndReplacingReleasesTheFormerObject) {
    GraphicsResourceCollection collection;
    auto* first = collection.add("texture-default", texture());
    // The handle is saved now because the collection owns the object, and the pointer dangles once
    // the entry is replaced.
    std::uint32_t firstHandle = first->deviceHandle();
    EXPECT_TRUE(collection.contains("texture-default"));
    EXPECT_EQ(collection.deviceHandle("texture-default"), firstHandle);
    EXPECT_EQ(collection.deviceObject("texture-default"), first);

    auto* second = collection.add("texture-default", texture());
    EXPECT_EQ(device.calls("destroyTexture"), 1);
    EXPECT_FALSE(gl.device->hasTexture(firstHandle));
    EXPECT_EQ(collection.deviceHandle("texture-default"), second->deviceHandle());
    // The second texture is created before the first is released, so OpenGL cannot have handed out
    // the same name again.
    EXPECT_NE(second->deviceHandle(), firstHandle);

    collection.remove("texture-default");
    EXPECT_FALSE(collection.contains("texture-default"));
    EXPECT_EQ(device.calls("destroyTexture"), 2);
    EXPECT_EQ(log(), lines({"[debug] Adding graphics resource \"texture-default\"...",
                         "[debug] Adding graphics resource \"texture-default\"...",
                         "[debug] Removing graphics resource \"texture-default\"..."}));
}

TEST_F(GraphicsResourceCollectionTest, EmptyObjectsAreRegisteredWithAWarning) {
    struct Case {
        std::string name;
        std::unique_ptr<GraphicsDeviceObject> object;
    };
    // Filled with push_back because a unique_ptr cannot be copied out of an initialiser list.
    std::vector<Case> cases;
    cases.push_back({"no object", nullptr});
    // A shader without a program has an invalid handle. The collection treats it like a missing
    // object: it logs the same warning and does not report the entry as a Shader.
    cases.push_back({"an empty shader", std::make_unique<Shader>(device)});
    for (auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The log is compared as a whole, so each row needs a fresh one.
        captureLog();
        GraphicsResourceCollection collection;
        collection.add("shader-final", std::move(row.object));
        EXPECT_TRUE(collection.contains("shader-final"));
        EXPECT_EQ(collection.deviceHandle("shader-final"), invalidHandle);
        EXPECT_FALSE(collection.containsWithType<Shader>("shader-final"));
        EXPECT_EQ(log(), lines({"[debug] Adding graphics resource \"shader-final\"...",
                             "[warning] Graphics resource \"shader-final\" is null"}));
    }
}

TEST_F(GraphicsResourceCollectionTest, AddIfNotExistKeepsWhatIsRegistered) {
    GraphicsResourceCollection collection;
    auto* kept = collection.add("sampler-default", std::make_unique<Sampler>(device, graphics::TextureFilter::linear,
                                                       graphics::TextureWrapMode::clamp, false));
    // Remembers the log length, so the refused call can be shown to add nothing to it.
    std::size_t before = log().size();
    {
        auto offered = std::make_unique<Sampler>(
            device, graphics::TextureFilter::nearest, graphics::TextureWrapMode::repeat, false);
        // Converted to the base pointer beforehand: passing the unique_ptr of Sampler directly
        // would create a temporary that dies with the call statement and hides who owns the
        // refused object.
        std::unique_ptr<GraphicsDeviceObject> argument = std::move(offered);
        EXPECT_EQ(collection.addIfNotExist("sampler-default", std::move(argument)), kept);
        // Still 0 after the call, so a refused object stays with the caller's pointer and is
        // released when this scope ends.
        EXPECT_EQ(device.calls("destroySampler"), 0);
    }
    EXPECT_EQ(device.calls("destroySampler"), 1) << "the offered sampler goes with the caller's argument";
    EXPECT_EQ(log().size(), before) << "nothing logged";
    EXPECT_EQ(collection.deviceHandle("sampler-default"), kept->deviceHandle());

    // An unknown name takes the ordinary route, with the same log line as add.
    auto* added = collection.addIfNotExist("sampler-bloom", std::make_unique<Sampler>(device,
        graphics::TextureFilter::linear, graphics::TextureWrapMode::clamp, false));
    EXPECT_EQ(collection.deviceObject("sampler-bloom"), added);
    EXPECT_EQ(log().back(), "[debug] Adding graphics resource \"sampler-bloom\"...\n");
}

TEST_F(GraphicsResourceCollectionTest, CreateIfNotExistConstructsOnce) {
    GraphicsResourceCollection collection;
    std::vector<std::string> blocks = {"ub_Global"};
    std::vector<std::string> samplers;
    Shader& first = collection.createIfNotExist<Shader>("shader-final", static_cast<graphics::GraphicsDevice&>(device),
        vertexSource, fragmentSource, std::string(), std::string(), blocks, samplers);
    // The same arguments again, yet they go unused: the registered shader is returned and no
    // second program is compiled.
    Shader& second = collection.createIfNotExist<Shader>("shader-final", static_cast<graphics::GraphicsDevice&>(device),
        vertexSource, fragmentSource, std::string(), std::string(), blocks, samplers);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(device.calls("createShaderProgram"), 1);
    EXPECT_TRUE(collection.containsWithType<Shader>("shader-final"));
    // Creating has its own message, and it appears once because the second call changes nothing.
    EXPECT_EQ(log(), lines({"[debug] Creating graphics resource \"shader-final\"..."}));

    collection.add("texture-default", texture());
    // The type check looks at the stored object, so a registered name alone is not enough.
    EXPECT_FALSE(collection.containsWithType<Shader>("texture-default"));
    EXPECT_TRUE(collection.containsWithType<Texture>("texture-default"));
}

// A name registered without an object gets one; a name that holds another type is refused
// rather than handed out as the wrong type.
TEST_F(GraphicsResourceCollectionTest, CreateIfNotExistFillsAnEmptyEntryAndRefusesAnotherType) {
    GraphicsResourceCollection collection;
    // Leaves an entry whose object is null, so contains would be true although there is nothing to
    // hand out.
    collection.add("shader-final", nullptr);
    std::vector<std::string> blocks = {"ub_Global"};
    std::vector<std::string> samplers;
    auto& shaderDevice = static_cast<graphics::GraphicsDevice&>(device);
    Shader& created = collection.createIfNotExist<Shader>("shader-final", shaderDevice, vertexSource, fragmentSource,
        std::string(), std::string(), blocks, samplers);
    EXPECT_EQ(device.calls("createShaderProgram"), 1);
    EXPECT_TRUE(collection.containsWithType<Shader>("shader-final"));
    // The new shader takes over the empty entry, and the returned reference is to the object the
    // collection holds.
    EXPECT_EQ(collection.deviceObject("shader-final"), &created);
    EXPECT_NE(collection.deviceHandle("shader-final"), invalidHandle);

    collection.add("texture-default", texture());
    // Remembers the present object to show that the refusal leaves it in place. The local name
    // hides the fixture's texture() from here on.
    const auto* texture = collection.deviceObject("texture-default");
    EXPECT_THROW(collection.createIfNotExist<Shader>("texture-default", shaderDevice, vertexSource, fragmentSource,
                     std::string(), std::string(), blocks, samplers),
        std::logic_error);
    EXPECT_EQ(collection.deviceObject("texture-default"), texture);
    // The count is still 1, so the type conflict is detected before a shader is built.
    EXPECT_EQ(device.calls("createShaderProgram"), 1);
}

TEST_F(GraphicsResourceCollectionTest, AConstructorThatThrowsLeavesTheCollectionUnchanged) {
    GraphicsResourceCollection collection;
    // The undeclared identifier makes compilation fail, so the Shader constructor throws.
    const std::string broken = "#version 330 core\nvoid main() { broken; }\n";
    EXPECT_THROW(collection.createIfNotExist<Shader>("shader-material-7", static_cast<graphics::GraphicsDevice&>(device),
                     vertexSource, broken, std::string(), std::string()),
        graphics::GraphicsDeviceException);
    // Registering the name before construction succeeds would leave an empty entry behind and fail
    // here.
    EXPECT_FALSE(collection.contains("shader-material-7"));
}

TEST_F(GraphicsResourceCollectionTest, DestroyingTheCollectionReleasesEverything) {
    {
        GraphicsResourceCollection collection;
        collection.add("texture-1", texture());
        collection.add("texture-2", texture());
        // An entry without an object must survive the clean-up as well; it adds nothing to the
        // counts, so two textures are created and two destroyed.
        collection.add("texture-3", nullptr);
    }
    EXPECT_EQ(device.calls("create2dTexture"), 2);
    EXPECT_EQ(device.calls("destroyTexture"), 2);
}

}
}
