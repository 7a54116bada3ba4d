#pragma once

#include <string_view>

namespace emberlume {

// The shader node language catalogue (resources/ShaderLanguage.json) compiled into the
// program. The application parses it once at start-up into `ShaderGraph::graphLanguage`.
extern const std::string_view ShaderLanguage_json;

}
