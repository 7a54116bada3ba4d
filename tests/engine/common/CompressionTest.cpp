/*
 * Checks base64 coding, and the compression built on it, against fixed vectors, round trips and
 * python3. An oracle check writes its input to a temporary file, starts python3 on it and compares
 * what comes back through a pipe, so python3 must be on the search path. The compression tests
 * also use the base64 functions to take payloads apart and rebuild them damaged, so a base64 error
 * shows up there too. Tables and seeds are fixed, which lets a failure repeat.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/Base64.h"
#include "engine/common/Compression.h"
#include "engine/common/CompressionException.h"
#include "engine/common/DecodingException.h"
#include "engine/common/DecompressionException.h"

extern char** environ;

using emberlume::CompressionMethod;
using Bytes = std::vector<unsigned char>;

namespace {

// ---------------------------------------------------------------------------------------------
// python3 as an independent oracle for base64 and zlib: it runs a script on one input file
// and hands back what the script writes to standard output.

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& content) {
        std::string pattern = (std::filesystem::temp_directory_path() / "emberlume-compression-XXXXXX").string();
        int fd = mkstemp(pattern.data());
        if (fd < 0) {
            throw std::runtime_error("mkstemp failed for " + pattern);
        }
        // mkstemp has created the file and put its real name into pattern; the content goes
        // through a stream on that path. The stream closes when the constructor ends, so a child
        // started later reads flushed data.
        close(fd);
        filePath = pattern;
        std::ofstream out(filePath, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + filePath);
        }
    }
    ~TemporaryFile() { std::remove(filePath.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return filePath; }

private:
    std::string filePath;
};

// Passes the script with -c and the temporary file's path as sys.argv[1], and returns the exact
// bytes of standard output. Throws if the pipe or process cannot be made or python3 does not exit
// with 0, so a script that rejects its input fails the calling test. The input file outlives the
// child because it is removed only when this function returns.
std::string runPython(const std::string& script, const std::string& input) {
    TemporaryFile inputFile(input);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child runs these actions in the order added: drop the read end, put the write end on
    // standard output, drop the spare descriptor. Closing the write end first would leave dup2
    // nothing to copy.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<std::string> arguments = {"python3", "-c", script, inputFile.path()};
    std::vector<char*> argv;
    // argv points into the strings of arguments, so that vector must not grow or change before the
    // spawn call returns.
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its own write end before reading. While it stayed open, read would wait
    // for more data instead of returning 0, and the loop below would not end.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start python3: error " + std::to_string(spawned));
    }
    std::string output;
    char buffer[65536];
    ssize_t count = 0;
    // Drains the pipe before waitpid: a child with more output than the pipe holds blocks in its
    // write, so waiting first would leave both processes stuck, as with the 1 MiB payload.
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("python3 failed with status " + std::to_string(status));
    }
    return output;
}

const char* pythonZlibBase64 = R"(
import base64, sys, zlib
data = open(sys.argv[1], 'rb').read()
sys.stdout.write(base64.b64encode(zlib.compress(data)).decode())
)";

const char* pythonBase64 = R"(
import base64, sys
sys.stdout.write(base64.b64encode(open(sys.argv[1], 'rb').read()).decode())
)";

// Strict decoding: rejects any character outside the alphabet and wrong padding.
const char* pythonUnBase64Unzlib = R"(
import base64, sys, zlib
text = open(sys.argv[1], 'rb').read()
sys.stdout.buffer.write(zlib.decompress(base64.b64decode(text, validate=True)))
)";

const char* pythonUnBase64 = R"(
import base64, sys
sys.stdout.buffer.write(base64.b64decode(open(sys.argv[1], 'rb').read(), validate=True))
)";

std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The C++ standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
// The low eight bits of each draw make one byte.
Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(random() & 0xFF);
    }
    return bytes;
}

Bytes repetitiveBytes(std::size_t size) {
    const std::string phrase = "sparks, smoke and embers; ";
    Bytes bytes(size);
    for (std::size_t k = 0; k < size; ++k) {
        bytes[k] = static_cast<unsigned char>(phrase[k % phrase.size()]);
    }
    return bytes;
}

std::string encode(const std::string& text) {
    return emberlume::encodeBase64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Passes only if action throws E, or a type derived from it, with message somewhere in its text.
// Another exception type is not caught here; it leaves the test body, GoogleTest reports a
// failure, and the remaining rows do not run.
template <typename E>
void expectThrowsWithMessage(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const E& error) {
        EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
}

// ---------------------------------------------------------------------------------------------
// base64

struct Base64Case {
    const char* name;
    std::string bytes;
    std::string text;
};

// RFC 4648, section 10.
const std::vector<Base64Case>& rfcVectors() {
    static const std::vector<Base64Case> cases = {
        {"empty", "", ""},          {"f", "f", "Zg=="},           {"fo", "fo", "Zm8="},
        {"foo", "foo", "Zm9v"},     {"foob", "foob", "Zm9vYg=="}, {"fooba", "fooba", "Zm9vYmE="},
        {"foobar", "foobar", "Zm9vYmFy"},
    };
    return cases;
}

// For example, 'f' is 0x66, in bits 01100110. The first six bits are 25, Z; the last two, filled
// up with zeros, are 32, g; two pads complete the group to Zg==.
TEST(Base64Test, EncodesTheRfcVectors) {
    for (const auto& row : rfcVectors()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encode(row.bytes), row.text);
    }
}

TEST(Base64Test, DecodesTheRfcVectors) {
    for (const auto& row : rfcVectors()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(emberlume::decodeBase64(row.text), row.bytes);
    }
}

TEST(Base64Test, EncodesEveryByteValueLikePython) {
    // 256, 257 and 258 bytes leave 1, 2 and 0 over after groups of three, which covers two pads,
    // one pad and none. All three round up to 86 groups, 344 characters.
    for (std::size_t size : {256u, 257u, 258u, 3000u}) {
        SCOPED_TRACE(size);
        Bytes bytes(size);
        for (std::size_t k = 0; k < size; ++k) {
            // Seven shares no factor with 256, so each full block of 256 bytes holds every value
            // once; k / 256 shifts the next block by one to keep blocks different.
            bytes[k] = static_cast<unsigned char>((k * 7 + k / 256) & 0xFF);
        }
        std::string text = emberlume::encodeBase64(bytes.data(), bytes.size());
        EXPECT_EQ(text, runPython(pythonBase64, asString(bytes)));
        EXPECT_EQ(text.size(), 4 * ((size + 2) / 3));
        EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
        EXPECT_EQ(asBytes(runPython(pythonUnBase64, text)), bytes);
        EXPECT_EQ(emberlume::decodeBase64(text), asString(bytes));
    }
}

// Each group of four is decoded on its own, so a pad does not end the text: Zm8=Zm9v gives fo,
// then foo. Final pads may be missing, and after a pad in third place the fourth character is not
// looked at.
TEST(Base64Test, DecodesLenientGroups) {
    const std::vector<Base64Case> cases = {
        {"two characters without pad", "f", "Zg"},
        {"three characters without pad", "fo", "Zm8"},
        {"unpadded tail after a full group", "foob", "Zm9vYg"},
        {"fourth character ignored after pad", "f", "Zg=x"},
        {"fourth character ignored even outside the alphabet", "f", "Zg= "},
        {"single pad in third place", "f", "Zg="},
        {"two padded groups in a row", "ff", "Zg==Zg=="},
        {"padded groups of two sizes", "fof", "Zm8=Zg=="},
        {"pad in the middle then more", "fofoo", "Zm8=Zm9v"},
        {"bytes holding zero", std::string("\0a\0", 3), "AGEA"},
        {"every bit set", "\xFF\xFF\xFF", "////"},
        {"plus and slash", "\xFB\xEF\xBE", "++++"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(emberlume::decodeBase64(row.text), row.bytes);
    }
}

// The first two places of a group need alphabet characters, so a pad there or a lone last
// character is refused. The space in "Zm9v " opens a new group and is refused, unlike the ignored
// one in "Zg= " above. The last text needs its explicit length, or it would end at the zero.
TEST(Base64Test, RejectsCharactersWhereOneIsLookedAt) {
    const std::vector<std::string> texts = {
        "Z",          "Zm9vY",        "=AAA",         "A=AA",     "==",        "Zm9v\nYmFy",
        " Zm9v",      "Zm 9v",        "Zm9v ",        "Zm9v\r\n", "Zm*v",      "Zm9*",
        "Zm9v-_",     "Zm9vYmF\x80",  "Zm9v\tYmFy",   "Zm9vYmFy=", std::string("Zm\0v", 4),
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        expectThrowsWithMessage<emberlume::DecodingException>([&] { (void)emberlume::decodeBase64(text); },
                                                               "Unknown base64 character");
    }
}

TEST(Base64Test, PartialLastGroupsOfLongTextsStayInBounds) {
    // Long texts live on the heap, where the sanitizer sees a read past the end.
    const Bytes bytes = randomBytes(3000, 11);
    const std::string full = emberlume::encodeBase64(bytes.data(), bytes.size());
    for (std::size_t cut : {1u, 2u, 3u}) {
        SCOPED_TRACE(cut);
        // 3000 bytes encode to 4000 characters without padding. The first 3996 hold 2997 bytes;
        // the last group keeps three, two or one characters. Three and two still decode, but a
        // single character carries only six bits and is refused.
        std::string text = full.substr(0, full.size() - 4) + full.substr(full.size() - 4, 4 - cut);
        // Asks for storage that fits the text, so a read past the end leaves the allocation
        // instead of landing in spare capacity.
        text.shrink_to_fit();
        if (cut == 3) {
            EXPECT_THROW((void)emberlume::decodeBase64(text), emberlume::DecodingException);
        } else {
            std::string decoded = emberlume::decodeBase64(text);
            EXPECT_EQ(decoded.substr(0, 2997), asString(Bytes(bytes.begin(), bytes.begin() + 2997)));
        }
    }
}

TEST(Base64Test, RoundTripsAnyLength) {
    for (std::size_t size = 0; size < 70; ++size) {
        SCOPED_TRACE(size);
        Bytes bytes = randomBytes(size, static_cast<unsigned>(size));
        std::string text = emberlume::encodeBase64(bytes.data(), bytes.size());
        EXPECT_EQ(asBytes(emberlume::decodeBase64(text)), bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Compression and decompression: errors

const std::vector<CompressionMethod>& allMethods() {
    // The values 2 and -1 come from a cast; the tests below expect them to be handled like none,
    // not refused.
    static const std::vector<CompressionMethod> methods = {CompressionMethod::none, CompressionMethod::zlib,
                                                           static_cast<CompressionMethod>(2),
                                                           static_cast<CompressionMethod>(-1)};
    return methods;
}

// The size alone decides: a good pointer with size 0 and a null pointer give the same error,
// whatever the method.
TEST(CompressionTest, NoDataIsRefusedWithEveryMethod) {
    const unsigned char byte = 0;
    for (auto method : allMethods()) {
        SCOPED_TRACE(static_cast<int>(method));
        expectThrowsWithMessage<emberlume::CompressionException>(
            [&] { (void)emberlume::compressBase64(&byte, 0, method); }, "No data available");
        expectThrowsWithMessage<emberlume::CompressionException>(
            [&] { (void)emberlume::compressBase64(nullptr, 0, method); }, "No data available");
    }
}

// A declared size of 0 would agree with an empty payload, yet it is refused like 16.
TEST(CompressionTest, EmptyPayloadIsRefusedWithEveryMethod) {
    for (auto method : allMethods()) {
        SCOPED_TRACE(static_cast<int>(method));
        expectThrowsWithMessage<emberlume::DecompressionException>(
            [&] { (void)emberlume::decompressBase64("", 0, method); }, "Compressed data is empty");
        expectThrowsWithMessage<emberlume::DecompressionException>(
            [&] { (void)emberlume::decompressBase64("", 16, method); }, "Compressed data is empty");
    }
}

// The newline sits where the second group starts. The error keeps its own type, DecodingException,
// and is not turned into a DecompressionException, even when zlib would have come next.
TEST(CompressionTest, BadBase64PassesThroughAsDecodingError) {
    for (auto method : allMethods()) {
        SCOPED_TRACE(static_cast<int>(method));
        expectThrowsWithMessage<emberlume::DecodingException>(
            [&] { (void)emberlume::decompressBase64("eJzL\nSM3J", 6, method); }, "Unknown base64 character");
    }
}

struct SizeCase {
    const char* name;
    std::size_t declared;
    std::string message;
};

// The declared size must match exactly. With 1001, the 1000 bytes inflate but fall one short, and
// the message names the declared size; with 999 the buffer is too small and zlib answers -5,
// Z_BUF_ERROR. The zero row leaves the code open.
TEST(CompressionTest, ZlibPayloadMustInflateToTheDeclaredSize) {
    const Bytes bytes = repetitiveBytes(1000);
    const std::string text = emberlume::compressBase64(bytes.data(), bytes.size(), CompressionMethod::zlib);
    const std::vector<SizeCase> cases = {
        {"one byte larger is not zero-padded", 1001, "1001"},
        {"much larger", 1 << 20, std::to_string(1 << 20)},
        {"one byte smaller overflows the buffer", 999, "zlib decompression error: -5"},
        {"much smaller", 10, "zlib decompression error: -5"},
        {"zero", 0, "zlib decompression error: "},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        expectThrowsWithMessage<emberlume::DecompressionException>(
            [&] { (void)emberlume::decompressBase64(text, row.declared, CompressionMethod::zlib); }, row.message);
    }
}

TEST(CompressionTest, UncompressedPayloadMustHaveTheDeclaredSize) {
    const Bytes bytes = randomBytes(100, 5);
    for (auto method : {CompressionMethod::none, static_cast<CompressionMethod>(7)}) {
        SCOPED_TRACE(static_cast<int>(method));
        const std::string text = emberlume::compressBase64(bytes.data(), bytes.size(), method);
        for (std::size_t declared : {0u, 1u, 99u, 101u, 4096u}) {
            SCOPED_TRACE(declared);
            expectThrowsWithMessage<emberlume::DecompressionException>(
                [&] { (void)emberlume::decompressBase64(text, declared, method); }, std::to_string(declared));
        }
        EXPECT_EQ(emberlume::decompressBase64(text, 100, method), bytes);
    }
}

// The rows declare 500, the true size, so only the damage can cause the error. A stream cut to ten
// bytes also gives -3, Z_DATA_ERROR, not the -5 of a small buffer. The plain text fails at its
// header: 'p' is 0x70, whose low four bits are 0 where zlib has 8.
TEST(CompressionTest, CorruptZlibStreamIsADataError) {
    const Bytes bytes = repetitiveBytes(500);
    std::string text = emberlume::compressBase64(bytes.data(), bytes.size(), CompressionMethod::zlib);
    std::string stream = emberlume::decodeBase64(text);
    // The deflate data stays intact, so the stream inflates to the right size and fails its
    // Adler-32 check.
    stream[stream.size() - 1] = static_cast<char>(stream[stream.size() - 1] ^ 0x01);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"wrong checksum", encode(stream)},
        {"not a zlib stream", encode("plain text, no zlib header")},
        {"truncated stream", encode(emberlume::decodeBase64(text).substr(0, 10))},
    };
    for (const auto& [name, corrupt] : cases) {
        SCOPED_TRACE(name);
        expectThrowsWithMessage<emberlume::DecompressionException>(
            [&] { (void)emberlume::decompressBase64(corrupt, 500, CompressionMethod::zlib); },
            "zlib decompression error: -3");
    }
}

// The payload itself is valid, so only the declared size is wrong, starting one above 1 << 30. A
// failed allocation would surface as bad_alloc or length_error, which the helper does not accept
// in place of DecompressionException.
TEST(CompressionTest, DeclaredSizeAboveTheLimitIsRefusedBeforeAllocating) {
    EXPECT_EQ(emberlume::maxUncompressedSize, std::size_t(1) << 30);
    const std::string text = emberlume::compressBase64(reinterpret_cast<const unsigned char*>("abc"), 3,
                                                       CompressionMethod::zlib);
    const std::vector<std::size_t> sizes = {emberlume::maxUncompressedSize + 1, std::size_t(1) << 40,
                                            std::numeric_limits<std::size_t>::max()};
    for (auto method : allMethods()) {
        for (std::size_t size : sizes) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(method) << " " << size);
            expectThrowsWithMessage<emberlume::DecompressionException>(
                [&] { (void)emberlume::decompressBase64(text, size, method); }, std::to_string(size));
        }
    }
}

// The limit itself is allowed. The message is searched for " 3 " with its spaces because
// 1073741824, the declared size, also contains the digit 3.
TEST(CompressionTest, SizeAtTheLimitIsNotRefusedForItsSize) {
    const std::string text = encode("abc");
    try {
        (void)emberlume::decompressBase64(text, emberlume::maxUncompressedSize, CompressionMethod::none);
        ADD_FAILURE() << "no exception";
    } catch (const emberlume::DecompressionException& error) {
        // Refused because three bytes are not the declared size, not because the size is too large.
        EXPECT_NE(std::string(error.what()).find(" 3 "), std::string::npos) << error.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Compression and decompression: round trips and the oracle

struct PayloadCase {
    const char* name;
    Bytes bytes;
};

// One, two and three bytes cover each padding form. Random data hardly compresses, and 65537 bytes
// exceed the 65535 that one stored deflate block can hold. The table is built on the first call
// and shared by the tests.
const std::vector<PayloadCase>& payloads() {
    static const std::vector<PayloadCase> cases = {
        {"one byte", {0x42}},
        {"two bytes", {0x00, 0xFF}},
        {"three bytes", {1, 2, 3}},
        {"random 1000", randomBytes(1000, 1)},
        {"random 65537", randomBytes(65537, 2)},
        {"repetitive 1 MiB", repetitiveBytes(1 << 20)},
        {"zeros 100000", Bytes(100000, 0)},
    };
    return cases;
}

TEST(CompressionTest, RoundTripsWithEveryMethod) {
    for (const auto& row : payloads()) {
        for (auto method : allMethods()) {
            SCOPED_TRACE(testing::Message() << row.name << ", method " << static_cast<int>(method));
            std::string text = emberlume::compressBase64(row.bytes.data(), row.bytes.size(), method);
            EXPECT_EQ(emberlume::decompressBase64(text, row.bytes.size(), method), row.bytes);
        }
    }
}

TEST(CompressionTest, MethodsOtherThanZlibEncodeThePlainBytes) {
    const Bytes bytes = randomBytes(50, 3);
    const std::string plain = emberlume::encodeBase64(bytes.data(), bytes.size());
    for (auto method : {CompressionMethod::none, static_cast<CompressionMethod>(2), static_cast<CompressionMethod>(-1)}) {
        SCOPED_TRACE(static_cast<int>(method));
        EXPECT_EQ(emberlume::compressBase64(bytes.data(), bytes.size(), method), plain);
    }
    EXPECT_NE(emberlume::compressBase64(bytes.data(), bytes.size(), CompressionMethod::zlib), plain);
}

TEST(CompressionTest, ZlibTextIsOneDefaultLevelStream) {
    const Bytes bytes = repetitiveBytes(4096);
    std::string stream = emberlume::decodeBase64(emberlume::compressBase64(bytes.data(), bytes.size(), CompressionMethod::zlib));
    // Two header bytes and four Adler-32 bytes frame a zlib stream; stopping here also guards the
    // indexing below.
    ASSERT_GE(stream.size(), 6u);
    // RFC 1950 header: deflate with a 32 KiB window, then the default compression level.
    EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0x9C);
    EXPECT_LT(stream.size(), bytes.size() / 10);
}

// Compares the inflated bytes, not the compressed text, because two zlib builds may pack the same
// data differently.
TEST(CompressionTest, PythonReadsWhatWeWrite) {
    for (const auto& row : payloads()) {
        SCOPED_TRACE(row.name);
        std::string text = emberlume::compressBase64(row.bytes.data(), row.bytes.size(), CompressionMethod::zlib);
        EXPECT_EQ(asBytes(runPython(pythonUnBase64Unzlib, text)), row.bytes);
    }
}

TEST(CompressionTest, WeReadWhatPythonWrites) {
    for (const auto& row : payloads()) {
        SCOPED_TRACE(row.name);
        std::string text = runPython(pythonZlibBase64, asString(row.bytes));
        EXPECT_EQ(emberlume::decompressBase64(text, row.bytes.size(), CompressionMethod::zlib), row.bytes);
    }
}

// Needs no python3 at run time. The text begins with the bytes 0x78 0xDA, where compressBase64
// writes 0x78 0x9C, so reading must not depend on the level. The phrase has 21 characters, and
// eight of them make 168.
TEST(CompressionTest, ReadsAFixedPayloadWrittenByPython) {
    // base64.b64encode(zlib.compress(b'Emberlume particles! ' * 8, 9)) from python3, 168 bytes.
    const std::string text = "eNpzzU1KLcopzU1VKEgsKslMzkktVlRwHXyCAKXkPjE=";
    std::string expected;
    for (int k = 0; k < 8; ++k) {
        expected += "Emberlume particles! ";
    }
    EXPECT_EQ(emberlume::decompressBase64(text, 168, CompressionMethod::zlib), asBytes(expected));
    EXPECT_THROW((void)emberlume::decompressBase64(text, 169, CompressionMethod::zlib),
                 emberlume::DecompressionException);
}

}
