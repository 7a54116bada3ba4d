#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/property/PropertyVariants.h"

namespace lumeditor::ui {

// The text with which the keyframe editor copies whole curves: the component count (1 to 4),
// one blank, and the curve as compact JSON {"interpolation", "points", "control_points"}.
// Doubles are written so that they read back bit for bit.
class KeyframeClipboard {
public:
    // Larger texts are no copied curve and are not parsed.
    static constexpr std::size_t maxTextSize = std::size_t{1} << 22;
    static constexpr std::size_t maxKeyframes = 4096;
    // Deeper nesting than a curve has is refused before the JSON parser sees it.
    static constexpr int maxNesting = 8;

    static std::string text(const property::KeyframeCurveVariant& curve);

    // Whether the text's first whitespace-delimited token is the component count.
    static bool matches(std::string_view text, std::size_t componentCount);

    // Reads a curve of the alternative `componentCount` - 1 from a text that matches. Throws
    // std::runtime_error naming what is wrong: a text too large or too deeply nested, no JSON,
    // a missing or mistyped member, more keyframes than the limit, a position outside [0, 1]
    // or a value that is no finite number.
    static property::KeyframeCurveVariant read(std::string_view text, std::size_t componentCount);
};

}
