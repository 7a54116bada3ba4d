/*
 * Checks the clipboard text of keyframe curves in both directions: a curve becomes its component
 * count, a blank and one line of JSON, and reading that text with the same count gives an equal
 * curve. Deciding whether a text is offered for pasting is a separate, cheaper step that looks at
 * the count alone, so the JSON behind it may still be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ui/graph/KeyframeClipboard.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;
using emberlume::CurveInterpolation;

TEST(KeyframeClipboardTest, CurvesAreWrittenAsTheirCountAndCompactJson) {
    struct Row {
        std::string name;
        property::KeyframeCurveVariant curve;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"one component", Curve<double>({{0.0, 0.5}, {1.0, 1.0}}, {}, CurveInterpolation::linear),
         R"(1 {"interpolation":"linear","points":[[0.0,0.5],[1.0,1.0]],"control_points":[0.0,0.0,0.0,0.0]})"},
        {"three components", Curve<glm::dvec3>({{0.25, glm::dvec3(1.0, 0.0, 0.0)}}, {}, CurveInterpolation::bezier),
         R"(3 {"interpolation":"bezier","points":[[0.25,{"x":1.0,"y":0.0,"z":0.0}]],)"
         R"("control_points":[{"x":0.0,"y":0.0,"z":0.0},{"x":0.0,"y":0.0,"z":0.0}]})"},
        {"two components, no keyframes", Curve<glm::dvec2>(CurveInterpolation::none),
         R"(2 {"interpolation":"none","points":[],"control_points":[]})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyframeClipboard::text(row.curve), row.text);
        // The variant's alternatives are ordered by component count, so index() + 1 is the count:
        // the dvec3 row has index 2 and is read as 3.
        EXPECT_EQ(KeyframeClipboard::read(row.text, row.curve.index() + 1), row.curve);
    }
}

TEST(KeyframeClipboardTest, OnlyTheFirstTokenDecidesWhatIsOffered) {
    struct Row {
        std::string name;
        std::string text;
        std::size_t componentCount;
        bool matches;
    };
    // The first token must equal the count as it is written: "+1" and "01" are refused although
    // both mean 1, and a count of 0 matches nothing.
    const std::vector<Row> rows = {
        {"same count, anything after", "1 anything", 1, true},
        {"leading blanks", "  \n1\t{}", 1, true},
        {"another count", "3 {}", 1, false},
        {"count with a sign", "+1 {}", 1, false},
        {"leading zero", "01 {}", 1, false},
        {"count glued to the JSON", "1{}", 1, false},
        {"empty", "", 1, false},
        {"nothing edited", "0 {}", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyframeClipboard::matches(row.text, row.componentCount), row.matches);
    }
}

TEST(KeyframeClipboardTest, ATextLargerThanACopiedCurveIsNotParsed) {
    // The count matches, and the two characters of the prefix take the text just past maxTextSize.
    std::string text = "1 " + std::string(KeyframeClipboard::maxTextSize, ' ');
    EXPECT_THROW(KeyframeClipboard::read(text, 1), std::runtime_error);
}

}
}
