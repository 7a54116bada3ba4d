#include "engine/common/CurveJson.h"

#include <array>
#include <string_view>

namespace emberlume {

namespace {

constexpr std::array<std::string_view, 4> interpolationNames = {"none", "linear", "spline", "bezier"};

}

void to_json(nlohmann::ordered_json& j, const CurveInterpolation& interpolation) {
    auto index = static_cast<std::int32_t>(interpolation);
    if (index < 0 || index >= static_cast<std::int32_t>(interpolationNames.size())) {
        index = 0;
    }
    j = interpolationNames[static_cast<std::size_t>(index)];
}

void from_json(const nlohmann::ordered_json& j, CurveInterpolation& interpolation) {
    interpolation = CurveInterpolation::none;
    if (!j.is_string()) {
        return;
    }
    const auto& name = j.get_ref<const std::string&>();
    for (std::size_t i = 0; i < interpolationNames.size(); ++i) {
        if (name == interpolationNames[i]) {
            interpolation = static_cast<CurveInterpolation>(i);
            return;
        }
    }
}

}
