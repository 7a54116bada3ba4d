#pragma once

#include <cstdint>

namespace lumeditor::assets {

// Whether and how normals are computed for an imported mesh that has none.
enum class MeshNormalsAutoGeneration : std::int32_t {
    none = 0,
    flat = 1,
    smooth = 2,
};

}
