#pragma once

#include <string>

#include "editor/ui/Dialog.h"

namespace lumeditor::ui {

// The modal shown while the interface is locked during project work: a message and a
// spinner, no buttons and no way for the user to close it.
class BusyPopup final : public Dialog {
public:
    explicit BusyPopup(std::string title);

    // Shown from the next frame on, also while the popup is open.
    void message(std::string text) { messageText = std::move(text); }
    const std::string& message() const { return messageText; }

protected:
    void displayContent() override;
    void pushStyle() override;
    void popStyle() override;

private:
    std::string messageText;
};

}
