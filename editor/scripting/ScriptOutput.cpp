#include "editor/scripting/ScriptOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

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

// The end of a piece of `text` no longer than `at` (which is more than 3), not inside a UTF-8
// sequence; bytes that are no UTF-8 may be cut anywhere.
std::size_t pieceEnd(std::string_view text, std::size_t at) {
    std::size_t cut = at;
    for (int back = 0; back < 3 && cut < text.size() && continuationByte(text[cut]); ++back) {
        --cut;
    }
    return cut;
}

}

ScriptOutput::ScriptOutput(int descriptor, std::size_t bound)
    : descriptor(descriptor), target(descriptor), dropped(std::string(1, '\n').append(droppedLine(bound))),
      droppedLineFits(bound >= dropped.size()), room(droppedLineFits ? bound - dropped.size() : 0) {
    // Appending within the capacity never allocates, so writing never throws.
    pending.reserve(PIPE_BUF);
}

ScriptOutput::~ScriptOutput() {
    flush();
    if (way == Way::ownDescription) {
        ::close(target);
    }
}

std::string ScriptOutput::droppedLine(std::size_t bound) {
    return "script output stopped: it ran past the limit of " + std::to_string(bound) +
           " bytes; the rest is dropped\n";
}

void ScriptOutput::write(std::string_view text) noexcept {
    if (state != State::open || text.empty()) {
        return;
    }
    const std::size_t fit = room - std::min(room, written + pending.size());
    if (text.size() <= fit) {
        if (!put(text)) {
            drop();
        }
        return;
    }
    // A sequence cut in two would show as a broken character at the end of the last line.
    std::size_t cut = fit;
    for (int back = 0; back < 3 && cut > 0 && continuationByte(text[cut]); ++back) {
        --cut;
    }
    if (cut > 0) {
        put(text.substr(0, cut));
    }
    drop();
}

void ScriptOutput::flush() noexcept {
    if (!pending.empty() && !emitPending()) {
        drop();
    }
}

// What was gathered goes first, so that the line says where the output stopped.
void ScriptOutput::drop() noexcept {
    if (!pending.empty()) {
        emitPending();
    }
    if (state == State::open && droppedLineFits) {
        emit(std::string_view(dropped).substr(atLineStart ? 1 : 0), Pieces::whole);
    }
    if (state == State::open) {
        state = State::full;
    }
}

// A socket's buffer counts a share of overhead for each write, so a write for each short text
// (a print writes each value, the tabs and the line end apart) lets a socket whose reader lags
// (standard output handed to a logging service) hold about a thousand bytes; gathered into
// pieces, it holds as much as a pipe. A pipe or a terminal gathers short writes itself.
bool ScriptOutput::put(std::string_view text) noexcept {
    if (way == Way::unchosen) {
        choose();
    }
    if (way != Way::socket) {
        return emit(text);
    }
    if (pending.size() + text.size() > pending.capacity() && !emitPending()) {
        return false;
    }
    if (text.size() >= pending.capacity()) {
        return emit(text);
    }
    pending.append(text);
    return true;
}

// What a descriptor did not take is dropped with the rest.
bool ScriptOutput::emitPending() noexcept {
    const bool all = emit(pending);
    pending.clear();
    return all;
}

// A descriptor that takes nothing (a closed pipe, a full disk) takes nothing more of this
// output: what is dropped is never followed by what comes after it. The pieces are no longer
// than PIPE_BUF, which a pipe takes whole or not at all, and end at a character, so a pipe that
// fills never holds a character cut in two. (A terminal or a socket that fills can take part of
// a piece, which may end inside a character.)
bool ScriptOutput::emit(std::string_view text, Pieces pieces) noexcept {
    if (state == State::failed) {
        return false;
    }
    if (way == Way::unchosen) {
        choose();
    }
    // A pipe without room for a whole piece may still have room at the end of its last page.
    constexpr std::size_t smallestPiece = 64;
    std::size_t size = pieceEnd(text, std::min<std::size_t>(text.size(), PIPE_BUF));
    while (!text.empty() && state != State::failed) {
        const ssize_t count = writeOnce(text.data(), size);
        if (count > 0) {
            const auto taken = static_cast<std::size_t>(count);
            written += taken;
            atLineStart = text[taken - 1] == '\n';
            text.remove_prefix(taken);
            if (taken < size) {
                return false;
            }
            size = pieceEnd(text, std::min<std::size_t>(text.size(), PIPE_BUF));
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (pieces == Pieces::whole || size <= smallestPiece) {
                return false;
            }
            size = pieceEnd(text, size / 2);
        } else {
            state = State::failed;
        }
    }
    return text.empty();
}

// Standard output is shared: the editor and every program it starts (and, on a terminal, the
// shell) hold the same open file description, so setting O_NONBLOCK on it would turn the
// editor's own writes, and the shell's after the editor ends, into writes that fail with
// EAGAIN. Only what this output writes must not wait:
// - A pipe or a terminal, the outputs a reader can leave unread, is opened anew through
//   /proc/self/fd: a description of its own, non-blocking, whose flags no one else sees. Both
//   have no file position to share, so nothing is written elsewhere than before.
// - A socket takes a non-blocking send (MSG_DONTWAIT) without any change of flags.
// - Where the pipe or terminal can not be opened anew (no /proc, a pipe of another user, a
//   terminal held exclusively), a piece is written only when poll says now that the descriptor
//   takes more. A pipe then has room for a whole piece, unless another writer takes it first; a
//   terminal that is not paused takes at least part of it and the rest as it is read. That is
//   as near to never waiting as a shared blocking description allows.
// - Anything else (a file, /dev/null, a closed descriptor) is written as it is: a file takes
//   what it takes at once, and a failure drops the rest.
void ScriptOutput::choose() noexcept {
    way = Way::direct;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return;
    }
    if (S_ISSOCK(status.st_mode)) {
        way = Way::socket;
        return;
    }
    const bool terminal = S_ISCHR(status.st_mode) && ::isatty(descriptor) == 1;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if ((!S_ISFIFO(status.st_mode) && !terminal) || flags < 0 || (flags & O_NONBLOCK) != 0) {
        return;
    }
    char path[32];
    std::snprintf(path, sizeof(path), "/proc/self/fd/%d", descriptor);
    // Without a reader a pipe fails to open (ENXIO), and a write to it fails alike.
    const int own = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
        target = own;
        way = Way::ownDescription;
        return;
    }
    way = Way::polled;
}

ssize_t ScriptOutput::writeOnce(const char* data, std::size_t size) noexcept {
    if (way == Way::socket) {
        ssize_t count = 0;
        do {
            count = ::send(target, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (count < 0 && errno == EINTR);
        return count;
    }
    if (way == Way::polled) {
        pollfd ready{target, POLLOUT, 0};
        int polled = 0;
        do {
            polled = ::poll(&ready, 1, 0);
        } while (polled < 0 && errno == EINTR);
        // A pipe whose reader is gone polls as an error; the write then says which.
        if (polled <= 0 || (ready.revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
            errno = EAGAIN;
            return -1;
        }
    }
    return writeWithoutPipeSignal(target, data, size);
}

}
