// Puts this thread's dynamic thread-local block of a library loaded at run time at the start of
// a page plus 16 bytes (where the leak checker's tracer once read a bogus range and crashed),
// keeps a heap block reachable only from that thread-local block, and exits. With "leak" it
// also drops a block, which the exit's leak check has to report.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/runner/probe/DroppedBlock.h"

namespace {

constexpr std::size_t blockSize = 3 * sizeof(void*);
constexpr int maximumTaken = 100000;
void* taken[maximumTaken];

// Takes chunks of the block's size class until the next one in line starts a page plus 16 bytes.
int takeChunksBeforeAPageStart() {
    std::uintptr_t last = 0;
    for (int i = 0; i < maximumTaken; ++i) {
        taken[i] = std::malloc(blockSize);
        const auto address = reinterpret_cast<std::uintptr_t>(taken[i]);
        if (last != 0 && address > last && ((address + (address - last)) & 0xfff) == 0x10) {
            return i + 1;
        }
        last = address;
    }
    return maximumTaken;
}


}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LIBRARY [leak]\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto slotsOfThisThread = reinterpret_cast<void** (*)()>(dlsym(library, "exitLeakProbeSlotsOfThisThread"));
    if (slotsOfThisThread == nullptr) {
        std::fprintf(stderr, "%s has no exitLeakProbeSlotsOfThisThread\n", argv[1]);
        return 2;
    }
    const int count = takeChunksBeforeAPageStart();
    void** slots = slotsOfThisThread();
    const auto offset = reinterpret_cast<std::uintptr_t>(slots) & 0xfff;
    for (int i = 0; i < count; ++i) {
        std::free(taken[i]);
    }
    std::printf("thread-local block at page offset %#zx\n", static_cast<std::size_t>(offset));
    slots[1] = std::malloc(100);
    if (argc > 2 && std::strcmp(argv[2], "leak") == 0) {
        emberlume::test::dropABlock(200);
        std::printf("dropped a block of 200 bytes\n");
    }
    std::fflush(stdout);
    return 0;
}
