#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

// Xlib's connection type, kept out of this header with the rest of Xlib's names.
struct _XDisplay;

namespace lumeditor::platform {

// Reads the X clipboard on a connection of its own and gives up after a deadline.
//
// Asking another program for the clipboard is a request that its owner answers when it gets
// round to it; an owner that hangs, or quits just as the request reaches it, never answers,
// and a read that waits for the answer without end freezes the editor (the keyframe editor
// looks at the clipboard every frame to enable Paste). The text the editor itself owns is
// served by the window system layer from memory and never asked for here: this connection's
// wait would keep the answering one from running.
class SelectionReader {
public:
    // The largest clipboard text taken; a larger one reads as empty.
    static constexpr std::size_t maxTextSize = std::size_t{64} << 20;

    // Connects to the named X display (empty: the environment's); when that fails,
    // connected() is false.
    explicit SelectionReader(const std::string& displayName);
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // The reader for the display the editor's windows are on; nullptr when there is no X
    // display to connect to.
    static SelectionReader* ofWindowSystem();

    bool connected() const { return display != nullptr; }
    // Remembers the current owner as the editor's own window: called after the editor's
    // window system layer took the clipboard, whose text it then serves from memory.
    void noteOwnOwner();
    // Whether the clipboard's owner is the one noted last.
    bool ownedBySelf() const;
    // The window owning the clipboard, 0 when none does.
    unsigned long owner() const;
    // The clipboard's text as UTF-8; empty when it holds no text, when the owner does not
    // answer before the timeout, or when the text is larger than maxTextSize. An owner that
    // let a read time out is not asked again for quietPeriod: callers that look every frame
    // would otherwise wait the timeout in every frame.
    std::string read(std::chrono::milliseconds timeout);

    static constexpr std::chrono::seconds quietPeriod{2};

private:
    struct Atoms;

    // Waits for the answer to a conversion into `target`; false when none came in time or
    // the owner refused.
    bool awaitConversion(unsigned long target, std::chrono::steady_clock::time_point deadline);
    // The property the answer was written into, taking the incremental protocol when the
    // owner chose it. False when the transfer broke off, took too long or grew too large.
    bool takeProperty(std::chrono::steady_clock::time_point deadline, std::string& text);
    bool takeIncrementally(std::chrono::steady_clock::time_point deadline, std::string& text);
    // Waits until the connection has an event or the deadline has passed.
    bool waitForEvent(std::chrono::steady_clock::time_point deadline);

    ::_XDisplay* display = nullptr;
    unsigned long requestor = 0;
    unsigned long ownOwner = 0;
    unsigned long silentOwner = 0;
    std::chrono::steady_clock::time_point silentUntil;
    std::unique_ptr<Atoms> atoms;
};

}
