#pragma once

#include <filesystem>

namespace lumeditor::project::test {

// The editor's shipped data folder, with the default sprites and meshes that new projects read.
inline const std::filesystem::path editorData = EMBERLUME_EDITOR_DATA_DIR;

}  // namespace lumeditor::project::test
