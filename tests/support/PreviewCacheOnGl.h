#pragma once

#include "tests/support/GlTestContext.h"

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserSettings.h"

namespace lumeditor::test {

// A file preview cache on a hidden real OpenGL context, for the widgets that own a file dialog
// but are tested without drawing (the colour pickers, the windows that hold them).
struct PreviewCacheOnGl {
    emberlume::test::GlTestContext gl;
    settings::UserInterfaceSettings settings;
    ui::FilePreviewCache cache{*gl.device, settings};
};

}
