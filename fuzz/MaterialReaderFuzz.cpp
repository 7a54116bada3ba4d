#include <cstddef>
#include <cstdint>

#include "tests/support/AssetRoundTripCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    emberlume::test::prepareAssetReaders();
    return 0;
}

// Any bytes as a material file: refused by the reader's own errors, or read, saved and reopened.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    emberlume::test::checkMaterialText(reinterpret_cast<const char*>(data), size);
    return 0;
}
