/*
 * Holds the one dock style that callers share, made with its defaults on first use.
 */
#include "editor/dock/DockStyle.h"

namespace lumeditor::dock {

DockStyle& currentDockStyle() {
    static DockStyle style;
    return style;
}

}
