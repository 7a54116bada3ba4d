// A library loaded at run time that allocates a block once and keeps it in its globals for the
// rest of its life, never freeing it: what the software OpenGL driver does with a block of its
// own on some machines.
#include <cstdlib>

extern "C" {

void* unloadedLibraryProbeBlock = nullptr;

void unloadedLibraryProbeKeepABlock() {
    if (unloadedLibraryProbeBlock == nullptr) {
        unloadedLibraryProbeBlock = std::malloc(128);
    }
}
}
