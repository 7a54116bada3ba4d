#pragma once

#include <filesystem>
#include <memory>
#include <ostream>

namespace lumeditor::effectexport {

// An export's output: the bytes go to a temporary file beside the target, which replaces the
// target only when `commit` has flushed, synced and closed it without error. Destroyed before
// that (a cancelled or failed export), it removes the temporary file and any existing file at
// the target stays as it was.
class ExportOutputFile {
public:
    // Throws "Failed to open file: " and the quoted path when the temporary file cannot be made.
    explicit ExportOutputFile(std::filesystem::path target);
    ExportOutputFile(const ExportOutputFile&) = delete;
    ExportOutputFile& operator=(const ExportOutputFile&) = delete;
    ~ExportOutputFile();

    // Reports write errors through its state (bad bit), as any output stream does.
    std::ostream& stream();
    const std::filesystem::path& target() const { return targetPath; }

    // Throws "Failed to write file " with the quoted path and the cause when a write, the flush,
    // the close or the rename failed; the target is then untouched.
    void commit();

private:
    class DescriptorBuffer;

    std::filesystem::path targetPath;
    std::string temporaryName;
    std::unique_ptr<DescriptorBuffer> buffer;
    std::unique_ptr<std::ostream> output;
    bool committed = false;
};

}
