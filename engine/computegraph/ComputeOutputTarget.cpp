#include "engine/computegraph/ComputeOutputTarget.h"

#include "engine/computegraph/JsonIndex.h"

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const ComputeOutputTarget& target) {
    j = nlohmann::ordered_json::object();
    j["type"] = target.type == ComputeOutputTarget::keyframe ? "keyframe" : "result";
    j["index"] = target.index;
}

void from_json(const nlohmann::ordered_json& j, ComputeOutputTarget& target) {
    auto index = readIndex32(j.value("index", nlohmann::ordered_json(0)), "index");
    auto typeJson = j.value("type", nlohmann::ordered_json("result"));
    auto type = typeJson == "keyframe" ? ComputeOutputTarget::keyframe : ComputeOutputTarget::result;
    target = ComputeOutputTarget(type, index);
}

}
