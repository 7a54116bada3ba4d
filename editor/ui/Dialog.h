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
// waiting modals open one after the other, in the order they were asked to.
class Dialog {
public:
    Dialog(std::string titleKey, std::string titlePrefix, int flags, bool modal);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Owners call it every frame, open or not.
    void display();
    void open();
    // From inside the dialog's own display it closes at once; from outside at its next
    // display, without drawing the content. A dialog still waiting to open stops waiting.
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

private:
    std::string popupTitle() const;
    bool mayOpenNow(bool topLevel) const;
    void stopWaiting();

    std::string titleKey;
    std::string prefix;
    int flags = 0;
    bool modal = false;
    bool opening = false;
    bool closeRequested = false;
    bool displaying = false;
    bool isOpenFlag = false;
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
    int result() const { return resultCode; }
    bool hasResult() const { return resultCode >= 0; }
    void resetResult() { resultCode = -1; }

protected:
    void displayContent() override;
    virtual void displayInnerContent() = 0;
    // Called once when a result is chosen, before the dialog closes.
    virtual void onResult(int /*code*/) {}

private:
    std::vector<Action> actionList;
    int resultCode = -1;
};

}
