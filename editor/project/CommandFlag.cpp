/*
 * Turns flags into bit sets: merge | rendererUpdate sets bits 0 and 2, value 5.
 */
#include "editor/project/CommandFlag.h"

namespace lumeditor::project {

CommandFlags operator+(CommandFlag flag) {
    return CommandFlags().set(static_cast<std::size_t>(flag));
}

CommandFlags operator|(CommandFlag a, CommandFlag b) {
    return (+a).set(static_cast<std::size_t>(b));
}

}
