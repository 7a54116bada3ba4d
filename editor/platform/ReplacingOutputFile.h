#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumeditor::platform {

// What every failure of a ReplacingOutputFile throws: the message names the target and the
// cause; callers with a message of their own keep the system's error number and the cause for it.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const std::string& message, int errorNumber, std::string cause)
        : std::runtime_error(message), number(errorNumber), reason(std::move(cause)) {}
    int errorNumber() const { return number; }
    // Why, in words: the system's text for the error number, or "the file is read-only".
    const std::string& cause() const { return reason; }

private:
    int number;
    std::string reason;
};

// Every file the editor saves: written under a fresh name beside its target, it takes the
// target's place only when `commit` succeeds, so a save, video or image that fails or is
// cancelled half-way is thrown away and leaves whatever file was at the target untouched.
// A target without any write bit is not replaced: it is refused before anything is written.
// A target that is a symbolic link stays one: the file it leads to is replaced, or created
// when it does not exist yet (resolveSaveTarget). The new file keeps the permissions of the
// file it replaces; a new one gets 0666 less the umask, like any file the user creates. Every
// write, seek and the final flush are checked.
// The new file is hidden beside the target under a name only the editor makes: "." and the
// target's name, ".", six random letters or digits and ".lumeditor-save". It is locked (flock)
// for as long as it is written, which tells other saves of the same target that it is in use.
class ReplacingOutputFile final {
public:
    // Creates the temporary file. Failure throws "Failed to open file: " and the quoted target;
    // a read-only target "Failed to replace file", the quoted target and ": the file is
    // read-only" (EACCES). Every other failure throws "Failed to <write, seek in, replace> file", the quoted target
    // and the cause.
    explicit ReplacingOutputFile(std::filesystem::path target);
    ~ReplacingOutputFile();

    ReplacingOutputFile(const ReplacingOutputFile&) = delete;
    ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;

    void write(const void* data, std::size_t size);
    void writeText(const char* text);

    // Current write position, counted from the start of the file.
    std::uint64_t position() const;
    // Moves the write position to an absolute position at or before the end of the file.
    void seek(std::uint64_t position);

    // Flushes the data to disk, closes the file and renames it over the target; then removes
    // the temporary files that earlier saves of the same target left behind when they were
    // killed. A temporary that another save still holds locked stays.
    void commit();

    const std::filesystem::path& target() const { return targetPath; }
    const std::filesystem::path& temporaryPath() const { return writingPath; }

private:
    [[noreturn]] void fail(const std::string& action, int error) const;
    void discard() noexcept;

    std::filesystem::path targetPath;
    std::filesystem::path writingPath;
    std::FILE* file = nullptr;
};

}
