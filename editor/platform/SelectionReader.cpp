#include "editor/platform/SelectionReader.h"

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Xlib's Bool is a macro for int that would rewrite every later use of the name, such as the
// engine's VariantValue::Bool; nothing here needs it.
#undef Bool

namespace lumeditor::platform {

struct SelectionReader::Atoms {
    Atom clipboard = None;
    Atom utf8String = None;
    Atom incremental = None;
    Atom property = None;
};

namespace {

std::string latin1ToUtf8(const std::string& text) {
    std::string converted;
    converted.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            converted.push_back(static_cast<char>(c));
        } else {
            converted.push_back(static_cast<char>(0xC0 | (c >> 6)));
            converted.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return converted;
}

// One property read and deleted; the data goes to `text` when it has 8-bit items.
struct PropertyValue {
    Atom type = None;
    bool complete = false;
    std::size_t items = 0;
};

PropertyValue takeValue(Display* display, ::Window window, Atom property, std::string& text) {
    PropertyValue value;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units: this asks for everything up to the text size limit.
    const long length = static_cast<long>(SelectionReader::maxTextSize / 4 + 1);
    if (XGetWindowProperty(display, window, property, 0, length, True, AnyPropertyType, &value.type, &format, &items,
                           &remaining, &data) != Success) {
        return value;
    }
    if (format == 8 && remaining == 0 && items <= SelectionReader::maxTextSize - text.size()) {
        text.append(reinterpret_cast<const char*>(data), items);
        value.items = items;
        value.complete = true;
    } else if (format == 32 && value.type != None) {
        // The incremental protocol's announcement carries a size in 32-bit items.
        value.complete = true;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return value;
}

}

SelectionReader::SelectionReader(const std::string& displayName) {
    display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        return;
    }
    atoms = std::make_unique<Atoms>();
    atoms->clipboard = XInternAtom(display, "CLIPBOARD", False);
    atoms->utf8String = XInternAtom(display, "UTF8_STRING", False);
    atoms->incremental = XInternAtom(display, "INCR", False);
    atoms->property = XInternAtom(display, "LUMEDITOR_CLIPBOARD", False);
    // An unmapped window of its own receives the answers.
    requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, requestor, PropertyChangeMask);
    XFlush(display);
}

SelectionReader::~SelectionReader() {
    if (display != nullptr) {
        XDestroyWindow(display, requestor);
        XCloseDisplay(display);
    }
}

SelectionReader* SelectionReader::ofWindowSystem() {
    // The display named by the environment, the one the window system layer opened.
    static SelectionReader reader("");
    return reader.connected() ? &reader : nullptr;
}

// The window system layer checks that its claim took hold before it returns, so the server
// has handled it by now.
void SelectionReader::noteOwnOwner() { ownOwner = owner(); }

bool SelectionReader::ownedBySelf() const {
    const unsigned long current = owner();
    return current != None && current == ownOwner;
}

unsigned long SelectionReader::owner() const {
    return display != nullptr ? XGetSelectionOwner(display, atoms->clipboard) : None;
}

std::string SelectionReader::read(std::chrono::milliseconds timeout) {
    const unsigned long current = owner();
    if (current == None || (current == silentOwner && std::chrono::steady_clock::now() < silentUntil)) {
        return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Owners that know no UTF-8 still offer Latin-1.
    for (Atom target : {atoms->utf8String, static_cast<Atom>(XA_STRING)}) {
        XDeleteProperty(display, requestor, atoms->property);
        XConvertSelection(display, atoms->clipboard, target, atoms->property, requestor, CurrentTime);
        XFlush(display);
        if (!awaitConversion(target, deadline)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                silentOwner = current;
                silentUntil = std::chrono::steady_clock::now() + quietPeriod;
                return {};
            }
            continue;
        }
        std::string text;
        if (!takeProperty(deadline, text)) {
            return {};
        }
        return target == XA_STRING ? latin1ToUtf8(text) : text;
    }
    return {};
}

bool SelectionReader::awaitConversion(unsigned long target, std::chrono::steady_clock::time_point deadline) {
    while (waitForEvent(deadline)) {
        XEvent event;
        XNextEvent(display, &event);
        // Answers to an earlier request that timed out are dropped here.
        if (event.type == SelectionNotify && event.xselection.requestor == requestor &&
            event.xselection.selection == atoms->clipboard && event.xselection.target == target) {
            return event.xselection.property != None;
        }
    }
    return false;
}

bool SelectionReader::takeProperty(std::chrono::steady_clock::time_point deadline, std::string& text) {
    PropertyValue value = takeValue(display, requestor, atoms->property, text);
    if (!value.complete) {
        return false;
    }
    if (value.type == atoms->incremental) {
        XFlush(display);
        return takeIncrementally(deadline, text);
    }
    return true;
}

// The owner writes the text in pieces, each after the previous one was deleted, and ends
// with an empty one.
bool SelectionReader::takeIncrementally(std::chrono::steady_clock::time_point deadline, std::string& text) {
    while (waitForEvent(deadline)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != PropertyNotify || event.xproperty.window != requestor ||
            event.xproperty.atom != atoms->property || event.xproperty.state != PropertyNewValue) {
            continue;
        }
        PropertyValue piece = takeValue(display, requestor, atoms->property, text);
        XFlush(display);
        if (!piece.complete) {
            text.clear();
            return false;
        }
        if (piece.items == 0) {
            return true;
        }
    }
    text.clear();
    return false;
}

bool SelectionReader::waitForEvent(std::chrono::steady_clock::time_point deadline) {
    while (XPending(display) == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
    return true;
}

}
