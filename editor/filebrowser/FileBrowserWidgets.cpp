/*
 * Tiles and rows take their input from an invisible ImGui button and then paint background,
 * picture and text over its area through the window's draw list. What has to outlast a frame lies
 * in the window's state storage, keyed by the ID of the name or label: the open flag of a folder
 * row and the mode bits of the path bar. PathBox loads those bits, hands them to either
 * breadcrumbs or pathEditor and stores them again, so a change of mode shows in the next frame.
 */
#include "editor/filebrowser/FileBrowserWidgets.h"

#include <system_error>
#include <vector>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

namespace ImGui {
namespace {

// Bits of the path bar's int in the window's state storage.
constexpr int pathBoxEditing = 1;
// Written at the end of one frame and read at the start of the next, for the bar's colour.
constexpr int pathBoxHovered = 2;
// Set once the text field has been given the keyboard; from then on, losing it ends the editing.
constexpr int pathBoxFocused = 4;

// The end of the visible part of a label: for "notes##draft" it points just behind "notes".
const char* hiddenPart(const char* name) { return FindRenderedTextEnd(name); }

// Splits a path into its named parts: "/home/user/" gives "home" and "user". The root separator
// and the empty element that a trailing separator leaves are skipped, as neither could be a
// button.
std::vector<std::string> crumbsOf(const std::filesystem::path& path) {
    std::vector<std::string> crumbs;
    for (const std::filesystem::path& element : path) {
        std::string text = element.string();
        if (text.empty() || text == "/" || text == "\\") {
            continue;
        }
        crumbs.push_back(std::move(text));
    }
    return crumbs;
}

// The room for one crumb: its button plus the square arrow that stands before it.
float crumbWidth(const std::string& crumb) {
    const ImGuiStyle& style = GetStyle();
    return CalcTextSize(crumb.c_str()).x + 2.0f * style.FramePadding.x + GetFrameHeight();
}

// Draws the path as buttons and picks the next frame's mode. `touched` collects whether the mouse
// is on a crumb or an arrow, so that only a release on the bare part of the bar starts the text
// editing.
bool breadcrumbs(int& state, std::filesystem::path& path, std::string& editText, ImVec2 start, ImVec2 size) {
    ImGuiWindow* window = GetCurrentWindow();
    const ImRect bar(start, ImVec2(start.x + size.x, start.y + size.y));
    PushClipRect(bar.Min, bar.Max, false);
    const bool hovered = IsMouseHoveringRect(bar.Min, bar.Max, false);
    const bool released = hovered && IsMouseReleased(ImGuiMouseButton_Left);
    // The fill must lie under the crumbs, but whether the mouse is on one of them is known only
    // after they are drawn. The colour therefore follows the bit the previous frame left.
    window->DrawList->AddRectFilled(
        bar.Min, bar.Max, GetColorU32((state & pathBoxHovered) != 0 ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg), 0.0f);

    const std::vector<std::string> crumbs = crumbsOf(path);
    // The first crumb shown has no arrow, hence one arrow less. With a frame height of 20, three
    // crumbs of 90 make 250; in a bar of 200 the limit is 170, so the first is dropped and the
    // other two take 160.
    float total = -GetFrameHeight();
    for (const std::string& crumb : crumbs) {
        total += crumbWidth(crumb);
    }
    bool changed = false;
    bool touched = false;
    PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, GetStyle().ItemSpacing.y));
    PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    bool first = true;
    for (std::size_t index = 0; index < crumbs.size(); ++index) {
        // Leading crumbs give way until the rest fits; the last one is always shown.
        if (total > size.x - 30.0f && index + 1 < crumbs.size()) {
            total -= crumbWidth(crumbs[index]);
            continue;
        }
        // Folders along a path may share a name, as in "/src/lib/src"; the index keeps their
        // button IDs apart.
        PushID(static_cast<int>(index));
        if (!first) {
            ArrowButtonEx("##dir_dropdown", ImGuiDir_Right, ImVec2(GetFrameHeight(), GetFrameHeight()));
            touched = touched || IsItemHovered() || IsItemClicked();
            SameLine();
        }
        first = false;
        if (Button(crumbs[index].c_str())) {
            // Joins the crumbs up to the pressed one: index 1 of "/home/user/docs" gives
            // "/home/user".
            std::string built;
            for (std::size_t part = 0; part <= index; ++part) {
                built += "/" + crumbs[part];
            }
            path = built;
            changed = true;
        }
        touched = touched || IsItemHovered() || IsItemClicked();
        SameLine();
        PopID();
    }
    PopStyleColor();
    PopStyleVar(2);

    if (!touched && released) {
        // The text is filled in here once, as the editor changes it from then on. Assigning the
        // state also drops the focus bit, so pathEditor asks for the keyboard anew.
        editText = path.string();
        state = pathBoxEditing;
    } else {
        state &= ~(pathBoxEditing | pathBoxHovered);
        if (hovered && !released && !touched) {
            state |= pathBoxHovered;
        }
    }
    PopClipRect();
    // The crumbs moved the cursor by their own widths. Going back to the start and claiming the
    // bar's size keeps the layout after it independent of the path's length.
    window->DC.CursorPos = start;
    ItemSize(size);
    return changed;
}

// Runs each frame while the path is edited as text. It asks for the keyboard until the focus bit
// is set, and returns to the breadcrumbs once the field is no longer active.
bool pathEditor(int& state, std::filesystem::path& path, std::string& editText, float width) {
    const bool focusedBefore = (state & pathBoxFocused) != 0;
    if (!focusedBefore) {
        SetKeyboardFocusHere(0);
        // In a frame with a fresh mouse click the bit stays clear, and the request for focus is
        // repeated in the next one.
        if (!IsMouseClicked(ImGuiMouseButton_Left)) {
            state |= pathBoxFocused;
        }
    }
    SetNextItemWidth(width);
    bool changed = false;
    if (InputText("##pathbox_input", &editText, ImGuiInputTextFlags_EnterReturnsTrue)) {
        std::error_code error;
        const std::filesystem::path typed(editText);
        // The non-throwing overload is used, so a path that can not be examined counts as one that
        // does not exist and leaves `path` as it was.
        if (std::filesystem::exists(typed, error) && !error) {
            path = typed;
        }
        changed = true;
    }
    // Tests the value from before this frame: in the frame that first asks for focus the field may
    // not be active yet, and the editing would end at once.
    if (focusedBefore && !IsItemActive()) {
        state &= ~(pathBoxEditing | pathBoxFocused);
    }
    return changed;
}

}

bool FileIcon(const char* name, ImTextureID texture, ImVec2 size, bool selected) {
    ImGuiWindow* window = GetCurrentWindow();
    const ImVec2 start = GetCursorScreenPos();
    const bool pressed = InvisibleButton(name, size);
    const bool hovered = IsItemHovered();
    const bool active = IsItemActive();
    const float fontSize = GetFontSize();
    // Two text lines are kept free below the square picture. A tile of 100 by 120 with a font size
    // of 16 gets a picture of 88, set in by 6 on either side.
    const float iconSide = size.y - 2.0f * fontSize;
    const float iconLeft = start.x + (size.x - iconSide) * 0.5f;

    // Zero stands for no background: a tile that is neither pressed, hovered nor selected gets no
    // rectangle.
    ImU32 background = 0;
    if (active) {
        background = GetColorU32(ImGuiCol_HeaderActive);
    } else if (hovered) {
        background = GetColorU32(selected ? ImGuiCol_Header : ImGuiCol_HeaderHovered);
    } else if (selected) {
        background = GetColorU32(ImGuiCol_Header);
    }
    if (background != 0) {
        window->DrawList->AddRectFilled(GetItemRectMin(), GetItemRectMax(), background);
    }
    if (texture != nullptr) {
        window->DrawList->AddImage(texture, ImVec2(iconLeft, start.y), ImVec2(iconLeft + iconSide, start.y + iconSide));
    }
    // File names may hold "##" ("notes##draft.emfx"): the whole name is shown; only its centring
    // measures the part before "##", as ImGui would show a label.
    const float textWidth = CalcTextSize(name, hiddenPart(name), false, size.x).x;
    window->DrawList->AddText(GetFont(), fontSize, ImVec2(start.x + (size.x - textWidth) * 0.5f, start.y + iconSide),
        GetColorU32(ImGuiCol_Text), name, nullptr, size.x);

    const float spacing = GetStyle().ItemSpacing.x;
    // The content region is relative to the window while the item rectangle is in screen
    // coordinates, so the window's position is added. The next tile goes on this line only if one
    // of the same width still fits.
    if (window->Pos.x + GetWindowContentRegionMax().x > GetItemRectMax().x + spacing + size.x) {
        SameLine();
    }
    // The button reports on release, while ImGui reports a double click on the second press.
    // Returning true in that frame too lets the caller still see IsMouseDoubleClicked as true.
    return pressed || (hovered && IsMouseDoubleClicked(ImGuiMouseButton_Left));
}

bool FileNode(const char* name, ImTextureID texture) {
    ImGuiWindow* window = GetCurrentWindow();
    const ImVec2 start = GetCursorScreenPos();
    const bool pressed = InvisibleButton(name, ImVec2(GetContentRegionAvail().x, GetFrameHeight()));
    if (IsItemActive() || IsItemHovered()) {
        window->DrawList->AddRectFilled(GetItemRectMin(), GetItemRectMax(),
            GetColorU32(IsItemActive() ? ImGuiCol_HeaderActive : ImGuiCol_HeaderHovered));
    }
    const ImGuiStyle& style = GetStyle();
    const float side = GetFontSize() + 3.0f;
    if (texture != nullptr) {
        window->DrawList->AddImage(texture, start, ImVec2(start.x + side, start.y + side));
    }
    // Only the part before "##" is drawn here, unlike in FileIcon.
    window->DrawList->AddText(ImVec2(start.x + style.FramePadding.y + side, start.y + style.FramePadding.y),
        GetColorU32(ImGuiCol_Text), name, hiddenPart(name));
    return pressed;
}

// The open flag is stored under the row's ID, which also depends on the ID stack, so folders of
// the same name under different parents open separately. A folder not seen before starts closed.
bool FolderNode(const char* name, ImTextureID texture, bool& activated) {
    activated = false;
    ImGuiWindow* window = GetCurrentWindow();
    ImGuiStorage* storage = GetStateStorage();
    const ImGuiID id = window->GetID(name);
    int open = storage->GetInt(id, 0);
    const ImVec2 start = GetCursorScreenPos();
    const ImGuiStyle& style = GetStyle();
    const float fontSize = GetFontSize();

    const bool pressed = InvisibleButton(name, ImVec2(GetContentRegionAvail().x, GetFrameHeight()));
    const bool hovered = IsItemHovered();
    const bool active = IsItemActive();
    // The whole row is a single button, so the mouse position tells the arrow from the rest. The
    // arrow column is as wide as the font size.
    const bool inArrowColumn = GetIO().MousePos.x >= start.x && GetIO().MousePos.x < start.x + fontSize;
    if (pressed) {
        if (inArrowColumn) {
            open = open == 0 ? 1 : 0;
        } else {
            activated = true;
        }
    }
    // Comes after the single press and clears `activated`, so the frame of the double click only
    // opens or closes the folder.
    if (hovered && IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        open = open == 0 ? 1 : 0;
        activated = false;
    }
    storage->SetInt(id, open);

    if (hovered || active) {
        window->DrawList->AddRectFilled(GetItemRectMin(), GetItemRectMax(),
            GetColorU32(active ? ImGuiCol_HeaderActive : ImGuiCol_HeaderHovered));
    }
    // The arrow is bright while the folder is open or the row hovered, except in the frame a press
    // beside the arrow is reported.
    const ImU32 arrowColour =
        open != 0 || (hovered && !(pressed && !inArrowColumn)) ? GetColorU32(ImGuiCol_Text) : GetColorU32(ImGuiCol_TextDisabled);
    RenderArrow(window->DrawList, ImVec2(start.x, start.y + style.FramePadding.y), arrowColour,
        open != 0 ? ImGuiDir_Down : ImGuiDir_Right);
    const float side = fontSize + 3.0f;
    const float iconX = start.x + fontSize + style.FramePadding.y;
    if (texture != nullptr) {
        window->DrawList->AddImage(texture, ImVec2(iconX, start.y), ImVec2(iconX + side, start.y + side));
    }
    window->DrawList->AddText(ImVec2(iconX + side + style.FramePadding.y, start.y + style.FramePadding.y),
        GetColorU32(ImGuiCol_Text), name, hiddenPart(name));
    if (open != 0) {
        // Indents the children and puts the name on the ID stack, which keeps their IDs apart from
        // those of other folders.
        TreePush(name);
        return true;
    }
    return false;
}

bool PathBox(const char* label, std::filesystem::path& path, std::string& editText, ImVec2 size) {
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) {
        return false;
    }
    const ImGuiID id = window->GetID(label);
    ImGuiStorage* storage = GetStateStorage();
    int state = storage->GetInt(id, 0);
    const ImVec2 start = GetCursorScreenPos();
    // A size of zero becomes 200 wide and one frame high; a negative one is measured from the
    // right or bottom edge of the content region.
    const ImVec2 barSize = CalcItemSize(size, 200.0f, GetFrameHeight());
    bool changed = false;
    if ((state & pathBoxEditing) == 0) {
        changed = breadcrumbs(state, path, editText, start, barSize);
    } else {
        changed = pathEditor(state, path, editText, size.x);
    }
    storage->SetInt(id, state);
    return changed;
}

}
