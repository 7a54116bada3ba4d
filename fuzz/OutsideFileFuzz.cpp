/*
 * Feeds fuzzer input to one check that is picked by name at compile time, and turns a reported
 * reader fault into an abort, which the fuzzer records as a crash.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string_view>

#include "tests/support/OutsideFileChecks.h"

#ifndef EMBERLUME_FUZZ_CHECK
#error "EMBERLUME_FUZZ_CHECK names the check of tests/support/OutsideFileChecks.h, such as \"ply\""
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    emberlume::test::prepareOutsideFileReaders();
    return 0;
}

// One reader of outside files per target, chosen when it is built.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Being static, the lookup is done once, on the first input, and later inputs reuse it.
    static const auto& check = emberlume::test::outsideFileChecks().at(EMBERLUME_FUZZ_CHECK);
    try {
        check(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const emberlume::test::ReaderFault& fault) {
        std::fprintf(stderr, "Reader fault: %s\n", fault.what());
        std::abort();
    }
    return 0;
}
