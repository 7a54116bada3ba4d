#include <gtest/gtest.h>

#include <poll.h>

#include "editor/platform/Glfw.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "editor/platform/SelectionReader.h"
#include "editor/platform/Window.h"

namespace lumeditor::platform {
namespace {

using namespace std::chrono_literals;

// Another program on the X server that takes the clipboard and answers requests for it the
// way it is told to: at once, in pieces, only as Latin-1, or never.
class ClipboardOwner {
public:
    enum class Manner { utf8, latin1Only, pieces, silent, silentOnce };

    ClipboardOwner(std::string text, Manner manner) : text(std::move(text)), manner(manner) {
        display = XOpenDisplay(nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        incremental = XInternAtom(display, "INCR", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);
        server = std::thread([this] { serve(); });
    }
    ~ClipboardOwner() {
        stop = true;
        server.join();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

private:
    void serve() {
        while (!stop) {
            if (XPending(display) == 0) {
                pollfd connection{ConnectionNumber(display), POLLIN, 0};
                poll(&connection, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest && manner == Manner::silentOnce && !ignoredOne) {
                ignoredOne = true;
            } else if (event.type == SelectionRequest && manner != Manner::silent) {
                answer(event.xselectionrequest);
            } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete && sending) {
                sendPiece(event.xproperty.window, event.xproperty.atom);
            }
        }
    }

    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        const bool offered = manner == Manner::latin1Only ? request.target == XA_STRING : request.target == utf8;
        if (offered && manner == Manner::pieces) {
            // The announcement; the pieces follow each time the reader deletes the property.
            long size = static_cast<long>(text.size());
            XSelectInput(display, request.requestor, PropertyChangeMask);
            XChangeProperty(display, request.requestor, request.property, incremental, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            sending = true;
            sent = 0;
            reply.property = request.property;
        } else if (offered) {
            XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            reply.property = request.property;
        }
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }

    void sendPiece(::Window requestor, Atom property) {
        const std::size_t length = std::min<std::size_t>(pieceSize, text.size() - sent);
        XChangeProperty(display, requestor, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data() + sent), static_cast<int>(length));
        sent += length;
        // The empty piece ends the transfer.
        sending = length != 0;
        XFlush(display);
    }

    static constexpr std::size_t pieceSize = 1000;
    std::string text;
    Manner manner;
    Display* display = nullptr;
    ::Window window = 0;
    Atom clipboard = None;
    Atom utf8 = None;
    Atom incremental = None;
    bool sending = false;
    bool ignoredOne = false;
    std::size_t sent = 0;
    std::atomic<bool> stop = false;
    std::thread server;
};

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<Window>("Emberlume", 320, 240, false, false);
        glfwHideWindow(window->glfwWindow());
    }
    std::unique_ptr<Window> window;
};

TEST_F(ClipboardTest, AnotherProgramsTextIsReadHoweverItIsHandedOver) {
    std::string longText;
    for (int line = 0; line < 400; ++line) {
        longText += "point " + std::to_string(line) + ": 0.25, 0.5\n";
    }
    struct Case {
        const char* name;
        std::string offered;
        ClipboardOwner::Manner manner;
        std::string read;
    };
    const Case cases[] = {
        {"UTF-8 at once", "Grüße, 0.5", ClipboardOwner::Manner::utf8, "Grüße, 0.5"},
        {"Latin-1 only", "caf\xe9", ClipboardOwner::Manner::latin1Only, "café"},
        {"in pieces", longText, ClipboardOwner::Manner::pieces, longText},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ClipboardOwner owner(row.offered, row.manner);
        EXPECT_EQ(Window::clipboardString(), row.read);
    }
}

// An owner that never answers (one that hangs, or quits just as the request reaches it) costs
// the editor a short wait, not its life; the editor's own text is served without asking.
TEST_F(ClipboardTest, AnOwnerThatNeverAnswersReadsAsEmptyAndTheEditorsOwnTextStillReads) {
    {
        ClipboardOwner owner("never sent", ClipboardOwner::Manner::silent);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Window::clipboardString(), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the read waited for the silent owner";
    }
    // The server hands the next program the same window ids again: its owner would be taken
    // for the silent one until the quiet period is over.
    std::this_thread::sleep_for(SelectionReader::quietPeriod + 100ms);
    {
        // Not asked again at once, in the next frames; after a while it is.
        ClipboardOwner owner("late", ClipboardOwner::Manner::silentOnce);
        EXPECT_EQ(Window::clipboardString(), "");
        EXPECT_EQ(Window::clipboardString(), "") << "asked again within the quiet period";
        std::this_thread::sleep_for(SelectionReader::quietPeriod + 100ms);
        EXPECT_EQ(Window::clipboardString(), "late");
    }
    // The owner is gone: there is no clipboard text at all.
    EXPECT_EQ(Window::clipboardString(), "");

    Window::clipboardString("0.25;0.5;curve");
    EXPECT_EQ(Window::clipboardString(), "0.25;0.5;curve");
    {
        ClipboardOwner owner("taken over", ClipboardOwner::Manner::utf8);
        EXPECT_EQ(Window::clipboardString(), "taken over");
    }
    Window::clipboardString("mine again");
    EXPECT_EQ(Window::clipboardString(), "mine again");
}

TEST(SelectionReaderTest, WithoutAnXServerTheReaderIsNotConnected) {
    SelectionReader reader(":987");
    EXPECT_FALSE(reader.connected());
    EXPECT_EQ(reader.owner(), 0u);
    EXPECT_EQ(reader.read(100ms), "");
}

}
}
