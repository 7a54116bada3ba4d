#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace lumeditor::scripting {

// What a script writes (its print) on the way to a file descriptor, the editor's standard
// output, held to a bound: a script that prints in a loop would otherwise fill the terminal or
// the file the editor's output is logged to, gigabytes a second. Past the bound the rest is
// dropped and one line says so; the whole, that line included, never passes the bound.
//
// Writing never fails the script, nor waits: a descriptor that takes nothing more (a pipe whose
// reader is gone, a full disk, a closed descriptor) drops the rest without a word, and a closed
// pipe raises no SIGPIPE in the process, whatever it does with that signal. One that can not
// take more now (a pipe nobody reads, the editor piped into a pager that waits, a terminal
// paused with Ctrl+S) keeps what it took and drops the rest, with the line that says so where
// it still fits; a reader that is merely slow gets what fits.
class ScriptOutput {
public:
    // Output of a few hundred lines, which is all a person reads of one run.
    static constexpr std::size_t defaultBound = std::size_t{32} << 10;

    // A bound too small to hold the line that says the rest is dropped (and a line end before
    // it) lets nothing through.
    ScriptOutput(int descriptor, std::size_t bound);
    // Flushes.
    ~ScriptOutput();
    ScriptOutput(const ScriptOutput&) = delete;
    ScriptOutput& operator=(const ScriptOutput&) = delete;

    // Writes what fits of `text` (not cut inside a UTF-8 sequence); once something did not
    // fit, in the bound or in what the descriptor takes now, this and everything after it is
    // dropped. Writes to a socket are gathered into pieces of PIPE_BUF bytes, written as each
    // fills, on flush() and when the output goes.
    void write(std::string_view text) noexcept;

    // Writes what was gathered for a socket.
    void flush() noexcept;

    // The bytes the descriptor took, the line saying the rest was dropped included.
    std::size_t bytesWritten() const { return written; }

    // The line written once the output passes `bound`, with its line end.
    static std::string droppedLine(std::size_t bound);

private:
    enum class State { open, full, failed };
    // How this output writes to its descriptor without waiting; chosen at the first write.
    enum class Way { unchosen, direct, ownDescription, socket, polled };

    // Gathers `text` or writes it; false when the descriptor did not take all it was given.
    bool put(std::string_view text) noexcept;
    bool emitPending() noexcept;
    // Whether a text may be written in smaller pieces where a whole one does not fit now (not
    // the line that says the rest is dropped).
    enum class Pieces { divisible, whole };
    // Writes what the descriptor takes of `text` now; false when that is not all of it, and the
    // state is `failed` when the descriptor takes nothing more at all.
    bool emit(std::string_view text, Pieces pieces = Pieces::divisible) noexcept;
    // Drops the rest: the line that says so, after a line end when needed, where it fits.
    void drop() noexcept;
    void choose() noexcept;
    // One write of what `size` bytes the descriptor takes now, -1 with errno as write sets it.
    ssize_t writeOnce(const char* data, std::size_t size) noexcept;

    int descriptor;
    Way way = Way::unchosen;
    // The descriptor written: `descriptor` or a description of its own.
    int target = -1;
    // A line end and the line saying the rest is dropped.
    std::string dropped;
    bool droppedLineFits;
    // What the script's own text may take: the bound less the dropped line and the line end
    // that may have to come before it.
    std::size_t room;
    std::size_t written = 0;
    bool atLineStart = true;
    // What was gathered for a socket and not yet written.
    std::string pending;
    State state = State::open;
};

}
