#pragma once

#include <string>

namespace lumeditor::ui {

// A failure to show and log. Always delivered at once, never queued: the user interface
// prepares its message dialog, then the application logs "title: message". An error raised
// while nobody is subscribed is lost.
struct ErrorEvent {
    std::string title;
    // Details, often the text of the exception behind the failure; may be empty.
    std::string message;
};

// Delivers an error event at once to every handler, the way every sender must.
void raiseError(std::string title, std::string message);

}
