#pragma once

#include <filesystem>
#include <string_view>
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

// Whether the path names no file but a folder by its form: its file name is empty ("sub/"),
// "." or "..".
bool namesNoFile(const std::filesystem::path& path);

// The path a writer that gives a name without an extension the extension `extension` (with its
// dot) writes: the path with the extension appended when its file name has none. A file name
// that has one keeps it, whatever it is; a dot that begins the name makes none (".emfx" has
// none). A path that names no file ("sub/", "sub/..") stays as it is: no writer makes a file
// named after the extension alone. Every writer that adds an extension uses this, and so
// does every question about the file it would replace, so the two name the same file.
std::filesystem::path withDefaultExtension(const std::filesystem::path& path, std::string_view extension);

}
