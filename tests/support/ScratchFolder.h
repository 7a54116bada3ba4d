#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace emberlume::test {

// A fresh folder under the system's temporary directory, removed with everything in it when
// the test ends; named after the process so that parallel test runs never share one.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : folder(std::filesystem::temp_directory_path() /
                 ("emberlume-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::string& name) const { return folder / name; }

    // Writes `content` to the file `name` in the folder (creating sub-folders) and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& content) const {
        const auto file = folder / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path folder;
};

}
