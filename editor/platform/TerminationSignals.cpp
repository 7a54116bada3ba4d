#include "editor/platform/TerminationSignals.h"

#include <signal.h>

#include <initializer_list>

namespace lumeditor::platform {

namespace {

volatile sig_atomic_t terminationRequested = 0;

// Only async-signal-safe calls. The signal is blocked while its handler runs, so the one raised
// again here arrives as soon as the handler returns, with the default action: the process ends.
void handleTermination(int signalNumber) {
    if (terminationRequested != 0) {
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    terminationRequested = 1;
}

bool inheritedAsIgnored(int signalNumber) {
    struct sigaction current {};
    return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}

void TerminationSignals::install() {
    struct sigaction action {};
    action.sa_handler = handleTermination;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGHUP}) {
        if (!inheritedAsIgnored(signalNumber)) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
}

bool TerminationSignals::requested() { return terminationRequested != 0; }

}
