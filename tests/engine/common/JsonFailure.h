#pragma once

#include <string>

// Reads that the JSON library refuses, as rows of the tests of several common types.
namespace emberlume::test {

// The library's exception that a refused read raises: type_error or out_of_range.
enum class JsonError { type, outOfRange };

// A document whose read fails with `error`, whose text holds `message`.
struct JsonFailCase {
    const char* name;
    std::string json;
    JsonError error;
    std::string message;
};

}
