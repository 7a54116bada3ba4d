#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/ScratchFolder.h"

namespace lumeditor::effectexport::test {

// Folders and symbolic links that a save or an export may be pointed through, as a user has
// them: "rw" is a folder anyone may write into, "ro" one that nobody but root may, and "lnk" a
// link to "rw". In "ro" lie links into "rw": to a file that exists, to files not written yet
// (directly, through "lnk", through a second link, by an absolute path) and one that leads to
// itself. In "rw" lie a link to a file not written yet beside it and one into "ro".
// Root owns everything: checks where permissions matter run as an unprivileged user
// (tests/support/UnprivilegedCheck.h).
class LinkedFolders {
public:
    LinkedFolders() {
        namespace fs = std::filesystem;
        ::chmod(root.path().c_str(), 0755);
        fs::create_directory(rw);
        fs::create_directory(ro);
        fs::create_directory_symlink("rw", root / "lnk");
        root.write("rw/existing.png", "old");
        fs::create_symlink("../rw/existing.png", ro / "existing.png");
        fs::create_symlink("../rw/new.png", ro / "new.png");
        fs::create_symlink("../lnk/through.png", ro / "through.png");
        fs::create_symlink("chain-next.png", ro / "chain.png");
        fs::create_symlink("../rw/chain.png", ro / "chain-next.png");
        fs::create_symlink(rw / "absolute.png", ro / "absolute.png");
        fs::create_symlink("loop.png", ro / "loop.png");
        fs::create_symlink("beside-target.png", rw / "beside.png");
        fs::create_symlink("../ro/out.png", rw / "out.png");
        ::chmod(rw.c_str(), 0777);
        ::chmod(ro.c_str(), 0555);
    }
    ~LinkedFolders() {
        // An ordinary user running the tests may not empty a folder it can not write.
        ::chmod(ro.c_str(), 0755);
    }
    LinkedFolders(const LinkedFolders&) = delete;
    LinkedFolders& operator=(const LinkedFolders&) = delete;

    emberlume::test::ScratchFolder root;
    const std::filesystem::path rw = root / "rw";
    const std::filesystem::path ro = root / "ro";
};

}
