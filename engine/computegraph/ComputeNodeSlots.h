#pragma once

#include <string>
#include <vector>

// Slot names and parameter limits that several families of compute nodes share.
namespace emberlume::computenode {

inline const std::vector<std::string> abSlots = {"compute_slot_a", "compute_slot_b"};
inline const std::vector<std::string> resultSlot = {"compute_slot_result"};
inline const std::vector<std::string> vectorSlot = {"compute_slot_vector"};

// The largest finite single-precision value: the editor's field limits for float parameters.
inline constexpr double floatLimit = 3.4028234663852886e+38;

}
