// Loads a library that keeps a heap block in its globals, unloads it and exits, as a test
// program does with the OpenGL driver when it ends the window system. With "leak" it also drops
// a block of its own, which the exit's leak check has to report.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "tests/runner/probe/DroppedBlock.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LIBRARY [leak]\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto keepABlock = reinterpret_cast<void (*)()>(dlsym(library, "unloadedLibraryProbeKeepABlock"));
    if (keepABlock == nullptr) {
        std::fprintf(stderr, "%s has no unloadedLibraryProbeKeepABlock\n", argv[1]);
        return 2;
    }
    keepABlock();
    if (dlclose(library) != 0) {
        std::fprintf(stderr, "cannot unload %s: %s\n", argv[1], dlerror());
        return 2;
    }
    // Whether the library's code is still mapped after dlclose tells the test which case it saw.
    Dl_info where{};
    const bool stillLoaded = dladdr(reinterpret_cast<void*>(keepABlock), &where) != 0;
    std::printf("library %s after dlclose\n", stillLoaded ? "still loaded" : "unloaded");
    if (argc > 2 && std::strcmp(argv[2], "leak") == 0) {
        emberlume::test::dropABlock(200);
        std::printf("dropped a block of 200 bytes\n");
    }
    std::fflush(stdout);
    return 0;
}
