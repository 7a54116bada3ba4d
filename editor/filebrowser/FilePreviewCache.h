#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "editor/settings/ColorTheme.h"

namespace lumeditor::graphics {
class GraphicsDevice;
}

namespace lumeditor::settings {
struct UserInterfaceSettings;
}

namespace lumeditor::ui {

// Thumbnails of image files and the two generic icons (folder, file) that the file panels draw
// beside their entries. Files are read and decoded on one loader thread of the cache's own;
// textures are created, drawn and destroyed on the main thread only.
//
// Folders hold thousands of images, so everything is bounded: a thumbnail has at most
// `maxThumbnailSide` pixels a side whatever the image's size, the pixels and textures held
// together stay within a byte budget (the least recently drawn go first), only a few textures
// are uploaded per frame, and a file that failed is remembered and neither read nor logged
// again. The main thread never examines a file: a request only looks at the name and queues a
// job, and the loader finds out whether it is a regular file it may read.
//
// The user-interface root owns the one cache, hands it to every dialog and window with a file
// panel, and calls releaseResources() once per frame after all of them were drawn. The
// graphics device must outlive the cache.
class FilePreviewCache {
public:
    // What a caller draws: the immediate-mode texture id and the size in pixels.
    struct Texture {
        void* id = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    struct Limits {
        // Pixels kept in memory and textures on the device, together.
        std::uint64_t byteBudget = std::uint64_t{64} << 20;
        // Remembered files of any state (queued, failed, loaded): each costs a few hundred bytes.
        std::size_t maxEntries = 16384;
        std::uint32_t maxThumbnailSide = 256;
        // A header that claims more is refused before any pixel is decoded.
        std::uint32_t maxImageSide = 16384;
        std::uint64_t maxImagePixels = std::uint64_t{1} << 26;
        std::uint64_t maxFileBytes = std::uint64_t{256} << 20;
        std::uint32_t uploadsPerFrame = 8;
    };

    enum class State { queued, failed, loaded, shown };

    // Extensions, lower case with the dot, that get a thumbnail.
    static const std::set<std::string> supportedImageTypes;
    static constexpr std::uint32_t iconSide = 32;

    FilePreviewCache(graphics::GraphicsDevice& device, const settings::UserInterfaceSettings& settings);
    FilePreviewCache(graphics::GraphicsDevice& device, const settings::UserInterfaceSettings& settings, Limits limits);
    // Returns without waiting for the queued jobs: the loader stops after the file at hand.
    ~FilePreviewCache();
    FilePreviewCache(const FilePreviewCache&) = delete;
    FilePreviewCache& operator=(const FilePreviewCache&) = delete;

    // The thumbnail of an image file once it is loaded; the first call queues the job, later
    // calls return nothing until it is done. Files without a supported extension, and files
    // that failed, never get one.
    std::optional<Texture> previewTexture(const std::filesystem::path& file);
    // The generic icons, in the colours of the current theme (white glyphs on dark themes).
    Texture folderIcon();
    Texture fileIcon();

    // The caller no longer shows the file: its texture goes at the next releaseResources, and a
    // job still waiting for it is dropped.
    void markUnused(const std::filesystem::path& file);
    // Main thread, once per frame after all windows are drawn: frees what was marked unused,
    // evicts the least recently drawn textures beyond the budget, and opens the next frame's
    // upload allowance.
    void releaseResources();

    // The absolute path with "/" separators; empty when it can not be formed.
    static std::string fileKey(const std::filesystem::path& file);

    // For tests and statistics.
    std::optional<State> state(const std::filesystem::path& file) const;
    std::size_t queuedJobs() const;
    std::size_t entries() const;
    std::uint64_t heldBytes() const;
    std::uint64_t loadAttempts() const;
    std::size_t textures() const;
    // Waits until the loader has nothing queued; for tests.
    void waitUntilIdle() const;
    const Limits& limits() const { return bounds; }

private:
    struct Entry {
        State state = State::queued;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> pixels;
        std::uint32_t texture = 0xFFFFFFFFu;
        std::uint64_t bytes = 0;
        std::list<std::string>::iterator recent;
    };
    struct Icon {
        std::uint32_t texture = 0xFFFFFFFFu;
        settings::ColorTheme theme = settings::ColorTheme::dark;
    };

    void loaderLoop();
    void loadPreview(const std::string& key);
    Texture iconTexture(Icon& icon, bool folder);

    // All with `mutex` held.
    void touch(Entry& entry);
    void setBytes(Entry& entry, std::uint64_t bytes);
    void evictWithinBounds(bool mayDestroyTextures);
    void erase(std::unordered_map<std::string, Entry>::iterator found, bool mayDestroyTextures);

    graphics::GraphicsDevice& device;
    const settings::UserInterfaceSettings& settings;
    Limits bounds;

    mutable std::mutex mutex;
    mutable std::condition_variable jobCondition;
    mutable std::condition_variable idleCondition;
    std::unordered_map<std::string, Entry> entriesByKey;
    // Most recently requested first.
    std::list<std::string> recentlyUsed;
    // Newest last; the loader takes from the back, so the cells shown now come first.
    std::deque<std::string> jobs;
    std::set<std::string> unused;
    std::uint64_t bytesHeld = 0;
    std::uint64_t attempts = 0;
    bool loaderBusy = false;
    bool stopLoading = false;
    std::uint32_t uploadsLeft = 0;

    Icon folder;
    Icon file;

    std::thread loaderThread;
};

}
