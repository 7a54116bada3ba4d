#include "editor/ui/ImGuiWidgetUtil.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include <imgui_internal.h>

#include "editor/ui/ImGuiBufferSize.h"

// The labels and tree nodes that turn into a text field on a double click. The string forms
// keep the edited text in a string that grows with it and hand it back only when Enter
// confirms a whole, valid name.
namespace ImGui {

namespace {

constexpr unsigned int replacementCharacter = 0xFFFD;

// Where an in-place edit keeps its text: the caller's fixed buffer, or a string that grows with
// the text, so a name is never cut.
struct EditTarget {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::string* text = nullptr;
};

int growString(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// ImGui's temporary text input over a rectangle, with room for a growing string; true when Enter
// confirmed. It starts active when the pointer clicks it in the frame it first appears.
bool temporaryInput(const ImRect& rect, ImGuiID id, EditTarget target) {
    ImGuiContext& g = *GImGui;
    const bool starting = g.TempInputId != id;
    if (starting) {
        ClearActiveID();
    }
    ImVec2 cursor = g.CurrentWindow->DC.CursorPos;
    g.CurrentWindow->DC.CursorPos = rect.Min;
    ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_EnterReturnsTrue | static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_MergedItem);
    bool confirmed = false;
    if (target.text != nullptr) {
        confirmed = InputTextEx("##input", nullptr, target.text->data(), bufferSizeArgument(target.text->capacity() + 1),
                                rect.GetSize(), flags | ImGuiInputTextFlags_CallbackResize, growString, target.text);
        // ImGui asks for more room only to grow: a text that got shorter ends at its terminator.
        target.text->resize(std::strlen(target.text->c_str()));
    } else {
        confirmed = InputTextEx("##input", nullptr, target.buffer, bufferSizeArgument(target.size), rect.GetSize(), flags);
    }
    if (starting && g.ActiveId == id) {
        g.TempInputId = id;
    }
    g.CurrentWindow->DC.CursorPos = cursor;
    return confirmed;
}

bool editInProgress(ImGuiID id) {
    ImGuiContext& g = *GImGui;
    return g.ActiveId == id && g.TempInputId == id;
}

void startEdit(ImGuiID id) {
    ImGuiWindow* window = GetCurrentWindow();
    SetActiveID(id, window);
    SetFocusID(id, window);
    FocusWindow(window);
}

// The text of the one string edit in progress: a name is copied in when its edit starts and
// handed back only when confirmed.
struct StringEdit {
    ImGuiID id = 0;
    std::string text;
};

StringEdit& stringEdit() {
    static StringEdit edit;
    return edit;
}

// The number of U+FFFD characters in the text, or none when it is not valid UTF-8. Decoded in
// full here: ImGui's own decoder already turns what lies beyond U+FFFF into U+FFFD.
std::optional<std::size_t> replacementCount(const std::string& text) {
    static constexpr unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::size_t count = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        auto lead = static_cast<unsigned char>(text[index]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || index + length > text.size()) {
            return std::nullopt;
        }
        unsigned int codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t next = 1; next < length; ++next) {
            auto continuation = static_cast<unsigned char>(text[index + next]);
            if ((continuation & 0xC0) != 0x80) {
                return std::nullopt;
            }
            codePoint = codePoint << 6 | (continuation & 0x3Fu);
        }
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return std::nullopt;
        }
        count += codePoint == replacementCharacter ? 1 : 0;
        index += length;
    }
    return count;
}

// The text field holds 16-bit characters: what lies beyond U+FFFF, typed, pasted or already in
// the name, comes back as U+FFFD. Such an edit, an empty name or invalid UTF-8 is refused.
bool acceptEdit(const std::string& edited, std::string& name) {
    std::optional<std::size_t> replaced = replacementCount(edited);
    std::optional<std::size_t> before = replacementCount(name);
    if (edited.empty() || edited.find('\0') != std::string::npos || !replaced || *replaced > before.value_or(0)) {
        return false;
    }
    name = edited;
    return true;
}

// One frame of an in-place edit over the rectangle: continues an edit in progress or starts one
// on a double click. Returns whether the frame is editing; confirmed receives Enter.
bool inPlaceEdit(const ImRect& rect, ImGuiID id, bool doubleClicked, EditTarget target, const std::string* name,
                 bool& confirmed) {
    confirmed = false;
    StringEdit& edit = stringEdit();
    bool editing = editInProgress(id);
    if (!editing && doubleClicked) {
        startEdit(id);
        editing = true;
        if (name != nullptr) {
            edit.id = id;
            edit.text = *name;
        }
    }
    if (!editing) {
        return false;
    }
    if (name != nullptr) {
        if (edit.id != id) {
            edit.id = id;
            edit.text = *name;
        }
        target.text = &edit.text;
    }
    confirmed = temporaryInput(rect, id, target);
    return true;
}

bool textInput(const char* shown, EditTarget target, const std::string* name, bool& confirmed) {
    confirmed = false;
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) {
        return false;
    }
    const ImGuiStyle& style = GetStyle();
    float padY = std::min(window->DC.CurrLineTextBaseOffset, style.FramePadding.y);
    ImVec2 textSize = CalcTextSize(shown, nullptr, false);
    ImVec2 position = window->DC.CursorPos;
    ImRect rect(position, position + ImVec2(textSize.x + 2.0f * style.FramePadding.x, textSize.y + 2.0f * padY));
    ItemSize(rect);
    if (!ItemAdd(rect, 0)) {
        return false;
    }
    bool doubleClicked = IsItemClicked(ImGuiMouseButton_Left) && IsMouseDoubleClicked(ImGuiMouseButton_Left);
    ImGuiID id = window->GetID("##input");
    KeepAliveID(id);
    if (inPlaceEdit(rect, id, doubleClicked, target, name, confirmed)) {
        return true;
    }
    window->DrawList->AddText(position + ImVec2(style.FramePadding.x, padY), GetColorU32(ImGuiCol_Text), shown);
    return false;
}

// The icon, the name two blanks after it and the suffix two blanks after the name, as the tree
// nodes show them.
void drawNodeText(ImVec2 position, const char* icon, const char* name, const char* suffix) {
    ImDrawList* drawList = GetWindowDrawList();
    float blanks = CalcTextSize("  ").x;
    if (icon != nullptr && icon[0] != '\0') {
        drawList->AddText(position, GetColorU32(ImGuiCol_Text), icon);
        position.x += CalcTextSize(icon).x + blanks;
    }
    drawList->AddText(position, GetColorU32(ImGuiCol_Text), name);
    if (suffix != nullptr && suffix[0] != '\0') {
        position.x += CalcTextSize(name, nullptr, false).x + blanks;
        drawList->AddText(position, GetColorU32(ImGuiCol_TextDisabled), suffix);
    }
}

bool treeNodeInput(ImGuiTreeNodeFlags flags, const char* icon, const char* suffix, const char* shown,
                   EditTarget target, const std::string* name, bool& confirmed) {
    confirmed = false;
    ImGuiWindow* window = GetCurrentWindow();
    const ImGuiStyle& style = GetStyle();
    float nodeX = window->DC.CursorPos.x;
    // The node's own label is hidden, so without spanning the row only its arrow could be
    // clicked: the name drawn beside it must take the double click.
    bool open =
        TreeNodeEx("##node", flags | ImGuiTreeNodeFlags_AllowItemOverlap | ImGuiTreeNodeFlags_SpanAvailWidth);
    if (window->SkipItems) {
        return open;
    }
    ImRect nodeRect = GImGui->LastItemData.Rect;
    bool framed = (flags & ImGuiTreeNodeFlags_Framed) != 0;
    float textX = nodeX + GetFontSize() + style.FramePadding.x * (framed ? 2.0f : 1.0f);
    bool doubleClicked = IsItemClicked(ImGuiMouseButton_Left) && IsMouseDoubleClicked(ImGuiMouseButton_Left);
    ImGuiID id = window->GetID("##input");
    KeepAliveID(id);
    ImRect editRect(ImVec2(textX, nodeRect.Min.y), nodeRect.Max);
    if (inPlaceEdit(editRect, id, doubleClicked, target, name, confirmed)) {
        return open;
    }
    bool padded = framed || (flags & ImGuiTreeNodeFlags_FramePadding) != 0;
    drawNodeText(ImVec2(textX, nodeRect.Min.y + (padded ? style.FramePadding.y : 0.0f)), icon, shown, suffix);
    return open;
}

}

bool TextInput(char* buffer, std::size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) {
        return false;
    }
    bool confirmed = false;
    textInput(buffer, EditTarget{buffer, bufferSize, nullptr}, nullptr, confirmed);
    return confirmed;
}

bool TextInput(std::string& text) {
    bool confirmed = false;
    textInput(text.c_str(), EditTarget{}, &text, confirmed);
    return confirmed && acceptEdit(stringEdit().text, text);
}

bool TreeNodeIcon(const char* icon, const char* label, ImGuiTreeNodeFlags flags) {
    ImGuiWindow* window = GetCurrentWindow();
    const ImGuiStyle& style = GetStyle();
    PushID(label);
    float nodeX = window->DC.CursorPos.x;
    bool open = TreeNodeEx("##node", flags | ImGuiTreeNodeFlags_SpanAvailWidth);
    PopID();
    if (window->SkipItems) {
        return open;
    }
    ImRect nodeRect = GImGui->LastItemData.Rect;
    bool framed = (flags & ImGuiTreeNodeFlags_Framed) != 0;
    bool padded = framed || (flags & ImGuiTreeNodeFlags_FramePadding) != 0;
    float textX = nodeX + GetFontSize() + style.FramePadding.x * (framed ? 2.0f : 1.0f);
    drawNodeText(ImVec2(textX, nodeRect.Min.y + (padded ? style.FramePadding.y : 0.0f)), icon, label, nullptr);
    return open;
}

bool TreeNodeInput(ImGuiTreeNodeFlags flags, const char* icon, const char* suffix, char* buffer,
                   std::size_t bufferSize, bool* renameConfirmed) {
    bool confirmed = false;
    bool open = treeNodeInput(flags, icon, suffix, buffer, EditTarget{buffer, bufferSize, nullptr}, nullptr, confirmed);
    if (renameConfirmed != nullptr) {
        *renameConfirmed = confirmed;
    }
    return open;
}

bool TreeNodeInput(ImGuiTreeNodeFlags flags, const char* icon, const char* suffix, std::string& name,
                   bool& renameConfirmed) {
    bool confirmed = false;
    bool open = treeNodeInput(flags, icon, suffix, name.c_str(), EditTarget{}, &name, confirmed);
    renameConfirmed = confirmed && acceptEdit(stringEdit().text, name);
    return open;
}

}
