/*
 * Hands out one shared, writable style record.
 */
#include "editor/nodeeditor/NodeEditorStyle.h"

namespace lumeditor::nodeeditor {

NodeEditorStyle& currentNodeEditorStyle() {
    // Constructed on the first call, so static initialisers may call this.
    static NodeEditorStyle style;
    return style;
}

}
