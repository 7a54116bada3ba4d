#pragma once

#include <cstdint>

namespace lumeditor::property {

// Key of an editable property in the property metadata table: node properties 0 to 41,
// particle type properties 42 to 77 (3 is a node's position, 42 a particle type's motion
// path). The values are fixed because events, undo entries and the table all use them.
enum class EffectPropertyId : std::uint32_t {};

}
