#pragma once

#include <filesystem>
#include <system_error>

namespace lumeditor::platform {

// The file a save to `path` writes. A symbolic link there is followed, link after link, to the
// path the last one names, which need not exist yet: a save through a link writes where it
// points and keeps the link, as other programs do. A link's relative target counts from the
// link's own folder. A path that is no link is its own target.
// A chain of more than maxLinkHops links (a loop) sets `error` to ELOOP and returns the last
// path reached.
std::filesystem::path resolveSaveTarget(const std::filesystem::path& path, std::error_code& error);

// As many links as the kernel follows in one path before it gives up.
inline constexpr int maxLinkHops = 40;

}
