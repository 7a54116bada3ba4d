/*
 * Compares `format` with the text printf would give, including empty output and a result of 10000
 * characters, and checks that a failing conversion is reported as an exception.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "editor/util/Format.h"

namespace lumeditor::util {
namespace {

TEST(FormatTest, ValuesAreFormattedLikePrintf) {
    struct Case {
        std::string name;
        std::string result;
        std::string expected;
    };
    // The results are computed while the table is built, so an exception from `format` would end
    // the test before any row name is traced. Rounding follows printf: 42.4 with `%.0f` gives 42,
    // and 0.0166 with `%.3f` gives 0.017.
    const Case cases[] = {
        {"resolution", format("%u x %u", 1920u, 1080u), "1920 x 1080"},
        {"timeline", format("%02d:%02d:%03d", 1, 5, 7), "01:05:007"},
        {"percentage", format("%.0f%%", 42.4), "42%"},
        {"frames per second", format("FPS: %d", -3), "FPS: -3"},
        {"seconds", format("Frame: %.3fs", 0.0166), "Frame: 0.017s"},
        {"merge key", format("[%s][%s]", "material", "albedo"), "[material][albedo]"},
        {"largest unsigned", format("Particles: %u", std::numeric_limits<unsigned>::max()), "Particles: 4294967295"},
        {"nothing produced", format("%s", ""), ""},
        {"empty format", format(""), ""},
        {"longer than any small buffer", format("%s", std::string(10000, 'y').c_str()), std::string(10000, 'y')},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, row.expected);
    }
}

TEST(FormatTest, AFormatThePrintfRoutineRefusesRaisesFormattingError) {
    // A wide character that the classic locale can not encode makes the routine fail.
    try {
        format("%lc", 0x12345u);
        // `FAIL` records the failure and returns from the test; it isn't caught by the handler
        // below.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Formatting error");
    }
}

}
}
