/*
 * Checks how a frame number is put into a path pattern. Only the first integer conversion is
 * replaced, `%%` becomes a single percent sign, and other conversions are copied as they stand.
 * Each pattern also goes through the function that tells whether there is a placeholder, so the
 * two must agree on what counts as one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "editor/util/FramePathFormat.h"

namespace lumeditor::util {
namespace {

TEST(FramePathFormatTest, TheFirstIntegerConversionTakesTheFrameNumberAndEveryOtherPercentStays) {
    struct Case {
        std::string name;
        std::string pattern;
        std::uint32_t frame;
        std::string expected;
        bool placeholder;
    };
    // The frame number keeps its full unsigned value whatever the conversion says: `%d` shows
    // 4294967295 without a minus sign, and `%hhd` shows 300, not 44 (300 - 256). A precision
    // counts digits without the sign, so `%+.5d` turns 42 into +00042. An escaped percent
    // collapses even when the pattern has no placeholder. The width of 1024 is the largest
    // accepted one: 1023 spaces and one digit.
    const Case cases[] = {
        // Integer conversions as printf writes them.
        {"plain", "smoke%d", 1, "smoke1", true},
        {"zero padded", "frame_%03d", 2, "frame_002", true},
        {"hexadecimal", "img_%x", 12, "img_c", true},
        {"upper hexadecimal with prefix", "img_%#X", 255, "img_0XFF", true},
        {"octal", "o%o", 8, "o10", true},
        {"unsigned", "u%u", 4294967295u, "u4294967295", true},
        {"signed conversion never wraps negative", "s%d", 4294967295u, "s4294967295", true},
        {"left aligned", "[%-4i]", 7, "[7   ]", true},
        {"plus and precision", "%+.5d", 42, "+00042", true},
        {"length modifier does not narrow", "%hhd", 300, "300", true},
        {"long length modifier", "%lld_%zu", 9, "9_%zu", true},
        // Everything else is literal.
        {"no conversion", "smoke", 3, "smoke", false},
        {"escaped percent", "100%%_%d", 4, "100%_4", true},
        {"only escaped percent", "a%%b", 5, "a%b", false},
        {"second conversion stays", "%d_%d", 6, "6_%d", true},
        {"string conversion stays", "%s_%d", 7, "%s_7", true},
        {"pointer and count conversions stay", "%p%n%d", 8, "%p%n8", true},
        {"star width stays", "%*d", 9, "%*d", false},
        {"positional argument stays", "%1$d", 10, "%1$d", false},
        {"lone percent at the end", "frame%", 11, "frame%", false},
        {"floating conversion stays", "%f_%.2e", 12, "%f_%.2e", false},
        {"widest field", "%1024d", 1, std::string(1023, ' ') + "1", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatFramePath(row.pattern, row.frame), row.expected);
        EXPECT_EQ(containsFrameNumberPlaceholder(row.pattern), row.placeholder);
    }
}

TEST(FramePathFormatTest, AFieldWiderThanTheLimitIsAnErrorNamingIt) {
    struct Case {
        std::string name;
        std::string pattern;
    };
    // 1025 is one above the accepted width. The precision is too large for a signed 64-bit
    // integer, so it also covers reading the digits without overflow.
    const Case cases[] = {
        {"width", "%1025d"},
        {"precision", "%.99999999999999999999d"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            formatFramePath(row.pattern, 1);
            FAIL() << "no error";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // The message has to quote the whole pattern and give the limit, so that a user can
            // see which path to change.
            EXPECT_NE(message.find("\"" + row.pattern + "\""), std::string::npos) << message;
            EXPECT_NE(message.find("1024"), std::string::npos) << message;
        }
    }
}

}
}
