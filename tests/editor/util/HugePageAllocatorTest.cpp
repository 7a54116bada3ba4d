/*
 * Checks an allocator for large arrays through a `std::vector` that uses it. Blocks from a certain
 * size on must start on a large page boundary and be marked for large pages, which is read back
 * from Linux's own list of memory mappings. Smaller blocks only need the normal alignment.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "editor/util/HugePageAllocator.h"

using lumeditor::util::HugePageAllocator;

namespace {

// 20 floats, 80 bytes on the usual platforms; the counts below are derived from this size.
struct Record {
    float values[20];
};

// The flags the system keeps for the mapping that holds `address` ("hg" once large pages were
// asked for), read from the process's own map of its memory.
std::string mappingFlags(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        // A mapping starts with a line such as `7f00-7f80 ...` in hexadecimal. The dash has to be
        // checked because attribute names can begin with a hex digit too, like the A of
        // `AnonHugePages`.
        if (range >> std::hex >> begin >> dash >> end && dash == '-') {
            // The end address is exclusive, so an address equal to it belongs to the next mapping.
            inside = wanted >= begin && wanted < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    // An empty result means that no flags were found, which makes the caller's search for " hg"
    // fail.
    return {};
}

}

TEST(HugePageAllocator, LargeBlocksAreAlignedToLargePagesAndAskForThem) {
    struct Row {
        std::string name;
        std::size_t count;
        bool large;
    };
    // The division rounds down, so one record less is surely below the threshold, and one more is
    // surely not below it.
    const std::vector<Row> rows{
        {"one record", 1, false},
        {"just below the threshold", emberlume::hugePageThreshold / sizeof(Record) - 1, false},
        {"at the threshold", emberlume::hugePageThreshold / sizeof(Record) + 1, true},
        {"a frame's records", 1000003, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Record, HugePageAllocator<Record>> records(row.count);
        // Writing to the first and last record shows that the block is usable over its whole
        // length.
        records.front().values[0] = 1.0f;
        records.back().values[19] = 2.0f;
        const auto address = reinterpret_cast<std::uintptr_t>(records.data());
        EXPECT_EQ(address % alignof(std::max_align_t), 0u);
        if (row.large) {
            EXPECT_EQ(address % emberlume::hugePageSize, 0u);
            EXPECT_NE(mappingFlags(records.data()).find(" hg"), std::string::npos) << mappingFlags(records.data());
        }
        EXPECT_EQ(records.front().values[0] + records.back().values[19], 3.0f);
    }
}

TEST(HugePageAllocator, RefusesACountBeyondTheAddressSpace) {
    HugePageAllocator<Record> allocator;
    // The count itself fits in `size_t`, but multiplied by 80 bytes it is about ten times the
    // largest value. Without a check the product would wrap and a much smaller block would be
    // requested.
    EXPECT_THROW(static_cast<void>(allocator.allocate(std::numeric_limits<std::size_t>::max() / 8)),
                 std::bad_array_new_length);
}
