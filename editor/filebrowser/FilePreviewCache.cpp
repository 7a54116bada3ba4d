/*
 * Turns image files into small textures in the background. A request from the main thread adds a
 * queued entry and a job; the loader thread reads, decodes and shrinks the file, then leaves the
 * pixels in the entry. A later request uploads them, as far as the frame's allowance reaches, and
 * returns the texture. One mutex guards the entries, the job queue, the recency list and the byte
 * count, and it is released while a file is decoded. Since the entry can disappear in that time,
 * the loader looks it up again by key before storing a result. The per-frame release frees unused
 * entries and refills the upload allowance.
 */
#include "editor/filebrowser/FilePreviewCache.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <spdlog/spdlog.h>

#include "editor/assets/AssetFileAccess.h"
#include "editor/filebrowser/DefaultFileIcons.h"
#include "editor/graphics/GraphicsDevice.h"
#include "editor/platform/FileUtilities.h"
#include "editor/settings/UserInterfaceSettings.h"

namespace lumeditor::ui {
namespace {

// Has to equal the initial value of the texture fields in Entry and Icon, because comparing with
// it is how the code tells whether there is a texture to destroy.
constexpr std::uint32_t noTexture = 0xFFFFFFFFu;
constexpr std::uint32_t rgbaChannels = 4;

struct StbImageDeleter {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// RGBA rows without padding, so pixels holds width * height * 4 bytes; that size is also what an
// entry is charged against the byte budget.
struct Thumbnail {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Each target pixel is the mean of the source pixels its area covers, so a large image keeps
// its look instead of the aliasing of point sampling.
Thumbnail boxFilter(const stbi_uc* source, std::uint32_t width, std::uint32_t height, std::uint32_t maxSide) {
    Thumbnail thumbnail;
    const std::uint32_t longest = std::max(width, height);
    // Small images are copied unchanged and never enlarged.
    if (longest <= maxSide) {
        thumbnail.width = width;
        thumbnail.height = height;
        thumbnail.pixels.assign(source, source + std::size_t{width} * height * rgbaChannels);
        return thumbnail;
    }
    // The longest side becomes maxSide and the other keeps the proportion: 1000 x 500 with a limit
    // of 256 gives 256 x 128. The minimum of 1 matters for very long images: 10000 x 10 would give
    // a height of 10 * 256 / 10000 = 0.
    thumbnail.width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{width} * maxSide / longest));
    thumbnail.height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{height} * maxSide / longest));
    thumbnail.pixels.resize(std::size_t{thumbnail.width} * thumbnail.height * rgbaChannels);
    for (std::uint32_t y = 0; y < thumbnail.height; ++y) {
        const std::uint64_t y0 = std::uint64_t{y} * height / thumbnail.height;
        const std::uint64_t y1 = std::max(y0 + 1, std::uint64_t{y + 1} * height / thumbnail.height);
        for (std::uint32_t x = 0; x < thumbnail.width; ++x) {
            // Neighbouring spans share their boundary, so no source column is skipped or counted
            // twice. With 1000 columns shrunk to 256, target 0 covers columns 0 to 2 and target 1
            // covers 3 to 6; the last span ends exactly at 1000. The max keeps a span from being
            // empty, which would make count zero.
            const std::uint64_t x0 = std::uint64_t{x} * width / thumbnail.width;
            const std::uint64_t x1 = std::max(x0 + 1, std::uint64_t{x + 1} * width / thumbnail.width);
            std::uint64_t sums[rgbaChannels] = {};
            for (std::uint64_t sy = y0; sy < y1; ++sy) {
                const stbi_uc* row = source + (sy * width + x0) * rgbaChannels;
                for (std::uint64_t sx = x0; sx < x1; ++sx, row += rgbaChannels) {
                    for (std::uint32_t c = 0; c < rgbaChannels; ++c) {
                        sums[c] += row[c];
                    }
                }
            }
            const std::uint64_t count = (y1 - y0) * (x1 - x0);
            std::uint8_t* target = &thumbnail.pixels[(std::size_t{y} * thumbnail.width + x) * rgbaChannels];
            for (std::uint32_t c = 0; c < rgbaChannels; ++c) {
                // Adding half the count rounds to nearest instead of down: a sum of 10 over 4
                // pixels gives (10 + 2) / 4 = 3.
                target[c] = static_cast<std::uint8_t>((sums[c] + count / 2) / count);
            }
        }
    }
    return thumbnail;
}

// Loader thread. Only regular files are read (a pipe or a device named like an image is
// refused without waiting), and the header's size is checked before anything is decoded.
Thumbnail decodeThumbnail(const std::filesystem::path& file, const FilePreviewCache::Limits& limits) {
    const std::vector<std::uint8_t> bytes = platform::readBinaryFile(file, limits.maxFileBytes);
    // stb_image takes the length as an int, so the size has to be checked before the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw std::runtime_error("empty file");
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) || width <= 0 || height <= 0) {
        throw std::runtime_error("not a readable image");
    }
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    // The product is formed in 64 bits so that it can not wrap. With the default limits 8192 x
    // 8192 is just accepted, while 16384 x 16384 passes the side check and fails on the pixel
    // count.
    if (w > limits.maxImageSide || h > limits.maxImageSide || std::uint64_t{w} * h > limits.maxImagePixels) {
        throw std::runtime_error("image of " + std::to_string(w) + " x " + std::to_string(h) +
                                 " pixels exceeds the limit of " + std::to_string(limits.maxImageSide) +
                                 " pixels a side");
    }
    int decodedWidth = 0;
    int decodedHeight = 0;
    // Asking for four channels makes stb_image expand grey and RGB files to RGBA; channels still
    // receives the file's own count and is not used for indexing.
    std::unique_ptr<stbi_uc, StbImageDeleter> pixels(
        stbi_load_from_memory(bytes.data(), length, &decodedWidth, &decodedHeight, &channels, rgbaChannels));
    // boxFilter indexes the buffer with the header's size, so a decoded image of another size
    // would be read out of bounds.
    if (!pixels || decodedWidth != width || decodedHeight != height) {
        throw std::runtime_error("not a readable image");
    }
    return boxFilter(pixels.get(), w, h, limits.maxThumbnailSide);
}

}

const std::set<std::string> FilePreviewCache::supportedImageTypes = {".png", ".bmp", ".jpeg", ".jpg"};

FilePreviewCache::FilePreviewCache(graphics::GraphicsDevice& device, const settings::UserInterfaceSettings& settings)
    : FilePreviewCache(device, settings, Limits{}) {}

FilePreviewCache::FilePreviewCache(
    graphics::GraphicsDevice& device, const settings::UserInterfaceSettings& settings, Limits limits)
    : device(device), settings(settings), bounds(limits), uploadsLeft(limits.uploadsPerFrame) {
    // Started in the body, when all members are initialised, because the loop uses the mutex, the
    // queue and the limits at once.
    loaderThread = std::thread([this] { loaderLoop(); });
}

// The flag is set under the mutex so that the loader can not miss it between testing its condition
// and going to sleep. After the join no other thread of the cache is left, so the entries are
// walked without the lock.
FilePreviewCache::~FilePreviewCache() {
    {
        std::lock_guard lock(mutex);
        stopLoading = true;
    }
    jobCondition.notify_all();
    loaderThread.join();
    for (auto& [key, entry] : entriesByKey) {
        if (entry.texture != noTexture) {
            device.destroyTexture(entry.texture);
        }
    }
    for (Icon* icon : {&folder, &file}) {
        if (icon->texture != noTexture) {
            device.destroyTexture(icon->texture);
        }
    }
}

// The file need not exist. Symbolic links are not resolved, so a file reached through two paths
// gets two entries.
std::string FilePreviewCache::fileKey(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error || absolute.empty()) {
        return {};
    }
    return absolute.generic_string();
}

std::optional<FilePreviewCache::Texture> FilePreviewCache::previewTexture(const std::filesystem::path& file) {
    if (!supportedImageTypes.contains(assets::lowerCaseExtension(file))) {
        return std::nullopt;
    }
    std::string key = fileKey(file);
    if (key.empty()) {
        return std::nullopt;
    }
    std::unique_lock lock(mutex);
    auto found = entriesByKey.find(key);
    if (found == entriesByKey.end()) {
        // The list node, the map entry and the job each hold the key. The entry keeps an iterator
        // to its node, which stays valid while other nodes come and go.
        recentlyUsed.push_front(key);
        Entry entry;
        entry.recent = recentlyUsed.begin();
        entriesByKey.emplace(key, std::move(entry));
        jobs.push_back(std::move(key));
        evictWithinBounds(true);
        // Unlocked before the notification, so that the loader does not wake only to wait for the
        // mutex.
        lock.unlock();
        jobCondition.notify_one();
        return std::nullopt;
    }
    Entry& entry = found->second;
    touch(entry);
    // A new request cancels an earlier markUnused, so a file that is drawn again before the next
    // releaseResources keeps its entry.
    unused.erase(found->first);
    // When the allowance is used up, the entry stays loaded with its pixels, and a request after
    // the next releaseResources uploads it. Entries already shown cost no allowance.
    if (entry.state == State::loaded && uploadsLeft > 0) {
        --uploadsLeft;
        entry.texture = device.create2dTexture(graphics::TextureDataFormat::rgba8, entry.width, entry.height,
            graphics::DataType::uint8, graphics::PixelFormat::rgba, false, entry.pixels.data());
        device.setTextureDefaultFilter(entry.texture, graphics::TextureFilter::linear);
        // Frees the memory but leaves the entry's byte count alone: the texture now takes the
        // place of the pixels in the budget.
        entry.pixels = {};
        entry.state = State::shown;
    }
    // Covers queued, failed and loaded entries still waiting for an upload. A failed one is found
    // in the map and so is not queued again.
    if (entry.state != State::shown) {
        return std::nullopt;
    }
    return Texture{device.getInternalTextureId(entry.texture), entry.width, entry.height};
}

FilePreviewCache::Texture FilePreviewCache::folderIcon() { return iconTexture(folder, true); }

FilePreviewCache::Texture FilePreviewCache::fileIcon() { return iconTexture(file, false); }

// Creates the icon on first use and again when the theme in the settings differs from the one it
// was drawn for. Icons are neither entries nor part of bytesHeld, so eviction does not touch them.
FilePreviewCache::Texture FilePreviewCache::iconTexture(Icon& icon, bool isFolder) {
    if (icon.texture == noTexture || icon.theme != settings.theme) {
        if (icon.texture != noTexture) {
            device.destroyTexture(icon.texture);
        }
        const std::vector<std::uint8_t> pixels = defaultFileIconPixels(isFolder, settings.theme);
        icon.texture = device.create2dTexture(graphics::TextureDataFormat::rgba8, iconSide, iconSide,
            graphics::DataType::uint8, graphics::PixelFormat::rgba, false, pixels.data());
        device.setTextureDefaultFilter(icon.texture, graphics::TextureFilter::linear);
        icon.theme = settings.theme;
    }
    return Texture{device.getInternalTextureId(icon.texture), iconSide, iconSide};
}

// Only records the wish; files without an entry are ignored, so the set does not collect unknown
// keys.
void FilePreviewCache::markUnused(const std::filesystem::path& fileToDrop) {
    std::string key = fileKey(fileToDrop);
    if (key.empty()) {
        return;
    }
    std::lock_guard lock(mutex);
    if (entriesByKey.contains(key)) {
        unused.insert(std::move(key));
    }
}

void FilePreviewCache::releaseResources() {
    std::lock_guard lock(mutex);
    for (const std::string& key : unused) {
        auto found = entriesByKey.find(key);
        // A failure stays remembered, so that leaving and entering a folder does not read the
        // damaged file again.
        if (found != entriesByKey.end() && found->second.state != State::failed) {
            if (found->second.texture != noTexture) {
                spdlog::debug("Deleting file preview for \"{}\"", key);
            }
            // A queued entry may leave its key in the job queue, or be in the loader's hands right
            // now; the loader finds no entry and drops the job or the result.
            erase(found, true);
        }
    }
    unused.clear();
    // Also catches up on textures that the loader's own eviction had to leave in place.
    evictWithinBounds(true);
    uploadsLeft = bounds.uploadsPerFrame;
}

// splice relinks the node without copying it, so entry.recent stays valid.
void FilePreviewCache::touch(Entry& entry) {
    recentlyUsed.splice(recentlyUsed.begin(), recentlyUsed, entry.recent);
}

// bytesHeld is the sum of the bytes of all entries, so the subtraction can not go below zero.
// Changing entry.bytes elsewhere would break that.
void FilePreviewCache::setBytes(Entry& entry, std::uint64_t bytes) {
    bytesHeld = bytesHeld - entry.bytes + bytes;
    entry.bytes = bytes;
}

// With mayDestroyTextures false the caller must not pass an entry that has a texture, since its id
// would be lost with the entry. The map entry goes last because the reference and the list
// iterator live in it.
void FilePreviewCache::erase(std::unordered_map<std::string, Entry>::iterator found, bool mayDestroyTextures) {
    Entry& entry = found->second;
    if (entry.texture != noTexture && mayDestroyTextures) {
        device.destroyTexture(entry.texture);
    }
    bytesHeld -= entry.bytes;
    recentlyUsed.erase(entry.recent);
    entriesByKey.erase(found);
}

void FilePreviewCache::evictWithinBounds(bool mayDestroyTextures) {
    // Jobs of entries that are gone are skipped by the loader; the queue itself stays bounded.
    while (jobs.size() > bounds.maxEntries) {
        auto oldest = entriesByKey.find(jobs.front());
        // The entry has to go along with its job: left queued without one, it would never load,
        // and later requests would only find it waiting.
        if (oldest != entriesByKey.end() && oldest->second.state == State::queued) {
            erase(oldest, mayDestroyTextures);
        }
        jobs.pop_front();
    }
    // Walks from the least recently used end towards the front and stops as soon as both bounds
    // hold. A full 256 x 256 thumbnail takes 262144 bytes, so the default 64 MiB hold 256 of them
    // and one more pushes out the oldest.
    auto candidate = recentlyUsed.end();
    while ((bytesHeld > bounds.byteBudget || entriesByKey.size() > bounds.maxEntries) &&
           candidate != recentlyUsed.begin()) {
        --candidate;
        auto found = entriesByKey.find(*candidate);
        const bool hasTexture = found->second.texture != noTexture;
        const bool overBudget = bytesHeld > bounds.byteBudget;
        // Over the byte budget only what holds bytes helps; over the count anything does.
        if ((hasTexture && !mayDestroyTextures) || (overBudget && entriesByKey.size() <= bounds.maxEntries &&
                                                       found->second.bytes == 0)) {
            continue;
        }
        // Erasing frees the candidate's list node, so the following one is kept; the decrement at
        // the top of the loop then lands on the node before the erased one.
        auto next = std::next(candidate);
        erase(found, mayDestroyTextures);
        candidate = next;
    }
}

void FilePreviewCache::loaderLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
        jobCondition.wait(lock, [this] { return stopLoading || !jobs.empty(); });
        if (stopLoading) {
            return;
        }
        std::string key = std::move(jobs.back());
        jobs.pop_back();
        auto found = entriesByKey.find(key);
        // A key can be in the queue twice when its entry was dropped and requested again; the
        // first job handled does the work and the other one ends here.
        if (found == entriesByKey.end() || found->second.state != State::queued) {
            if (jobs.empty()) {
                idleCondition.notify_all();
            }
            continue;
        }
        // Set before unlocking: the job has already left the queue, so without this flag
        // waitUntilIdle would return while the file is still being decoded.
        loaderBusy = true;
        lock.unlock();
        loadPreview(key);
        lock.lock();
        loaderBusy = false;
        if (jobs.empty()) {
            idleCondition.notify_all();
        }
    }
}

void FilePreviewCache::loadPreview(const std::string& key) {
    spdlog::debug("Adding file preview for \"{}\"", key);
    std::optional<Thumbnail> thumbnail;
    std::string reason;
    // An exception that left the thread's function would end the program, so a failure is turned
    // into a reason to log.
    try {
        thumbnail = decodeThumbnail(std::filesystem::path(key), bounds);
    } catch (const std::exception& exception) {
        reason = exception.what();
    }
    std::lock_guard lock(mutex);
    ++attempts;
    auto found = entriesByKey.find(key);
    // The entry may have been erased during decoding. If it was also requested again, it is queued
    // once more and takes this result.
    if (found == entriesByKey.end() || found->second.state != State::queued) {
        return;
    }
    Entry& entry = found->second;
    if (!thumbnail) {
        // Logged once: the failure is remembered and the file is not tried again.
        spdlog::warn("Failed to load preview for file \"{}\": {}", key, reason);
        entry.state = State::failed;
        return;
    }
    entry.width = thumbnail->width;
    entry.height = thumbnail->height;
    entry.pixels = std::move(thumbnail->pixels);
    entry.state = State::loaded;
    setBytes(entry, entry.pixels.size());
    // This is the loader thread, which must not destroy textures. The call may remove the entry
    // just filled, so the reference is not used afterwards.
    evictWithinBounds(false);
}

std::optional<FilePreviewCache::State> FilePreviewCache::state(const std::filesystem::path& fileToFind) const {
    std::lock_guard lock(mutex);
    auto found = entriesByKey.find(fileKey(fileToFind));
    if (found == entriesByKey.end()) {
        return std::nullopt;
    }
    return found->second.state;
}

// Counts entries and not jobs, since the queue may hold stale keys; a file being decoded still
// counts as queued.
std::size_t FilePreviewCache::queuedJobs() const {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count_if(entriesByKey.begin(), entriesByKey.end(),
        [](const auto& item) { return item.second.state == State::queued; }));
}

std::size_t FilePreviewCache::entries() const {
    std::lock_guard lock(mutex);
    return entriesByKey.size();
}

std::uint64_t FilePreviewCache::heldBytes() const {
    std::lock_guard lock(mutex);
    return bytesHeld;
}

std::uint64_t FilePreviewCache::loadAttempts() const {
    std::lock_guard lock(mutex);
    return attempts;
}

std::size_t FilePreviewCache::textures() const {
    std::lock_guard lock(mutex);
    std::size_t count = static_cast<std::size_t>(std::count_if(entriesByKey.begin(), entriesByKey.end(),
        [](const auto& item) { return item.second.texture != noTexture; }));
    return count + (folder.texture != noTexture ? 1 : 0) + (file.texture != noTexture ? 1 : 0);
}

// Stale jobs do not count as work. Being idle does not mean textures exist: loaded entries are
// uploaded by later previewTexture calls.
void FilePreviewCache::waitUntilIdle() const {
    std::unique_lock lock(mutex);
    idleCondition.wait(lock, [this] {
        return stopLoading || (!loaderBusy && std::none_of(jobs.begin(), jobs.end(), [this](const std::string& key) {
            auto found = entriesByKey.find(key);
            return found != entriesByKey.end() && found->second.state == State::queued;
        }));
    });
}

}
