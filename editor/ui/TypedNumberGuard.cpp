#include "editor/ui/TypedNumberGuard.h"

#include <utility>

#include <imgui.h>

#include "editor/ui/ImGuiWidgetUtil.h"

namespace lumeditor::ui {

namespace {

// The guards' owners lie above 2^63, apart from the owners the property window makes of its
// objects' ids.
std::uint64_t nextOwner() {
    static std::uint64_t counter = 0;
    return (std::uint64_t{1} << 63) | ++counter;
}

// Numbers are held by the interface context; without one nothing is.
bool held(std::uint64_t owner) { return ImGui::GetCurrentContext() != nullptr && ImGui::IsTypedNumberHeld(owner); }

}

TypedNumberOwnerScope::TypedNumberOwnerScope(std::uint64_t owner) { ImGui::PushTypedNumberOwner(owner); }

TypedNumberOwnerScope::~TypedNumberOwnerScope() { ImGui::PopTypedNumberOwner(); }

TypedNumberGuard::TypedNumberGuard() : current(nextOwner()) {}

void TypedNumberGuard::renewOwner() { current = nextOwner(); }

void TypedNumberGuard::change(std::function<void()> function) {
    settle();
    if (pending.empty() && !held(current)) {
        function();
        return;
    }
    pending.push_back(std::move(function));
}

void TypedNumberGuard::settle() {
    // A change may start a new owner, under which nothing is held: the rest follow at once.
    while (!pending.empty() && !held(current)) {
        std::vector<std::function<void()>> ready = std::exchange(pending, {});
        for (std::function<void()>& function : ready) {
            function();
        }
    }
}

}
