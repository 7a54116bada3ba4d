#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumeditor::platform {

class Window;

// One record type for every kind of window event, so that all window input travels through
// a single queue in the order it happened. The window queues each event; the application
// frame drains them at the start of the next frame (never delivered at once).
//
// The payload members share one storage area and `type` says which one was written. The
// record is zero-filled on construction, so reading a member of another kind gives zeros,
// never stale or uninitialised bytes.
struct WindowEvent {
    enum class Type : std::int32_t {
        text = 0,
        keyDown = 1,
        keyUp = 2,
        mouseButtonDown = 3,
        mouseButtonUp = 4,
        cursorPosition = 5,
        mouseWheel = 6,
        fileDrop = 7,
        // 8 is reserved and never produced.
        resize = 9,
        focus = 10,
        close = 11,
    };

    static constexpr std::size_t maxPathLength = 4096;

    struct Text {
        std::uint32_t codepoint;
    };
    struct Key {
        std::int32_t key;
        std::int32_t scanCode;
        std::int32_t mods;
    };
    struct MouseButton {
        std::int32_t button;
    };
    // Origin at the bottom-left corner of the content area, y growing upwards.
    struct CursorPosition {
        std::int32_t x;
        std::int32_t y;
    };
    // Vertical scroll offset in hundredths.
    struct MouseWheel {
        std::int32_t delta;
    };
    // Only the first dropped path is kept; `path` is zero after its last character.
    struct FileDrop {
        std::uint64_t pathLength;
        char path[maxPathLength];
    };
    struct Resize {
        std::int32_t width;
        std::int32_t height;
    };
    struct Focus {
        bool focused;
    };

    // Stores the first `maxPathLength` characters of `path` and zeroes the rest.
    void setDroppedPath(std::string_view path);
    // The dropped path; a `pathLength` beyond the storage is read as the whole storage.
    std::string_view droppedPath() const;

    Type type = Type::text;
    Window* window = nullptr;
    union {
        // The largest member comes first and is value-initialised, which zeroes the whole
        // payload whatever kind is written afterwards.
        FileDrop fileDrop{};
        Text text;
        Key key;
        MouseButton mouseButton;
        CursorPosition cursorPosition;
        MouseWheel mouseWheel;
        Resize resize;
        Focus focus;
    };
};

}
