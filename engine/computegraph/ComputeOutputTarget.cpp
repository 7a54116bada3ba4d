#include "engine/computegraph/ComputeOutputTarget.h"

#include <nlohmann/json.hpp>

#include "engine/computegraph/JsonIndex.h"

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const ComputeOutputTarget& target) {
    j = nlohmann::ordered_json::object();
    j["type"] = target.type == ComputeOutputTarget::keyframe ? "keyframe" : "result";
    j["index"] = target.index;
}

void from_json(const nlohmann::ordered_json& j, ComputeOutputTarget& target) {
    // Members are read in place: a copy of a member of unknown kind could be any size.
    if (!j.is_object()) {
        // The library's own error for a keyed read of something that is no object.
        (void)j.value("index", 0);
    }
    auto indexJson = j.find("index");
    auto index = indexJson == j.end() ? 0 : readIndex32(*indexJson, "index");
    auto typeJson = j.find("type");
    auto type = typeJson != j.end() && *typeJson == "keyframe" ? ComputeOutputTarget::keyframe
                                                               : ComputeOutputTarget::result;
    target = ComputeOutputTarget(type, index);
}

}
