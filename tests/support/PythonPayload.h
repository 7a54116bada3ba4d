#pragma once

#include <string>

#include "tests/support/ProcessRunner.h"

// Payloads cross-checked with python3's zlib and base64 modules, an implementation
// independent of the engine's.
namespace emberlume::test {

// The text inside a base64 zlib payload.
inline ProcessResult pythonInflate(const std::string& payload) {
    return runProcess({"python3", "-c",
                       "import sys, zlib, base64\n"
                       "sys.stdout.write(zlib.decompress(base64.b64decode(sys.argv[1], validate=True)).decode('latin-1'))",
                       payload});
}

// The bytes inside a base64 zlib payload, as lower-case hexadecimal digits.
inline ProcessResult pythonInflateHex(const std::string& payload) {
    return runProcess({"python3", "-c",
                       "import sys, zlib, base64\n"
                       "sys.stdout.write(zlib.decompress(base64.b64decode(sys.argv[1], validate=True)).hex())",
                       payload});
}

// The base64 zlib payload of a text.
inline ProcessResult pythonDeflate(const std::string& text) {
    return runProcess({"python3", "-c",
                       "import sys, zlib, base64\n"
                       "sys.stdout.write(base64.b64encode(zlib.compress(sys.argv[1].encode('latin-1'))).decode())",
                       text});
}

// The base64 text of raw bytes given as hexadecimal digits.
inline ProcessResult pythonBase64OfHex(const std::string& hex) {
    return runProcess({"python3", "-c",
                       "import sys, base64\n"
                       "sys.stdout.write(base64.b64encode(bytes.fromhex(sys.argv[1])).decode())",
                       hex});
}

}
