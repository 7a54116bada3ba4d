#pragma once

namespace lumeditor::ui {

// Content of a menu or popup that its owner has already opened and will end: the object
// browser's context menus, the title bar's menus and the tool bar's popups draw the same
// entries. Menus are members of their owners and never deleted through this base.
class Menu {
public:
    virtual void display() = 0;

protected:
    Menu() = default;
    ~Menu() = default;
    Menu(const Menu&) = default;
    Menu& operator=(const Menu&) = default;
};

}
