#pragma once

#include <string>

#include "engine/shadergraph/ShaderGraph.h"

namespace lumeditor::assets {

// The graph a new custom material starts from: the particle's texture coordinates sample the
// image resource, and the sample is multiplied by the particle's vertex colour (the blend
// node's default mode).
emberlume::ShaderGraph buildTextureShaderGraph(const std::string& imageResourceId);

// The smallest useful graph: an opaque white colour node feeding the output.
emberlume::ShaderGraph buildEmptyShaderGraph();

}
