#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace emberlume::test {

// The process's standard output, descriptor 1 (which the programs it starts inherit), pointed
// at `target` for the life of the object, or closed when `target` is negative; then put back.
// Nothing may be printed meanwhile, by the test either: a failed expectation is printed at
// once, and into a pipe whose reader is gone it would end the test program.
class StandardOutputRedirect {
public:
    explicit StandardOutputRedirect(int target) : saved(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)) {
        std::fflush(stdout);
        if (target < 0) {
            ::close(STDOUT_FILENO);
        } else {
            ::dup2(target, STDOUT_FILENO);
        }
    }
    ~StandardOutputRedirect() { restore(); }
    StandardOutputRedirect(const StandardOutputRedirect&) = delete;
    StandardOutputRedirect& operator=(const StandardOutputRedirect&) = delete;

    void restore() {
        if (saved < 0) {
            return;
        }
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        saved = -1;
    }

private:
    int saved;
};

// What the process and the programs it starts write to standard output while the object lives:
// a pipe that a thread drains as it fills, counting every byte and keeping the first `kept`, so
// that a writer without bound neither blocks nor fills memory or a disk.
class StandardOutputCapture {
public:
    explicit StandardOutputCapture(std::size_t kept = std::size_t{1} << 20) : keptBytes(kept) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("No pipe for standard output");
        }
        readEnd = ends[0];
        reader = std::thread([this] { drain(); });
        redirect.emplace(ends[1]);
        ::close(ends[1]);
    }
    ~StandardOutputCapture() { finish(); }
    StandardOutputCapture(const StandardOutputCapture&) = delete;
    StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

    // Puts standard output back and takes the rest of what was written. Every program that
    // inherited the pipe must have ended: the pipe ends with its last writer.
    void finish() {
        if (redirect) {
            redirect->restore();
            redirect.reset();
        }
        if (reader.joinable()) {
            reader.join();
        }
        if (readEnd >= 0) {
            ::close(readEnd);
            readEnd = -1;
        }
    }

    // Once finished: the bytes written and the first of them.
    std::size_t totalBytes() const { return total; }
    const std::string& text() const { return kept; }

private:
    void drain() {
        char buffer[65536];
        while (true) {
            const ssize_t count = ::read(readEnd, buffer, sizeof(buffer));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return;
            }
            total += static_cast<std::size_t>(count);
            if (kept.size() < keptBytes) {
                kept.append(buffer, std::min(static_cast<std::size_t>(count), keptBytes - kept.size()));
            }
        }
    }

    std::size_t keptBytes;
    std::size_t total = 0;
    std::string kept;
    int readEnd = -1;
    std::thread reader;
    std::optional<StandardOutputRedirect> redirect;
};

}
