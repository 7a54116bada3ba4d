#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/effect/VectorFieldResource.h"

namespace lumeditor::assets {

// Extensions, lower case with the dot, of vector-field files.
extern const std::set<std::string> supportedVectorFieldImportTypes;

// Messages about a file that still loaded, for the caller to log.
using VectorFieldImportWarnings = std::vector<std::string>;

// Checks that the path is a regular file with the extension ".fga" (any letter case) and
// reads it with loadVectorFieldFGA.
emberlume::VectorFieldResource loadVectorField(const std::filesystem::path& path,
                                               VectorFieldImportWarnings* warnings = nullptr);

// Reads an FGA text: a size line "X, Y, Z" then one "vx, vy, vz" line per cell, x fastest,
// then y, then z. The size is refused with std::out_of_range before anything is allocated
// when its cell count exceeds VectorFieldResource::maxCellCount or the cells that the rest of
// the file can hold (VectorFieldResource::maxCellsForText). A file that ends without a final line feed
// before the last cell leaves the rest zero with a warning. Numbers are read with a dot
// whatever the locale; a missing number raises std::invalid_argument ("stoul" or "stod"),
// one out of range (or not finite) std::out_of_range. Only a regular file of at most 1 GiB is
// read. Logs the grid size at debug level; the warning is the caller's to log.
emberlume::VectorFieldResource loadVectorFieldFGA(const std::filesystem::path& path,
                                                  VectorFieldImportWarnings* warnings = nullptr);

}
