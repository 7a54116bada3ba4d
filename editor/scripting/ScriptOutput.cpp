#include "editor/scripting/ScriptOutput.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumeditor::scripting {
namespace {

// A write with SIGPIPE held back on this thread: a pipe or socket whose reader is gone fails the
// write with EPIPE instead of ending the process, and the signal the write raised is taken back
// before the mask is restored. A SIGPIPE that was already pending is left for its owner.
ssize_t writeWithoutPipeSignal(int descriptor, const char* data, std::size_t size) noexcept {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t count = 0;
    do {
        count = ::write(descriptor, data, size);
    } while (count < 0 && errno == EINTR);
    const int writeError = errno;
    if (count < 0 && writeError == EPIPE && !alreadyPending) {
        const timespec noWait{};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return count;
}

bool continuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}

ScriptOutput::ScriptOutput(int descriptor, std::size_t bound)
    : descriptor(descriptor), dropped(droppedLine(bound)), droppedLineFits(bound > dropped.size()),
      room(droppedLineFits ? bound - dropped.size() - 1 : 0) {}

std::string ScriptOutput::droppedLine(std::size_t bound) {
    return "script output stopped: it ran past the limit of " + std::to_string(bound) +
           " bytes; the rest is dropped\n";
}

void ScriptOutput::write(std::string_view text) noexcept {
    if (state != State::open || text.empty()) {
        return;
    }
    const std::size_t fit = room - std::min(room, written);
    if (text.size() <= fit) {
        writeAll(text);
        atLineStart = text.back() == '\n';
        return;
    }
    // A sequence cut in two would show as a broken character at the end of the last line.
    std::size_t cut = fit;
    for (int back = 0; back < 3 && cut > 0 && continuationByte(text[cut]); ++back) {
        --cut;
    }
    if (cut > 0) {
        writeAll(text.substr(0, cut));
        atLineStart = text[cut - 1] == '\n';
    }
    if (droppedLineFits) {
        if (!atLineStart) {
            writeAll("\n");
        }
        writeAll(dropped);
    }
    if (state == State::open) {
        state = State::full;
    }
}

// A descriptor that takes nothing (a closed pipe, a full disk, a non-blocking pipe that is full)
// takes nothing more of this output: what is dropped is never followed by what comes after it.
void ScriptOutput::writeAll(std::string_view text) noexcept {
    while (!text.empty() && state != State::failed) {
        const ssize_t count = writeWithoutPipeSignal(descriptor, text.data(), text.size());
        if (count <= 0) {
            state = State::failed;
            return;
        }
        written += static_cast<std::size_t>(count);
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

}
