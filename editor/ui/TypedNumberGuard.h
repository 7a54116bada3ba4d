#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace lumeditor::ui {

// Names the owner of the numbers typed into the fields drawn while it lives, also when the
// drawing ends by an exception.
class TypedNumberOwnerScope {
public:
    explicit TypedNumberOwnerScope(std::uint64_t owner);
    ~TypedNumberOwnerScope();
    TypedNumberOwnerScope(const TypedNumberOwnerScope&) = delete;
    TypedNumberOwnerScope& operator=(const TypedNumberOwnerScope&) = delete;
};

// Keeps a window on what its fields show while a number typed into one of them is still to be
// applied. A number is applied when its edit ends, in the field's next call; a click that
// selects something else (the object browser selects on the press) would otherwise switch the
// window to the new selection first, and the field, no longer drawn, would drop the number.
//
// The window draws its fields under the guard's owner (a TypedNumberOwnerScope) and hands
// every change of what they show to `change`: it runs at once, or, while a number of the owner
// is held, once the window has drawn its fields again and the number has been applied there.
// Changes run in the order given. A change that shows other content starts a new owner, so a
// number typed for the old content is never applied to the new.
class TypedNumberGuard {
public:
    TypedNumberGuard();

    // The owner of the numbers typed into what the window shows now.
    std::uint64_t owner() const { return current; }
    // Runs the change now, or after the numbers held for what is shown now have been applied.
    void change(std::function<void()> function);
    // Called by the change itself when the window is to show other content.
    void renewOwner();
    // Called after the window has drawn its fields (and may be called before): runs the
    // changes that waited, once no number of the owner is held any more.
    void settle();

private:
    std::uint64_t current;
    std::vector<std::function<void()>> pending;
};

}
