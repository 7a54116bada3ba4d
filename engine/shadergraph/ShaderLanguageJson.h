#pragma once

#include <cstddef>
#include <string_view>

namespace emberlume {

namespace resources {
extern const char ShaderLanguage_json[];
extern const std::size_t ShaderLanguage_jsonSize;
}

// The shader node language catalogue (resources/ShaderLanguage.json) compiled into the
// program. The application parses it once at start-up into `ShaderGraph::graphLanguage`.
inline const std::string_view ShaderLanguage_json(resources::ShaderLanguage_json, resources::ShaderLanguage_jsonSize);

}
