/*
 * Drives a preview cache for image files through its public calls, with a GL test context
 * supplying the device and a scratch folder holding the input files. A test asks for a preview,
 * lets the cache release resources as at a frame's end, and waits for the queued work, so that a
 * later ask can return the finished texture. The tests then compare states, load counts, texture
 * counts, log lines and pixels read back from the GPU. They cover unusable files, the limits on
 * bytes, uploads and entries, eviction, destruction with work still queued, and icons that follow
 * the theme.
 */
#include "tests/editor/filebrowser/FileBrowserFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserInterfaceSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui {
namespace {

using State = FilePreviewCache::State;


// The signature and a header chunk claiming a size, and nothing else: enough for a decoder
// to read the size, never enough to decode.
void writePngHeaderClaiming(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // PNG stores integers with the most significant byte first, so 20000 (0x4E20) is written as 00
    // 00 4E 20 whatever the byte order of the host.
    auto be32 = [&bytes](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    // The length counts only the chunk's data: four bytes of width, four of height and the five
    // that follow. The type and the checksum are left out of it.
    be32(13);
    bytes += "IHDR";
    be32(width);
    be32(height);
    // The explicit length keeps the three zero bytes. Built from the literal alone, the string
    // would end at the first zero and hold two bytes.
    bytes += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0);
    // The temporary stream is closed at the end of this statement, so the file is completely
    // written when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

class FilePreviewCacheTest : public ::testing::Test {
protected:
    std::unique_ptr<FilePreviewCache> makeCache(FilePreviewCache::Limits limits = {}) {
        return std::make_unique<FilePreviewCache>(*gl.device, settings, limits);
    }

    // What a file panel does each frame: ask, then let the cache tidy up at the frame's end.
    static std::optional<FilePreviewCache::Texture> frame(FilePreviewCache& cache, const std::filesystem::path& file) {
        // The texture is fetched before the release, so what is returned is the answer the cache
        // gave during the frame. A first ask may give nothing because the load is still pending.
        std::optional<FilePreviewCache::Texture> texture = cache.previewTexture(file);
        cache.releaseResources();
        return texture;
    }

    std::vector<std::uint8_t> readBack(const FilePreviewCache::Texture& texture) {
        // A preview carries the device's texture id, not a GL handle, so the handle has to be
        // looked up before the pixels can be read.
        const std::uint32_t handle = gl.device->findTextureWithId(texture.id);
        return gl.readTexture(handle, texture.width, texture.height);
    }

    // Members are destroyed in reverse order and only after the test body's locals, so a cache
    // held in a test is gone before the settings and the device it was given.
    emberlume::test::GlTestContext gl{64, 64};
    settings::UserInterfaceSettings settings;
    emberlume::test::ScratchFolder folder{"preview-cache"};
};

TEST_F(FilePreviewCacheTest, EachKindOfFileGetsOneJobAndAThumbnailOrARememberedFailure) {
    test::writeHalvesPng(folder / "halves.png", 600, 300);
    test::writeHalvesPng(folder / "SHOUTING.PNG", 40, 20);
    std::ofstream(folder / "animation.gif", std::ios::binary) << "GIF89a\x01\x00\x01\x00";
    std::filesystem::create_directories(folder / "folder.png");
    std::ofstream(folder / "damaged.png", std::ios::binary) << "\x89PNG\r\n\x1a\nthis is not an image";
    writePngHeaderClaiming(folder / "huge.png", 20000, 16);
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // cache that opened it would hang in the wait below.
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    // The link leads to a device that supplies zero bytes without end, so a loader that read until
    // end of file would never finish.
    std::filesystem::create_symlink("/dev/zero", folder / "x.png");

    struct Case {
        const char* name;
        std::string file;
        // No value means that the cache keeps no entry for the file at all, which differs from an
        // entry marked as failed.
        std::optional<State> state;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The longer side sets the scale: 600 by 300 becomes 256 by 300 * 256 / 600 = 128. The 40 by
    // 20 image already fits and is not enlarged.
    const Case cases[] = {
        {"a PNG is scaled to at most 256 pixels a side", "halves.png", State::shown, 256, 128},
        {"an upper-case extension counts", "SHOUTING.PNG", State::shown, 40, 20},
        {"a GIF is not a thumbnail type: no job", "animation.gif", std::nullopt, 0, 0},
        {"a folder named like an image", "folder.png", State::failed, 0, 0},
        {"a missing file", "missing.png", State::failed, 0, 0},
        {"a damaged file", "damaged.png", State::failed, 0, 0},
        {"a header claiming 20000 pixels a side", "huge.png", State::failed, 0, 0},
        {"a FIFO is never opened for reading", "pipe.png", State::failed, 0, 0},
        {"/dev/zero named x.png", "x.png", State::failed, 0, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        emberlume::test::LogCapture log;
        // A new cache and a new log for each row start the attempt count at zero and keep one
        // row's warnings out of the next.
        auto cache = makeCache();
        const std::filesystem::path file = folder / row.file;
        std::optional<FilePreviewCache::Texture> texture;
        for (int attempt = 0; attempt < 4; ++attempt) {
            texture = frame(*cache, file);
            cache->waitUntilIdle();
        }
        // This is the fifth ask for the same file, yet the attempt count below may be at most one.
        // For a bad file that proves the failure is remembered.
        texture = frame(*cache, file);
        EXPECT_EQ(cache->state(file), row.state);
        EXPECT_EQ(cache->loadAttempts(), row.state ? 1u : 0u) << "retried, or read without a reason";
        const std::string warning = "[warning] Failed to load preview for file \"" + FilePreviewCache::fileKey(file) + "\"";
        std::size_t warnings = 0;
        for (const std::string& line : log.lines()) {
            // Searching backwards from position 0 can match only at the start of the line, which
            // makes this a prefix test.
            warnings += line.rfind(warning, 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(warnings, row.state == State::failed ? 1u : 0u);
        ASSERT_EQ(texture.has_value(), row.state == State::shown);
        if (texture) {
            EXPECT_EQ(texture->width, row.width);
            EXPECT_EQ(texture->height, row.height);
            const std::vector<std::uint8_t> pixels = readBack(*texture);
            // Index of the first pixel in the middle row. For 256 by 128 it is 64 * 256 = 16384,
            // so the samples are pixels 16386 and 16637, two in from either edge and far from the
            // seam between the halves.
            const std::size_t rowMiddle = static_cast<std::size_t>(texture->height / 2) * texture->width;
            const std::uint8_t* left = &pixels[(rowMiddle + 2) * 4];
            const std::uint8_t* right = &pixels[(rowMiddle + texture->width - 3) * 4];
            // Only channels 0 and 2 are compared: the left half has to be red and the right half
            // blue, which also catches a mirrored image or swapped channels.
            EXPECT_EQ((std::vector<int>{left[0], left[2]}), (std::vector<int>{255, 0}));
            EXPECT_EQ((std::vector<int>{right[0], right[2]}), (std::vector<int>{0, 255}));
        }
    }
}

TEST_F(FilePreviewCacheTest, AFloodOfImagesStaysWithinTheByteBudgetAndTheUploadAllowance) {
    constexpr int imageCount = 60;
    constexpr std::uint64_t thumbnailBytes = 32 * 32 * 4;
    FilePreviewCache::Limits limits;
    // A 32 by 32 thumbnail takes 4096 bytes, so the budget of 40960 has room for 10 of the 60
    // images and the cache has to evict.
    limits.byteBudget = 10 * thumbnailBytes;
    limits.uploadsPerFrame = 3;
    auto cache = makeCache(limits);
    std::vector<std::filesystem::path> files;
    for (int index = 0; index < imageCount; ++index) {
        files.push_back(folder / ("image" + std::to_string(index) + ".png"));
        test::writeHalvesPng(files.back(), 32, 32);
    }
    // A panel scrolled over all of them, one frame after the other.
    for (int frameIndex = 0; frameIndex < 200 && cache->loadAttempts() < imageCount; ++frameIndex) {
        std::size_t uploaded = 0;
        for (const std::filesystem::path& file : files) {
            const std::size_t before = cache->textures();
            // An upload shows as a texture returned together with a higher texture count. A
            // preview that was already uploaded returns a texture without raising the count.
            if (cache->previewTexture(file) && cache->textures() > before) {
                ++uploaded;
            }
        }
        EXPECT_LE(uploaded, limits.uploadsPerFrame);
        cache->releaseResources();
        // The budget is checked after the release, not between asks, so textures uploaded during
        // the frame may exceed it for a while.
        EXPECT_LE(cache->heldBytes(), limits.byteBudget);
        cache->waitUntilIdle();
    }
    // A lower bound, since loading an evicted file again may raise the count beyond the number of
    // images.
    EXPECT_GE(cache->loadAttempts(), static_cast<std::uint64_t>(imageCount));
    EXPECT_LE(cache->textures(), 10u);
}

TEST_F(FilePreviewCacheTest, TheOldestEntriesGoWhenTheCountLimitIsReached) {
    FilePreviewCache::Limits limits;
    limits.maxEntries = 5;
    auto cache = makeCache(limits);
    for (int index = 0; index < 20; ++index) {
        // Missing files are enough here because failures occupy entries too. No release comes
        // between the asks, so the limit has to hold without waiting for the frame's end.
        cache->previewTexture(folder / ("missing" + std::to_string(index) + ".png"));
        EXPECT_LE(cache->entries(), 5u);
    }
    cache->waitUntilIdle();
    EXPECT_FALSE(cache->state(folder / "missing0.png").has_value());
    EXPECT_TRUE(cache->state(folder / "missing19.png").has_value());
}

TEST_F(FilePreviewCacheTest, AFileNoLongerShownLosesItsTextureAtTheEndOfTheFrame) {
    test::writeHalvesPng(folder / "shown.png", 16, 16);
    emberlume::test::LogCapture log;
    auto cache = makeCache();
    std::optional<FilePreviewCache::Texture> texture;
    // The first ask only starts the load, so the loop repeats until a texture arrives and gives up
    // after ten rounds.
    for (int attempt = 0; attempt < 10 && !texture; ++attempt) {
        texture = frame(*cache, folder / "shown.png");
        cache->waitUntilIdle();
    }
    ASSERT_TRUE(texture);
    // Comparing with a count taken beforehand ties the check to this one texture, whatever else
    // the cache may hold.
    const std::size_t withPreview = cache->textures();
    cache->markUnused(folder / "shown.png");
    cache->releaseResources();
    EXPECT_EQ(cache->textures(), withPreview - 1);
    EXPECT_FALSE(cache->state(folder / "shown.png").has_value());
    EXPECT_TRUE(log.contains("[debug] Deleting file preview for \"" + FilePreviewCache::fileKey(folder / "shown.png") + "\""));
}

TEST_F(FilePreviewCacheTest, DestroyingTheCacheWithJobsQueuedReturnsWithoutCarryingThemOut) {
    constexpr int jobCount = 100;
    for (int index = 0; index < jobCount; ++index) {
        test::writeHalvesPng(folder / ("big" + std::to_string(index) + ".png"), 256, 256);
    }
    emberlume::test::LogCapture log;
    {
        // The inner scope destroys the cache while the log is still capturing, so lines written
        // during the destruction are counted as well.
        auto cache = makeCache();
        for (int index = 0; index < jobCount; ++index) {
            cache->previewTexture(folder / ("big" + std::to_string(index) + ".png"));
        }
    }
    std::size_t started = 0;
    for (const std::string& line : log.lines()) {
        started += line.rfind("[debug] Adding file preview for", 0) == 0 ? 1 : 0;
    }
    // Nothing waited for the jobs, so at least one of the hundred must have been dropped without
    // its start being logged.
    EXPECT_LT(started, static_cast<std::size_t>(jobCount));
}

TEST_F(FilePreviewCacheTest, IconsAreWhiteOnDarkThemesAndBlackOnTheLightOneAndShared) {
    auto cache = makeCache();
    struct Case {
        const char* name;
        settings::ColorTheme theme;
        std::uint8_t ink;
    };
    const Case cases[] = {
        {"dark", settings::ColorTheme::dark, 255},
        {"darcula", settings::ColorTheme::darcula, 255},
        {"light", settings::ColorTheme::light, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The theme changes under a living cache, so the icons must follow the current setting and
        // not the one in force when the cache was built.
        settings.theme = row.theme;
        for (bool folderIcon : {true, false}) {
            const FilePreviewCache::Texture icon = folderIcon ? cache->folderIcon() : cache->fileIcon();
            ASSERT_EQ(icon.width, FilePreviewCache::iconSide);
            const std::vector<std::uint8_t> pixels = readBack(icon);
            std::size_t ink = 0;
            std::size_t clear = 0;
            for (std::size_t at = 0; at < pixels.size(); at += 4) {
                // Partly transparent pixels, such as smoothed edges, count neither as ink nor as
                // background.
                if (pixels[at + 3] == 255) {
                    EXPECT_EQ(pixels[at], row.ink);
                    ++ink;
                } else if (pixels[at + 3] == 0) {
                    ++clear;
                }
            }
            EXPECT_GT(ink, 60u) << "no glyph";
            EXPECT_GT(clear, ink) << "no transparent background";
        }
    }
    // A thousand entries share the two textures.
    const std::size_t textures = cache->textures();
    for (int index = 0; index < 1000; ++index) {
        cache->fileIcon();
        cache->folderIcon();
    }
    EXPECT_EQ(cache->textures(), textures);
    // Three themes with two icons each were requested, yet two textures remain, so those of
    // earlier themes do not pile up.
    EXPECT_EQ(textures, 2u);
}

}
}
