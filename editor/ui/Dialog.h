#pragma once

#include <string>
#include <vector>

namespace lumeditor::ui {

// Base of every dialog and popup. The translated title is also the popup's ImGui id, so a
// title key beginning with "##" gives a popup without a visible title.
//
// ImGui closes an open popup when another one opens at the same level, so two dialogs that
// open at once would replace each other: an error would close the busy popup and lift its
// lock. A top-level dialog therefore waits while another top-level modal is shown, and
// waiting modals open one after the other, in the order they were asked to. A dialog whose
// owner has stopped drawing it for a whole frame neither holds the modal slot nor its place in
// the line, so no dialog can lock the editor by going out of sight.
class Dialog {
public:
    Dialog(std::string titleKey, std::string titlePrefix, int flags, bool modal);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Owners call it every frame, open or not.
    void display();
    // Opening a dialog that is shown keeps it as it is (and forgets a close asked for since).
    void open();
    // From inside the dialog's own display it closes at once; from outside at its next
    // display, without drawing the content, and it gives up the modal slot at once. A dialog
    // still waiting to open stops waiting.
    void close();
    bool isOpen() const { return isOpenFlag; }
    // An open was asked for and the popup has not opened in ImGui yet.
    bool isOpening() const { return opening; }

    void title(std::string key, std::string prefix);
    const std::string& title() const { return titleKey; }
    const std::string& titlePrefix() const { return prefix; }

protected:
    virtual void displayContent() = 0;
    virtual void pushStyle() {}
    virtual void popStyle() {}
    // What Escape does while this dialog is the topmost popup; false when it ignores Escape
    // (a busy popup can not be cancelled).
    virtual bool cancel() { return false; }

private:
    std::string popupTitle() const;
    bool mayOpenNow(bool topLevel) const;
    void stopWaiting();
    // Not drawn by its owner in this frame nor the one before.
    bool abandoned() const;
    void markSeen();

    std::string titleKey;
    std::string prefix;
    int flags = 0;
    bool modal = false;
    bool opening = false;
    bool closeRequested = false;
    bool displaying = false;
    bool isOpenFlag = false;
    // The popup was drawn at the last display, and whether outside any other popup.
    bool visible = false;
    bool shownTopLevel = false;
    int lastSeenFrame = -1;
};

// A dialog with a row of result buttons below its body. A pressed button stores its code, which
// the owner reads after the display and resets; 0 is a result like any other, -1 means none.
class ActionDialog : public Dialog {
public:
    struct Action {
        int result = 0;
        std::string labelKey;
    };

    ActionDialog(std::string titleKey, std::string titlePrefix, int flags, bool modal);

    void addAction(int result, std::string labelKey);
    // Removes every button with that code, keeping the order of the rest.
    void removeAction(int result);
    void actions(std::vector<Action> buttons) { actionList = std::move(buttons); }
    const std::vector<Action>& actions() const { return actionList; }

    // Stores the code, tells onResult and closes: for finishing from the dialog's own content.
    void closeWithResult(int code);
    // The result Escape chooses: the Cancel or Close button, or the only button there is; -1
    // when there is no such button.
    int cancelResult() const;
    int result() const { return resultCode; }
    bool hasResult() const { return resultCode >= 0; }
    void resetResult() { resultCode = -1; }

protected:
    void displayContent() override;
    bool cancel() override;
    virtual void displayInnerContent() = 0;
    // Called once when a result is chosen, before the dialog closes.
    virtual void onResult(int /*code*/) {}

private:
    std::vector<Action> actionList;
    int resultCode = -1;
};

// Escape closes the topmost popup or menu that is not a modal dialog (modal dialogs cancel
// themselves), unless a widget is being edited. Once per frame, before the windows are drawn.
void closePopupOnEscape();

}
