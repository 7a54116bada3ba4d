/*
 * Turns a JSON value into a short phrase, choosing the article by the type name's first letter.
 */
#include "engine/common/JsonDescription.h"

#include <nlohmann/json.hpp>

namespace emberlume {

std::string describeJsonValue(const nlohmann::ordered_json& j) {
    if (j.is_number() || j.is_boolean() || j.is_null()) {
        // NaN and infinity come out as null.
        return j.dump();
    }
    std::string type = j.type_name();
    bool vowel = !type.empty() && std::string("aeiou").find(type.front()) != std::string::npos;
    return (vowel ? "an " : "a ") + type;
}

}
