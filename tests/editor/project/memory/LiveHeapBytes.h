#pragma once

namespace emberlume::test {

// Bytes held by live blocks of operator new in this program (usable sizes, so a little more
// than requested). Only differences between two readings mean anything.
long long liveHeapBytes();

}
