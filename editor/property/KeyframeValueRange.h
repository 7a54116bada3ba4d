#pragma once

#include "editor/property/EffectPropertyId.h"
#include "editor/property/EffectPropertyMetadata.h"
#include "editor/util/Constants.h"

namespace lumeditor::property {

// The range a keyframe value typed or dragged into a field is held to. Keyframes may leave
// the static range of their property (a path runs on past the span its field drags over),
// within the single-precision range, and stay at 0 or above where the property takes no
// negative value. The particle number is held to its static range instead: every particle
// costs work in every frame, so a number far beyond the range filled the preview's whole
// particle capacity at once and the editor stopped drawing frames.
struct KeyframeValueRange {
    double minimum = 0.0;
    double maximum = 0.0;

    static KeyframeValueRange of(EffectPropertyId id, const EffectPropertyMetadata& metadata) {
        if (id == EffectPropertyId::particleNumber) {
            return {metadata.minValue, metadata.maxValue};
        }
        return {metadata.allowNegative ? -constants::largestFloat : 0.0, constants::largestFloat};
    }
};

}
