#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace lumeditor::assets {

// Preset files are read again and again (every preview, every emitter added from a preset):
// the loader reads each path once and afterwards hands out copies of what it read. Keys are
// the paths as given, so two spellings of one file are two entries. Nothing is ever evicted
// or invalidated: a file changed on disk keeps being served in its first version. Main
// thread only.
template <typename T>
class CachedAssetLoader {
public:
    using Loader = std::function<T(const std::filesystem::path&)>;

    explicit CachedAssetLoader(Loader loader) : loader(std::move(loader)) {}

    // A copy the caller owns. A failing load passes its exception on and caches nothing, so
    // the next load of the path reads the file again.
    T load(const std::filesystem::path& path) {
        std::string key = path.generic_string();
        auto found = cache.find(key);
        if (found != cache.end()) {
            return found->second;
        }
        T asset = loader(path);
        cache.emplace(std::move(key), asset);
        return asset;
    }

    std::size_t size() const { return cache.size(); }

private:
    Loader loader;
    std::unordered_map<std::string, T> cache;
};

}
