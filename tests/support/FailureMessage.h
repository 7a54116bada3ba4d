#pragma once

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace emberlume::test {

// The message of the Error (or derived error) that `call` raises, or "no failure" when it
// returns, so that tables of refusals can compare whole messages. Any std::exception by default,
// for calls whose refusals come from libraries too (the JSON reader's errors are not runtime
// errors).
template <typename Error = std::exception, typename Call>
std::string errorMessageOf(Call&& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "no failure";
}

// The same for a std::runtime_error (or derived error) only.
template <typename Call>
std::string runtimeErrorOf(Call&& call) {
    return errorMessageOf<std::runtime_error>(std::forward<Call>(call));
}

// The path in double quotes, as messages that name a file end.
inline std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

}
