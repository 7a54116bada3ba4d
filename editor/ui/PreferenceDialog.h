#pragma once

#include <string>
#include <vector>

#include "editor/settings/UserSettings.h"
#include "editor/ui/Dialog.h"

namespace lumeditor::ui {

// The modal dialog that edits a copy of the user's preferences on two tabs: the interface
// (language, colour theme, scale, tooltips) and the export (simulation rate). It never changes
// the live preferences: after "Apply" its owner sends the copy, or lets queueResult do it.
class PreferenceDialog final : public ActionDialog {
public:
    // In the order of settings::ColorTheme; plain texts, not keys.
    static const std::vector<std::string> uiThemes;

    PreferenceDialog();

    // Copies the current preferences and clears the result, so abandoned edits are dropped.
    void reset(const settings::UserSettings& current);
    const settings::UserSettings& settings() const { return edited; }

    // After "Apply": queues the edited preferences to be applied and saved, and clears the
    // result. Returns whether it queued; any other result is cleared as well.
    bool queueResult();

protected:
    void displayInnerContent() override;

private:
    void displayInterfaceTab(float fontSize);
    void displayExportTab(float fontSize);

    settings::UserSettings edited;
};

}
