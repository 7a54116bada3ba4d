#include "editor/platform/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include <spdlog/spdlog.h>

#include "editor/log/Log.h"

namespace lumeditor::platform {

bool CrashHandler::connected = false;

namespace {

constexpr int handledSignals[] = {SIGSEGV, SIGABRT, SIGFPE};
constexpr int maxFrames = 64;

// Set before the handlers are installed, read only by the handler.
int logDescriptor = -1;
long utcOffsetSeconds = 0;

// A stack of its own, so that a stack overflow can still be reported.
alignas(16) char alternateStack[128 * 1024];
stack_t previousAlternateStack{};
bool alternateStackInstalled = false;

// A line assembled in a fixed buffer: nothing in the signal handler may allocate.
class LineBuffer {
public:
    void append(const char* text) {
        while (*text != '\0' && length < sizeof(buffer)) {
            buffer[length++] = *text++;
        }
    }
    void appendNumber(std::int64_t value, int minimumDigits = 1) {
        char digits[24];
        int count = 0;
        std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude > 0 || count < minimumDigits);
        if (value < 0) {
            append("-");
        }
        while (count > 0 && length < sizeof(buffer)) {
            buffer[length++] = digits[--count];
        }
    }
    void writeTo(int descriptor) const {
        std::size_t done = 0;
        while (done < length) {
            ssize_t written = ::write(descriptor, buffer + done, length - done);
            if (written <= 0) {
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                return;
            }
            done += static_cast<std::size_t>(written);
        }
    }

private:
    char buffer[256];
    std::size_t length = 0;
};

// The log's line start "[%Y-%m-%d %H:%M:%S %z] [level] " in local time, from the wall clock
// and the time-zone offset taken at installation (localtime is not async-signal-safe).
void appendLinePrefix(LineBuffer& line, const char* level) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t local = static_cast<std::int64_t>(now.tv_sec) + utcOffsetSeconds;
    std::int64_t days = local / 86400;
    std::int64_t seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date from a day count since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    line.append("[");
    line.appendNumber(year, 4);
    line.append("-");
    line.appendNumber(month, 2);
    line.append("-");
    line.appendNumber(day, 2);
    line.append(" ");
    line.appendNumber(seconds / 3600, 2);
    line.append(":");
    line.appendNumber(seconds / 60 % 60, 2);
    line.append(":");
    line.appendNumber(seconds % 60, 2);
    const long offsetMinutes = (utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds) / 60;
    line.append(utcOffsetSeconds < 0 ? " -" : " +");
    line.appendNumber(offsetMinutes / 60, 2);
    line.append(":");
    line.appendNumber(offsetMinutes % 60, 2);
    line.append("] [");
    line.append(level);
    line.append("] ");
}

long currentUtcOffset() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    return ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

void installAlternateStack() {
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    alternateStackInstalled = ::sigaltstack(&stack, &previousAlternateStack) == 0;
}

void restoreAlternateStack() {
    if (alternateStackInstalled) {
        ::sigaltstack(&previousAlternateStack, nullptr);
        alternateStackInstalled = false;
    }
}

void setAction(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    // While one fatal signal is handled the others wait; a fault in the handler itself then
    // ends the process the system's way.
    for (int blocked : handledSignals) {
        sigaddset(&action.sa_mask, blocked);
    }
    ::sigaction(signalNumber, &action, nullptr);
}

}

CrashHandler::CrashHandler() {
    connect();
}

CrashHandler::~CrashHandler() {
    disconnect();
}

void CrashHandler::connect() {
    if (connected) {
        spdlog::warn("Crash handler is already registered");
        return;
    }
    // Everything the handler needs is prepared here: the log file's descriptor, the time-zone
    // offset, and the unwinder, which loads its library and allocates on its first use.
    const auto& logPath = log::Log::filePath();
    logDescriptor = logPath.empty() ? -1 : ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    utcOffsetSeconds = currentUtcOffset();
    void* warmUp[1];
    ::backtrace(warmUp, 1);
    installAlternateStack();
    for (int signalNumber : handledSignals) {
        setAction(signalNumber, &CrashHandler::handleSignal, SA_RESETHAND | SA_ONSTACK);
    }
    connected = true;
}

void CrashHandler::disconnect() {
    if (!connected) {
        spdlog::warn("Crash handler is not registered");
        return;
    }
    for (int signalNumber : handledSignals) {
        setAction(signalNumber, SIG_DFL, 0);
    }
    restoreAlternateStack();
    if (logDescriptor >= 0) {
        ::close(logDescriptor);
        logDescriptor = -1;
    }
    connected = false;
}

void CrashHandler::handleSignal(int signalNumber) {
    // SA_RESETHAND has already given this signal its default action back.
    const int descriptor = logDescriptor >= 0 ? logDescriptor : STDERR_FILENO;
    LineBuffer crashLine;
    appendLinePrefix(crashLine, "critical");
    crashLine.append("Application crashed with signal ");
    crashLine.appendNumber(signalNumber);
    crashLine.append("\n");
    crashLine.writeTo(descriptor);

    void* frames[maxFrames];
    const int frameCount = ::backtrace(frames, maxFrames);
    LineBuffer traceLine;
    if (frameCount <= 0) {
        appendLinePrefix(traceLine, "warning");
        traceLine.append("Could not get backtrace symbols\n");
        traceLine.writeTo(descriptor);
    } else {
        appendLinePrefix(traceLine, "critical");
        traceLine.append("Backtrace\n ");
        traceLine.writeTo(descriptor);
        // Writes one line per frame straight to the descriptor, without allocating.
        ::backtrace_symbols_fd(frames, frameCount, descriptor);
        LineBuffer end;
        end.append("\n");
        end.writeTo(descriptor);
    }
    ::_exit(1);
}

}
