#pragma once

#include <string>

#include "editor/ui/Dialog.h"

namespace lumeditor::ui {

// A modal message box: a wrapped message, an optional collapsible details section and the
// result buttons its owner sets (one "label_ok" with code 1 by default).
class MessageDialog final : public ActionDialog {
public:
    MessageDialog();

    // Keys are translated at every display; plain texts are shown as they are, even when they
    // look like keys.
    void content(std::string message, std::string details, bool messageIsKey, bool detailsIsKey);
    const std::string& message() const { return messageText; }
    const std::string& details() const { return detailsText; }

protected:
    void pushStyle() override;
    void displayInnerContent() override;

private:
    std::string messageText;
    std::string detailsText;
    bool messageIsKey = false;
    bool detailsIsKey = false;
};

}
