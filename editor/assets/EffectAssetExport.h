#pragma once

#include <filesystem>

#include "engine/asset/EffectAsset.h"

namespace lumeditor::assets {

// The extension of effect files, given to a target path that has none.
inline constexpr const char* effectFileExtension = ".emfx";

// The path under which writeEffectAsset stores the file: the given one, with ".emfx" added
// when its file name has no extension (a leading dot does not count as one), and unchanged when
// it names no file (platform::withDefaultExtension). A question about replacing the file asks
// about this path.
std::filesystem::path effectFileTarget(const std::filesystem::path& path);

// Saves the asset as an effect file of the current layout, indented by 4 blanks, without the
// image, mesh and vector-field resources that nothing in the asset uses (material resources
// all stay). The pruning works on a copy: the caller's asset, whose undo history may still
// need them, keeps every resource. The text is complete before the file is touched, and the
// file is replaced atomically. Raises SerializationException when the asset cannot be written
// as text and std::runtime_error "Failed to write file" when the file cannot be.
void writeEffectAsset(const std::filesystem::path& path, const emberlume::EffectAsset& asset);

}
