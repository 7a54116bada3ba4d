#pragma once

#include <string>

#include "engine/common/Base64.h"

namespace emberlume::test {

// An uncompressed payload: the bytes of `text` in base64.
inline std::string rawBase64(const std::string& text) {
    return encodeBase64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}
