#pragma once

// Requests the application frame drains itself. Both are queued with `EventChannel::queue`:
// close requests at the start of the next frame (after the window events, before the
// controllers), property refresh requests right after the controllers' dispatch.
namespace lumeditor::ui {

// `force` closes without asking to save unsaved changes or about a running export.
// `stopExport` is the answer to the question about a running export: it is cancelled, and the
// close goes on as usual (asking to save unsaved changes).
struct CloseEvent {
    bool force = false;
    bool stopExport = false;
};

// Asks the property window to re-read the selected property from the project and send its
// update event again.
struct PropertyRefreshEvent {};

}
