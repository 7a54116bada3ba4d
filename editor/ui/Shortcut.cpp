/*
 * Decides whether a key chord fires in the current frame, and for which asker. Chords taken during
 * a frame are kept in one static list. A focused window's shortcut adds its chord there when it
 * fires, and the global route then finds it taken. The order of calls therefore matters: global
 * shortcuts must be asked after the windows have been drawn, or they fire before a window can
 * claim the chord.
 */
#include "editor/ui/Shortcut.h"

#include <algorithm>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace lumeditor::ui {

namespace {

// Claims of the current frame. ImGui's frame counter tells a new frame apart, so no reset call
// is needed; the context pointer keeps two contexts (tests) from sharing claims.
struct ShortcutClaims {
    const ImGuiContext* context = nullptr;
    int frame = -1;
    std::vector<KeyChord> chords;
};

ShortcutClaims& currentClaims() {
    static ShortcutClaims claims;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    const int frame = ImGui::GetFrameCount();
    if (claims.context != context || claims.frame != frame) {
        claims.context = context;
        claims.frame = frame;
        claims.chords.clear();
    }
    return claims;
}

bool claimed(KeyChord chord) {
    const std::vector<KeyChord>& chords = currentClaims().chords;
    return std::find(chords.begin(), chords.end(), chord) != chords.end();
}

// ImGui uses the key as an index into KeysDown, so a negative or too large key must be turned away
// before IsKeyPressed sees it.
bool validKey(int key) {
    return key >= 0 && key < static_cast<int>(IM_ARRAYSIZE(ImGuiIO::KeysDown));
}

}

int heldModifiers() {
    const ImGuiIO& io = ImGui::GetIO();
    return (io.KeyCtrl ? modifierCtrl : 0) | (io.KeyShift ? modifierShift : 0) |
           (io.KeyAlt ? modifierAlt : 0) | (io.KeySuper ? modifierSuper : 0);
}

void claimShortcut(KeyChord chord) {
    if (!claimed(chord)) {
        currentClaims().chords.push_back(chord);
    }
}

bool shortcut(KeyChord chord, ShortcutRoute route) {
    // The masks must be equal, not merely overlap: with Ctrl and Shift held the mask is 1 | 2 = 3,
    // so a plain Ctrl chord (1) stays silent.
    if (!validKey(chord.key) || heldModifiers() != chord.modifiers) {
        return false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput || ImGui::IsAnyItemActive()) {
        return false;
    }
    ImGuiWindow* modal = ImGui::GetTopMostPopupModal();
    if (route == ShortcutRoute::focused) {
        ImGuiWindow* window = ImGui::GetCurrentWindowRead();
        if (window == nullptr || !ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) {
            return false;
        }
        // Behind a modal only the modal's own windows answer.
        if (modal != nullptr && window->RootWindow != modal) {
            return false;
        }
        if (claimed(chord)) {
            return false;
        }
        if (!ImGui::IsKeyPressed(chord.key, false)) {
            return false;
        }
        claimShortcut(chord);
        return true;
    }
    if (modal != nullptr || claimed(chord)) {
        return false;
    }
    return ImGui::IsKeyPressed(chord.key, false);
}

}
