// The script runner: runs one Apply of a keyframe script for the editor, in a process of its
// own that the editor ends when it passes its time. The request comes on standard input, a
// socket, and the reply goes back on it; see editor/scripting/ScriptMessages.h. Standard output
// and error stay the editor's: what a script prints goes to the editor's standard output, held
// to a bound for the run and never waited on (ScriptOutput).

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <exception>
#include <string>

#include "editor/scripting/KeyframeSampler.h"
#include "editor/scripting/ScriptMessages.h"

namespace {

using namespace lumeditor::scripting;

constexpr int channel = STDIN_FILENO;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// The whole request, up to the end of the editor's side of the channel; false when it runs
// past the longest valid request or can not be read.
bool readRequest(std::string& bytes) {
    const std::size_t limit = maxRequestBytes();
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(channel, buffer, sizeof(buffer));
        if (count == 0) {
            return true;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (static_cast<std::size_t>(count) > limit - bytes.size()) {
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

bool writeReply(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(channel, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return ::shutdown(channel, SHUT_WR) == 0 || errno == ENOTSOCK;
}

void limit(int resource, rlim_t value) {
    const rlimit bound{value, value};
    ::setrlimit(resource, &bound);
}

// The editor ends the runner when it passes its wall-clock time; these bound it should the
// editor not (stopped in a debugger, or gone). Processor time can not pass wall-clock time,
// so two seconds over the limit never end a run the editor would let finish. The script's
// memory is bounded by its interpreter's allocator; the address space bounds the rest: the
// request, one copy of the script's largest text (an error message) and the program itself.
// AddressSanitizer reserves terabytes of address space for itself, so its builds go without.
void limitResources(const ScriptLimits& limits) {
    const auto seconds = static_cast<rlim_t>((limits.time.count() + 999) / 1000 + 2);
    const rlimit processorTime{seconds, seconds + 1};
    ::setrlimit(RLIMIT_CPU, &processorTime);
    limit(RLIMIT_CORE, 0);
    if constexpr (!addressSanitizer) {
        const rlim_t program = rlim_t{256} << 20;
        limit(RLIMIT_AS, 2 * static_cast<rlim_t>(limits.memoryBytes) + maxRequestBytes() + program);
    }
}

}

int main() {
    // Ended with the editor, whichever way the editor ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string bytes;
    if (!readRequest(bytes)) {
        writeReply(encodeReply(ScriptReply::failure("The script request could not be read")));
        return 2;
    }
    ScriptRequest request;
    try {
        request = decodeRequest(bytes);
    } catch (const std::exception& error) {
        writeReply(encodeReply(ScriptReply::failure(error.what())));
        return 2;
    }
    bytes = std::string();
    limitResources(request.limits);
    const ScriptReply reply = sampleKeyframes(request);
    return writeReply(encodeReply(reply)) ? 0 : 1;
}
