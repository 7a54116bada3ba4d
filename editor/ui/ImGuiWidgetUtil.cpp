/*
 * Draws the editor's composite widgets: number fields, combos with icons, buttons, menu items,
 * image previews, a spinner and tooltips. The number fields all lead to finiteDrag, which lets
 * ImGui edit a local copy and changes the caller's value only once the number is finite and, when
 * typed, the edit has ended. Integers, percentages and resolutions are converted to doubles on the
 * way in and back afterwards; multi-component fields go through dragComponents, and angle and
 * range fields add a dial. Between frames, typed numbers wait in a list per ImGui context, tagged
 * with the owner set by PushTypedNumberOwner, so the push must come before the fields and the pop
 * after them. Widgets that build their own layout skip the work when the window skips its items.
 */
#include "editor/ui/ImGuiWidgetUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "editor/ui/ImGuiBufferSize.h"
#include "editor/ui/ImGuiDrawUtil.h"

namespace ImGui {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// The numbers being typed into drag fields, each held until its edit ends: 1.86 applies every
// keystroke, so "1e999" typed key by key would pass through 1, 1e9 and 1e99 before it turns
// infinite. A number belongs to its field's id and to the owner shown when the edit began.
// An edit ends in the field's own call (Enter, Escape, a click that the text field sees) or
// before it (Tab hands the keyboard to the next field, a widget drawn earlier takes a click):
// either way the field's next call applies the number, in the frame of the end or the next
// one. A number whose field was not drawn in that time has lost its field and is dropped.
struct HeldNumber {
    // The id ImGui gives the field from its label and the id stack. finiteDrag removes an entry
    // before adding one, so an id has at most one entry.
    ImGuiID id = 0;
    // The value of currentOwner() while the number was typed. It tells two objects apart that are
    // shown one after the other by the same field, and so under the same id.
    std::uint64_t owner = 0;
    // The number the text last parsed to, possibly infinite or NaN; takeNumber does the check when
    // the edit has ended.
    double value = 0.0;
    // The field's value when typing began: an edit that ends on it changed nothing.
    double start = 0.0;
    // The last frame in which the field was drawn with its edit open.
    int frame = 0;
};

// Ids and frame counts belong to one ImGui context. In a shared list, the frame count of one
// context would make the numbers of another look outdated.
struct ContextNumbers {
    ImGuiContext* context = nullptr;
    std::vector<HeldNumber> numbers;
};

// Adding a context can move the entries, so a reference to one context's numbers must not be kept
// across the first use of another context.
std::vector<ContextNumbers>& heldNumbersOfContexts() {
    static std::vector<ContextNumbers> contexts;
    return contexts;
}

// Fields drawn outside any push and pop pair belong to owner 0.
std::uint64_t& currentOwner() {
    static std::uint64_t owner = 0;
    return owner;
}

// Holds the owners to return to, not the current one, which is why it is empty at the outermost
// level.
std::vector<std::uint64_t>& ownerStack() {
    static std::vector<std::uint64_t> owners;
    return owners;
}

// The current context's held numbers, without those whose field went undrawn.
std::vector<HeldNumber>& heldNumbers() {
    ImGuiContext* context = GetCurrentContext();
    std::vector<ContextNumbers>& contexts = heldNumbersOfContexts();
    auto found = std::find_if(contexts.begin(), contexts.end(),
                              [context](const ContextNumbers& entry) { return entry.context == context; });
    if (found == contexts.end()) {
        // Forgotten with the context, so that a later context at the same address starts empty.
        ImGuiContextHook hook;
        // ImGui keeps its own copy of the hook, so the local object may end with this block.
        hook.Type = ImGuiContextHookType_Shutdown;
        // The callback is a plain function pointer, so the lambda can capture nothing and takes
        // the ending context from its parameter.
        hook.Callback = [](ImGuiContext* ending, ImGuiContextHook*) {
            std::erase_if(heldNumbersOfContexts(), [ending](const ContextNumbers& entry) { return entry.context == ending; });
        };
        AddContextHook(context, &hook);
        contexts.push_back(ContextNumbers{context, {}});
        // The push may have moved the entries, which makes the iterator from the search invalid,
        // so it is taken again.
        found = contexts.end() - 1;
    }
    const int frame = context->FrameCount;
    // A number last stored in frame 10 is still there in frame 11, where its field can apply it,
    // and is dropped in frame 12. The one frame of grace covers fields drawn earlier in the frame
    // than the widget that ended the edit.
    std::erase_if(found->numbers, [frame](const HeldNumber& held) { return held.frame < frame - 1; });
    return found->numbers;
}

// The false turns key repeat off, so this holds only in the frame in which the key goes down.
bool escapePressed() { return IsKeyPressed(GetKeyIndex(ImGuiKey_Escape), false); }

// Takes a typed number into the value: only a finite one that differs from the value the edit
// began on, clamped when the field asks for it.
bool takeNumber(double& value, double typed, double start, double minimum, double maximum, ImGuiSliderFlags flags) {
    // Finiteness comes first because NaN compares unequal to everything and would pass the other
    // tests. Typing 7 over 5 and then 5 again counts as no edit.
    if (!std::isfinite(typed) || typed == start) {
        return false;
    }
    // Equal or reversed bounds mean no bounds, as in ImGui's drag fields. The test also meets
    // std::clamp's demand for ordered bounds. With 0 to 100, a typed 150 becomes 100.
    if ((flags & ImGuiSliderFlags_AlwaysClamp) != 0 && minimum < maximum) {
        typed = std::clamp(typed, minimum, maximum);
    }
    // Compared again after the clamp: with the value already at 100, a typed 150 ends on 100 and
    // is not reported.
    if (typed == value) {
        return false;
    }
    value = typed;
    return true;
}

// A drag on a double that refuses what 1.86 lets through: typed text that parses as NaN or
// infinity ("nan", "inf", "1e999"). The value stays and no change is reported. Dragging
// changes the value at once; typed text when the edit ends in any way but Escape, and then
// only to a finite number. Typed values are clamped here rather than by ImGui, which clamps
// infinity to a bound before it can be seen.
bool finiteDrag(const char* label, double& value, double speed, double minimum, double maximum, const char* format,
                ImGuiSliderFlags flags) {
    // DragScalar derives the same id from this label, so the id stack must not change between here
    // and that call.
    const ImGuiID id = GetID(label);
    const std::uint64_t owner = currentOwner();
    const int frame = GImGui->FrameCount;
    std::vector<HeldNumber>& held = heldNumbers();
    bool changed = false;
    // Set only when an edit that began for the present owner is still open as this call starts.
    std::optional<HeldNumber> typing;
    if (auto found = std::find_if(held.begin(), held.end(), [id](const HeldNumber& number) { return number.id == id; });
        found != held.end()) {
        // Copied out before the erase, which destroys the entry. It is added again below if the
        // edit is still open after the field is drawn.
        const HeldNumber number = *found;
        held.erase(found);
        if (number.owner != owner) {
            // The field shows another object than the one the number was typed for: the
            // number is never applied to it, and an edit still open there ends unapplied.
            if (TempInputIsActive(id)) {
                // Closing the text input here makes the DragScalar below show the new object's
                // value as a plain field.
                ClearActiveID();
            }
        } else if (TempInputIsActive(id)) {
            // The number is carried on rather than applied, so the caller's value stays untouched
            // while the text is open.
            typing = number;
        } else if (!escapePressed()) {
            // The edit ended before this call: Tab, Shift+Tab, or a click that a widget drawn
            // earlier took.
            changed = takeNumber(value, number.value, number.start, minimum, maximum, flags);
        }
    }
    // ImGui writes a number only in frames in which the text changes. Starting from the held
    // number keeps what was typed so far; starting from the value would lose it in the first frame
    // without a keystroke.
    double edited = typing ? typing->value : value;
    // Works on the local copy, so infinity or NaN never reaches the caller's value. The clamp flag
    // is removed here and the clamping done by this file.
    const bool dragged = DragScalar(label, ImGuiDataType_Double, &edited, static_cast<float>(speed), &minimum,
                                    &maximum, format, flags & ~ImGuiSliderFlags_AlwaysClamp);
    // The edit is open after drawing, either newly or still. A new edit records the current value
    // as its start, a continued one keeps its first start, so the comparison at the end spans the
    // whole edit.
    if (TempInputIsActive(id)) {
        held.push_back(HeldNumber{id, owner, edited, typing ? typing->start : value, frame});
        return changed;
    }
    if (typing) {
        // The edit ended in this call: Enter, or a click the text field saw. Escape puts the
        // text back as it was shown, which may be rounded: the value stays.
        if (escapePressed()) {
            // changed can be true only through a number applied at the top of this call, so that
            // report is not lost.
            return changed;
        }
        return takeNumber(value, edited, typing->start, minimum, maximum, flags) || changed;
    }
    // From here on the field was dragged with the mouse or left alone; there was no typing in this
    // call.
    if (!dragged || !std::isfinite(edited)) {
        return changed;
    }
    // Dragging needs this too, since DragScalar was called without the clamp flag.
    if ((flags & ImGuiSliderFlags_AlwaysClamp) != 0 && minimum < maximum) {
        edited = std::clamp(edited, minimum, maximum);
    }
    // After the clamp a drag may have gone nowhere: a value at its maximum of 100, dragged to 103,
    // returns to 100 and is not a change.
    if (edited == value) {
        return changed;
    }
    value = edited;
    return true;
}

// Icon column, label after it: the rows of SelectableWithIcon and ComboWithIcons.
bool selectableWithIcon(const char* label, const char* icon, bool selected, bool iconEnabled,
                        ImGuiSelectableFlags flags) {
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) {
        return false;
    }
    // The Selectable below has an empty label, so its id comes from this push. Without it, the
    // rows of a list would share one id.
    PushID(label);
    ImVec2 position = window->DC.CursorPos;
    float baseOffset = window->DC.CurrLineTextBaseOffset;
    bool hasIcon = icon != nullptr && icon[0] != '\0';
    // At least one and a half font sizes wide, so icons of different widths leave their labels
    // aligned: with a 16 pixel font and a 14 pixel icon the column is 24. Without an icon the
    // column is 0 and the label starts at the left edge.
    float iconColumn = hasIcon ? std::max(CalcTextSize(icon).x, 1.5f * GetFontSize()) : 0.0f;
    ImVec2 labelSize = CalcTextSize(label, nullptr, true);
    // Supplies the highlight and the click for the whole row. Icon and label are painted over it
    // afterwards, at the position saved before it moved the cursor.
    bool clicked = Selectable("", selected, flags | ImGuiSelectableFlags_SpanAvailWidth,
                              ImVec2(labelSize.x + iconColumn, 0.0f));
    RenderText(position + ImVec2(iconColumn, baseOffset), label);
    if (hasIcon) {
        // Only dims the icon. The row has already been handled by now, so it can still be clicked.
        BeginDisabled(!iconEnabled);
        RenderText(position + ImVec2(0.0f, baseOffset), icon, nullptr, false);
        EndDisabled();
    }
    PopID();
    return clicked;
}

// Returns a pointer into the item's own string, so it holds only while the list is unchanged. A
// null, negative or too large index gives an empty preview.
const char* previewOf(const int* currentIndex, const std::vector<std::string>& items) {
    if (currentIndex == nullptr || *currentIndex < 0 || static_cast<std::size_t>(*currentIndex) >= items.size()) {
        return "";
    }
    return items[static_cast<std::size_t>(*currentIndex)].c_str();
}

// The rows of both combo forms; a row builder draws one row and reports its click.
template <typename Row>
bool comboRows(const char* label, int* currentIndex, const char* previewText, std::size_t count, ImGuiComboFlags flags,
               Row row) {
    // EndCombo may be called only when BeginCombo returned true, so a closed combo leaves here.
    if (!BeginCombo(label, previewText, flags)) {
        return false;
    }
    bool changed = false;
    // The selected position is an int, so rows beyond INT_MAX could not be stored and are not
    // shown.
    std::size_t shown = std::min<std::size_t>(count, INT_MAX);
    for (std::size_t index = 0; index < shown; ++index) {
        int position = static_cast<int>(index);
        bool isCurrent = currentIndex != nullptr && *currentIndex == position;
        // Makes the id depend on the position, so two items with the same text stay separate.
        PushID(position);
        // The row call comes first so that the row is drawn even with a null index. Clicking the
        // current item closes the list but reports no change.
        if (row(index, isCurrent) && currentIndex != nullptr && !isCurrent) {
            *currentIndex = position;
            changed = true;
        }
        if (isCurrent) {
            // Refers to the item drawn last, so it has to follow the row call. It puts the initial
            // focus on the current item when the list opens.
            SetItemDefaultFocus();
        }
        PopID();
    }
    EndCombo();
    return changed;
}

// The needle or sector of a dial at the right end of a drag field's frame (the label, when
// shown, lies beyond it), when the frame is wider than three frame heights.
template <typename Shape>
void drawDial(float frameWidth, Shape shape) {
    // With a frame height of 21, the dial appears in frames wider than 63 pixels. Its centre then
    // lies 10 pixels from the right and bottom edges and its radius is 7.
    float h = GetFrameHeight();
    if (frameWidth <= 3.0f * h) {
        return;
    }
    // Reads the last item's rectangle, so this must run right after the drag field. The right edge
    // comes from frameWidth because the item rectangle includes a visible label.
    ImVec2 min = GetItemRectMin();
    ImVec2 max(min.x + frameWidth, GetItemRectMax().y);
    float k = std::floor(h * 0.5f);
    ImVec2 centre(max.x - k, max.y - k);
    float radius = std::floor(h / 3.0f);
    ImU32 color = GetColorU32(ImGuiCol_Text);
    ImDrawList* drawList = GetWindowDrawList();
    DrawCircleOutline(drawList, centre, radius, color, 32, 2.0f);
    shape(drawList, centre, radius, color);
}

// Draws a row of fields with the label after them, as one group. The component function draws the
// field for one index and says whether it changed. Zero or negative counts draw nothing.
template <typename Component>
bool dragComponents(const char* label, int components, Component component) {
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems || components < 1) {
        return false;
    }
    const float spacing = GetStyle().ItemInnerSpacing.x;
    bool changed = false;
    BeginGroup();
    PushID(label);
    // Pushes one width per component, and the loop pops one after each. The two counts must match
    // or the width stack is left unbalanced.
    PushMultiItemsWidths(components, CalcItemWidth());
    for (int index = 0; index < components; ++index) {
        // Lets the component fields use an empty label and still have different ids.
        PushID(index);
        if (index > 0) {
            SameLine(0.0f, spacing);
        }
        // Uses |= rather than || so that the remaining fields are still drawn after one has
        // changed.
        changed |= component(index);
        PopID();
        PopItemWidth();
    }
    PopID();
    // Stops at "##", so a label such as "##size" serves as an id only and no text is drawn.
    const char* labelEnd = FindRenderedTextEnd(label);
    if (label != labelEnd) {
        SameLine(0.0f, spacing);
        TextEx(label, labelEnd);
    }
    // Closes the group, so that queries such as IsItemHovered after the call refer to the whole
    // row.
    EndGroup();
    return changed;
}

// An integer of an ImGui data type, read into a double and back. Values beyond 2^53 lose their
// last digits in the double, which no integer field of the editor comes near.
double integerAsDouble(ImGuiDataType type, const void* data) {
    // Each case reads exactly the width of its type; a wider read would take in neighbouring
    // memory. Types that are not integers give 0.
    switch (type) {
    case ImGuiDataType_S8: return *static_cast<const std::int8_t*>(data);
    case ImGuiDataType_U8: return *static_cast<const std::uint8_t*>(data);
    case ImGuiDataType_S16: return *static_cast<const std::int16_t*>(data);
    case ImGuiDataType_U16: return *static_cast<const std::uint16_t*>(data);
    case ImGuiDataType_S32: return *static_cast<const std::int32_t*>(data);
    case ImGuiDataType_U32: return *static_cast<const std::uint32_t*>(data);
    case ImGuiDataType_S64: return static_cast<double>(*static_cast<const std::int64_t*>(data));
    case ImGuiDataType_U64: return static_cast<double>(*static_cast<const std::uint64_t*>(data));
    default: return 0.0;
    }
}

// Clamps, rounds and stores a double as the integer type T, and returns whether the stored integer
// changed. For an 8-bit unsigned field, 300 becomes 255 and 2.5 becomes 3, since std::round takes
// halves away from zero.
template <typename T>
bool storeInteger(void* data, double value, const void* minimum, const void* maximum) {
    // A null bound stands for the type's own limit. The pointers must point to values of type T,
    // because they are read as such.
    const T low = minimum != nullptr ? *static_cast<const T*>(minimum) : std::numeric_limits<T>::lowest();
    const T high = maximum != nullptr ? *static_cast<const T*>(maximum) : std::numeric_limits<T>::max();
    T result = 0;
    // Compared as doubles before any conversion: a double at or beyond the type's limits has no
    // integer of the type to become.
    if (value <= static_cast<double>(low)) {
        result = low;
    } else if (value >= static_cast<double>(high)) {
        result = high;
    } else {
        result = static_cast<T>(std::round(value));
        // Large 64-bit bounds may have no exact double, so the comparisons above can let a result
        // slip just past a bound. This clamp works on the exact integers, and the max keeps its
        // bounds in order.
        result = std::clamp(result, low, std::max(low, high));
    }
    T& stored = *static_cast<T*>(data);
    // An edit that rounds to the stored integer, such as 5 to 5.3, is not a change.
    if (result == stored) {
        return false;
    }
    stored = result;
    return true;
}

// Turns the run-time type into the matching storeInteger. data and both bounds must have that same
// type; a type that is not an integer stores nothing.
bool storeIntegerAs(ImGuiDataType type, void* data, double value, const void* minimum, const void* maximum) {
    switch (type) {
    case ImGuiDataType_S8: return storeInteger<std::int8_t>(data, value, minimum, maximum);
    case ImGuiDataType_U8: return storeInteger<std::uint8_t>(data, value, minimum, maximum);
    case ImGuiDataType_S16: return storeInteger<std::int16_t>(data, value, minimum, maximum);
    case ImGuiDataType_U16: return storeInteger<std::uint16_t>(data, value, minimum, maximum);
    case ImGuiDataType_S32: return storeInteger<std::int32_t>(data, value, minimum, maximum);
    case ImGuiDataType_U32: return storeInteger<std::uint32_t>(data, value, minimum, maximum);
    case ImGuiDataType_S64: return storeInteger<std::int64_t>(data, value, minimum, maximum);
    case ImGuiDataType_U64: return storeInteger<std::uint64_t>(data, value, minimum, maximum);
    default: return false;
    }
}

// The bound shown to the field when the caller gives none. The largest 64-bit values round up to
// 2^63 and 2^64 as doubles, which is why storeInteger compares before it converts.
double integerLimit(ImGuiDataType type, bool upper) {
    switch (type) {
    case ImGuiDataType_S8: return upper ? INT8_MAX : INT8_MIN;
    case ImGuiDataType_U8: return upper ? UINT8_MAX : 0.0;
    case ImGuiDataType_S16: return upper ? INT16_MAX : INT16_MIN;
    case ImGuiDataType_U16: return upper ? UINT16_MAX : 0.0;
    case ImGuiDataType_S32: return upper ? INT32_MAX : INT32_MIN;
    case ImGuiDataType_U32: return upper ? UINT32_MAX : 0.0;
    case ImGuiDataType_S64: return upper ? static_cast<double>(INT64_MAX) : static_cast<double>(INT64_MIN);
    case ImGuiDataType_U64: return upper ? static_cast<double>(UINT64_MAX) : 0.0;
    default: return 0.0;
    }
}

// The format with its integer conversion ("%u", "%3d", "%lld") shown as a double without
// decimals; "%%" and the text around it stay.
std::string integerFormat(const char* format) {
    // A null format counts as "%d". "%3d px" becomes "%.0f px", so the width is dropped along with
    // the integer conversion while the text behind it stays.
    std::string text = format != nullptr ? format : "%d";
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            continue;
        }
        // Steps over both characters, so the second percent sign is not taken for the start of a
        // conversion.
        if (at + 1 < text.size() && text[at + 1] == '%') {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        // Passes flags, width, precision and length letters to reach the conversion letter: in
        // "%lld" it moves over both l's and stops at d.
        while (end < text.size() && std::strchr("-+ #0123456789.hljzt", text[end]) != nullptr) {
            ++end;
        }
        if (end < text.size() && std::strchr("diu", text[end]) != nullptr) {
            text.replace(at, end - at + 1, "%.0f");
        }
        // One value is printed, so the search ends at the first real conversion.
        break;
    }
    return text;
}

// Runs an integer through finiteDrag as a double, which gives integers the same handling of typed
// numbers, and writes back only after a reported change.
bool integerDrag(const char* label, ImGuiDataType type, void* value, float speed, const void* minimum,
                 const void* maximum, const char* format, ImGuiSliderFlags flags) {
    double shown = integerAsDouble(type, value);
    const double low = minimum != nullptr ? integerAsDouble(type, minimum) : integerLimit(type, false);
    const double high = maximum != nullptr ? integerAsDouble(type, maximum) : integerLimit(type, true);
    const std::string doubleFormat = integerFormat(format);
    // The clamp flag is added whatever the caller asked for, so numbers outside the type or the
    // given bounds are pulled in.
    if (!finiteDrag(label, shown, speed, low, high, doubleFormat.c_str(), flags | ImGuiSliderFlags_AlwaysClamp)) {
        return false;
    }
    // Passes the caller's bound pointers rather than low and high, so the last clamp uses exact
    // integers. The result is true only if the integer itself changed.
    return storeIntegerAs(type, value, shown, minimum, maximum);
}

// One pixel-count field of the resolution row. The speed of 0.1 means that ten pixels of mouse
// travel change the count by one.
bool resolutionField(const char* id, std::uint32_t& value, float width, std::uint32_t minimum, std::uint32_t maximum) {
    SetNextItemWidth(width);
    double shown = static_cast<double>(value);
    if (!finiteDrag(id, shown, 0.1, static_cast<double>(minimum), static_cast<double>(maximum), "%.0f px",
                    ImGuiSliderFlags_AlwaysClamp)) {
        return false;
    }
    // A typed value needs the clamp even where the bounds are equal; no NaN gets here.
    shown = std::round(std::max(static_cast<double>(minimum), std::min(shown, static_cast<double>(maximum))));
    // The clamp just above keeps the number between two 32-bit values, so this conversion cannot
    // overflow.
    auto edited = static_cast<std::uint32_t>(shown);
    // A small drag can round back to the old count, which is not reported.
    if (edited == value) {
        return false;
    }
    value = edited;
    return true;
}

}

bool Combo(const char* label, int* currentIndex, const char* previewText, const std::vector<std::string>& items,
           ImGuiComboFlags flags) {
    return comboRows(label, currentIndex, previewText, items.size(), flags,
                     [&](std::size_t index, bool isCurrent) { return Selectable(items[index].c_str(), isCurrent); });
}

// Takes the preview from the current item; the form above is for callers with a preview text of
// their own.
bool Combo(const char* label, int* currentIndex, const std::vector<std::string>& items, ImGuiComboFlags flags) {
    return Combo(label, currentIndex, previewOf(currentIndex, items), items, flags);
}

bool ComboWithIcons(const char* label, int* currentIndex, const char* previewText,
                    const std::vector<std::string>& items, const std::vector<std::string>& icons,
                    ImGuiComboFlags flags) {
    return comboRows(label, currentIndex, previewText, items.size(), flags, [&](std::size_t index, bool isCurrent) {
        // The icon list may be shorter than the item list; the rows beyond its end have no icon.
        const char* icon = index < icons.size() ? icons[index].c_str() : nullptr;
        return selectableWithIcon(items[index].c_str(), icon, isCurrent, true, ImGuiSelectableFlags_SpanAvailWidth);
    });
}

bool ComboWithIcons(const char* label, int* currentIndex, const std::vector<std::string>& items,
                    const std::vector<std::string>& icons, ImGuiComboFlags flags) {
    // A local string, because the preview joins two texts. It lives until the call below returns,
    // which is as long as the pointer is used.
    std::string preview;
    if (currentIndex != nullptr && *currentIndex >= 0 && static_cast<std::size_t>(*currentIndex) < items.size()) {
        auto index = static_cast<std::size_t>(*currentIndex);
        // Icon, two blanks, name. An item without an icon keeps the two blanks in front.
        preview = (index < icons.size() ? icons[index] : std::string()) + "  " + items[index];
    }
    return ComboWithIcons(label, currentIndex, preview.c_str(), items, icons, flags);
}

// Swaps the top byte and leaves the colour channels alone: 0xFF112233 with alpha 0x80 gives
// 0x80112233.
ImU32 ReplaceAlpha(ImU32 color, std::uint8_t alpha) {
    return (color & 0x00FFFFFFu) | (static_cast<ImU32>(alpha) << 24);
}

// Lowers the text to the baseline of framed widgets and keeps the line open, so it must be called
// directly before the widget it belongs to.
void TextPrefix(const char* text) {
    AlignTextToFramePadding();
    TextUnformatted(text);
    SameLine(0.0f, GetStyle().ItemInnerSpacing.x);
}

bool Link(const char* text, ImU32 underlineColor, float underlineThickness) {
    TextUnformatted(text);
    if (IsItemHovered()) {
        ImVec2 min = GetItemRectMin();
        float y = GetItemRectMax().y - 1.0f;
        // Drawn only while hovered and only as wide as the text. Adding a line creates no item, so
        // the click test below still refers to the text.
        GetWindowDrawList()->AddLine(ImVec2(min.x, y), ImVec2(min.x + CalcTextSize(text).x, y), underlineColor,
                                     underlineThickness);
    }
    return IsItemClicked(ImGuiMouseButton_Left);
}

// Goes to the internal InputTextEx because ImGui's public multi-line input takes no hint.
bool InputTextMultilineWithHint(const char* label, const char* hint, char* buffer, std::size_t bufferSize, ImVec2 size,
                                ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* userData) {
    return InputTextEx(label, hint, buffer, bufferSizeArgument(bufferSize), size, flags | ImGuiInputTextFlags_Multiline,
                       callback, userData);
}

bool InputTextWithButton(const char* label, const char* buttonLabel, char* buffer, std::size_t bufferSize,
                         bool& buttonPressed, ImGuiInputTextFlags flags, ImGuiInputTextCallback callback,
                         void* userData) {
    float side = GetFrameHeight();
    // Leaves room for a square button as high as the field. A visible label would be drawn between
    // the two and push the button past the edge, so the label should begin with "##".
    SetNextItemWidth(GetContentRegionAvail().x - side);
    bool result = InputText(label, buffer, bufferSize, flags, callback, userData);
    SameLine(0.0f, 0.0f);
    // Written in every frame, apart from the result, which speaks only for the text.
    buttonPressed = ImGui::Button(buttonLabel, ImVec2(side, side));
    return result;
}

// The same layout over a std::string, which ImGui's string helper resizes as the text grows, so
// there is no fixed length to run out of.
bool InputTextWithButton(const char* label, const char* buttonLabel, std::string& text, bool& buttonPressed,
                         ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* userData) {
    float side = GetFrameHeight();
    SetNextItemWidth(GetContentRegionAvail().x - side);
    bool result = InputText(label, &text, flags, callback, userData);
    SameLine(0.0f, 0.0f);
    buttonPressed = ImGui::Button(buttonLabel, ImVec2(side, side));
    return result;
}

bool Button(const char* label, bool enabled, ImVec2 size) {
    BeginDisabled(!enabled);
    bool pressed = ImGui::Button(label, size);
    EndDisabled();
    return pressed && enabled;
}

bool ButtonCenteredOnLine(const char* label, float alignment) {
    const ImGuiStyle& style = GetStyle();
    // With 300 pixels available, an 88 pixel text and a padding of 6, the button is 100 wide. An
    // alignment of 0.5 then moves it by (300 - 100) * 0.5 = 100.
    float width = CalcTextSize(label, nullptr, false).x + 2.0f * style.FramePadding.x;
    float offset = (GetContentRegionAvail().x - width) * alignment;
    // A button wider than the space left gives a negative offset and stays at the cursor.
    if (offset > 0.0f) {
        SetCursorPosX(GetCursorPosX() + offset);
    }
    return ImGui::Button(label);
}

// Shows the state but does not change it: the caller flips its own flag when this returns true.
bool ToggleButton(const char* label, bool toggled, bool enabled, ImVec2 size) {
    if (!toggled) {
        return Button(label, enabled, size);
    }
    ImVec4 active = GetStyleColorVec4(ImGuiCol_ButtonActive);
    PushStyleColor(ImGuiCol_Button, active);
    // The hover colour is replaced too, or a toggled button would look untoggled under the
    // pointer.
    PushStyleColor(ImGuiCol_ButtonHovered, active);
    bool pressed = Button(label, enabled, size);
    PopStyleColor(2);
    return pressed;
}

bool DragButton(const char* label, bool* dragging, bool enabled, ImVec2 size) {
    // Without a place for the state there is no drag to track, so this is a plain button whose
    // press is not reported.
    if (dragging == nullptr) {
        Button(label, enabled, size);
        return false;
    }
    // The press result is ignored; whether a drag runs is decided from the mouse button and the
    // caller's flag.
    ToggleButton(label, *dragging, enabled, size);
    if (!enabled) {
        *dragging = false;
        return false;
    }
    if (IsMouseDown(ImGuiMouseButton_Left)) {
        // The flag keeps the button hovered while another item holds the mouse.
        if (IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
            *dragging = true;
            // A press alone sets the flag but returns false. The result turns true once the
            // pointer has moved past ImGui's drag threshold.
            return IsMouseDragging(ImGuiMouseButton_Left);
        }
        // The pointer has left the button, and the flag set earlier keeps the drag going until the
        // mouse button is released.
        return *dragging && IsMouseDragging(ImGuiMouseButton_Left);
    }
    *dragging = false;
    return false;
}

bool TabButton(const char* label, bool selected, bool enabled) {
    const ImGuiStyle& style = GetStyle();
    ImVec2 textSize = CalcTextSize(label, nullptr, false);
    float pad = style.FramePadding.x;
    ImVec2 position = GetCursorScreenPos();
    BeginDisabled(!enabled);
    if (selected) {
        PushStyleColor(ImGuiCol_Button, GetStyleColorVec4(ImGuiCol_ButtonActive));
    }
    PushID(label);
    // Width and height trade places because the text runs upwards: a 60 by 16 label with a padding
    // of 6 gives a button 28 wide and 72 high.
    bool pressed = ImGui::Button("", ImVec2(textSize.y + 2.0f * pad, textSize.x + 2.0f * pad));
    PopID();
    if (selected) {
        PopStyleColor();
    }
    EndDisabled();

    // The label turned a quarter counter-clockwise, glyph by glyph, decoded as UTF-8.
    ImFont* font = GetFont();
    // Glyph metrics are stored at the font's own size, so they are scaled to the size in use.
    float scale = GetFontSize() / font->FontSize;
    // EndDisabled has already run, so the dimmed colour has to be chosen by hand.
    ImU32 color = GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    ImDrawList* drawList = GetWindowDrawList();
    float x0 = position.x + pad;
    // The pen starts at the lower end of the text, one padding above the button's bottom edge, and
    // moves up with each glyph.
    float y = position.y + pad + textSize.x;
    const char* end = label + std::strlen(label);
    for (const char* at = label; at < end;) {
        unsigned int codePoint = 0;
        int length = ImTextCharFromUtf8(&codePoint, at, end);
        if (length <= 0) {
            break;
        }
        at += length;
        // Skipped before the cast to ImWchar, which would otherwise cut the code point down to a
        // different character.
        if (codePoint > IM_UNICODE_CODEPOINT_MAX) {
            continue;
        }
        // Returns null for a character the font lacks, and such a character is left out without
        // moving the pen.
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(codePoint));
        if (glyph == nullptr) {
            continue;
        }
        float gx0 = glyph->X0 * scale;
        float gx1 = glyph->X1 * scale;
        float gy0 = glyph->Y0 * scale;
        float gy1 = glyph->Y1 * scale;
        // Six indices and four vertices make the two triangles of one quad; the reservation must
        // match what PrimQuadUV writes.
        drawList->PrimReserve(6, 4);
        // A glyph point (gx, gy) lands at (x0 + gy, y - gx), so a point 5 right and 2 down in the
        // glyph ends up 5 up and 2 right. The texture corners keep their usual order, which is
        // what turns the picture.
        drawList->PrimQuadUV(ImVec2(x0 + gy0, y - gx0), ImVec2(x0 + gy0, y - gx1), ImVec2(x0 + gy1, y - gx1),
                             ImVec2(x0 + gy1, y - gx0), ImVec2(glyph->U0, glyph->V0), ImVec2(glyph->U1, glyph->V0),
                             ImVec2(glyph->U1, glyph->V1), ImVec2(glyph->U0, glyph->V1), color);
        y -= glyph->AdvanceX * scale;
    }
    return pressed && enabled;
}

// Saves the current owner and sets a new one, so pairs can nest and an inner pair hides the outer
// owner until its pop.
void PushTypedNumberOwner(std::uint64_t owner) {
    ownerStack().push_back(currentOwner());
    currentOwner() = owner;
}

void PopTypedNumberOwner() {
    IM_ASSERT(!ownerStack().empty());
    // Checked again because the assertion can be compiled out, and reading the back of an empty
    // vector is undefined.
    if (!ownerStack().empty()) {
        currentOwner() = ownerStack().back();
        ownerStack().pop_back();
    }
}

// True while a field of this owner is open for typing, and also when the edit has ended but the
// field has not yet applied its number. Looking also drops outdated numbers, and it needs a
// current ImGui context.
bool IsTypedNumberHeld(std::uint64_t owner) {
    const std::vector<HeldNumber>& held = heldNumbers();
    return std::any_of(held.begin(), held.end(), [owner](const HeldNumber& number) { return number.owner == owner; });
}

bool DragDouble(const char* label, double& value, double speed, double minimum, double maximum, const char* format,
                ImGuiSliderFlags flags) {
    return finiteDrag(label, value, speed, minimum, maximum, format, flags);
}

// values must hold at least as many doubles as there are components. The empty label works because
// dragComponents pushes the index as an id.
bool DragDoubleN(const char* label, double* values, int components, double speed, double minimum, double maximum,
                 const char* format, ImGuiSliderFlags flags) {
    return dragComponents(label, components, [&](int index) {
        return finiteDrag("", values[index], speed, minimum, maximum, format, flags);
    });
}

bool DragInteger(const char* label, ImGuiDataType type, void* value, float speed, const void* minimum,
                 const void* maximum, const char* format, ImGuiSliderFlags flags) {
    return integerDrag(label, type, value, speed, minimum, maximum, format, flags);
}

bool DragIntegerN(const char* label, ImGuiDataType type, void* values, int components, float speed,
                  const void* minimum, const void* maximum, const char* format, ImGuiSliderFlags flags) {
    // The array arrives untyped, so the element size is needed to step through it in bytes.
    const std::size_t size = DataTypeGetInfo(type)->Size;
    return dragComponents(label, components, [&](int index) {
        return integerDrag("", type, static_cast<char*>(values) + size * static_cast<std::size_t>(index), speed,
                           minimum, maximum, format, flags);
    });
}

bool DragPercentage(const char* label, double& fraction, double speed, double minimum, double maximum,
                    ImGuiSliderFlags flags) {
    // A fraction of 0.25 is shown as 25%. Speed and bounds are scaled by the same 100, so the
    // caller gives them as fractions too.
    double shown = fraction * 100.0;
    if (!finiteDrag(label, shown, speed * 100.0, minimum * 100.0, maximum * 100.0, "%.0f%%", flags)) {
        return false;
    }
    // Stored only on a change: a round trip through percent could move an untouched value.
    fraction = shown * 0.01;
    return true;
}

bool DragAngle(const char* label, double& degrees, double speed, double minimum, double maximum, const char* format,
               ImGuiSliderFlags flags) {
    // Read before the field is drawn, since a width set with SetNextItemWidth is used up by the
    // field. DragRange does the same.
    const float frameWidth = CalcItemWidth();
    bool changed = finiteDrag(label, degrees, speed, minimum, maximum, format, flags);
    float angle = static_cast<float>(degrees);
    drawDial(frameWidth, [angle](ImDrawList* drawList, ImVec2 centre, float radius, ImU32 color) {
        BeginRotation(drawList);
        // At 0 degrees the needle points straight up.
        drawList->AddLine(centre, ImVec2(centre.x, centre.y - radius), color, 2.0f);
        // Degrees grow counter-clockwise while the rotation takes clockwise angles, hence the
        // minus sign: 90 degrees turns the needle from up to left.
        EndRotation(drawList, -(angle * pi / 180.0f), centre);
    });
    return changed;
}

bool DragAngleN(const char* label, double* degrees, int components, double speed, double minimum, double maximum,
                const char* format, ImGuiSliderFlags flags) {
    return dragComponents(label, components, [&](int index) {
        return DragAngle("", degrees[index], speed, minimum, maximum, format, flags);
    });
}

bool DragRange(const char* label, double& degrees, double speed, double minimum, double maximum, const char* format,
               ImGuiSliderFlags flags) {
    const float frameWidth = CalcItemWidth();
    bool changed = finiteDrag(label, degrees, speed, minimum, maximum, format, flags);
    float range = static_cast<float>(degrees);
    drawDial(frameWidth, [range](ImDrawList* drawList, ImVec2 centre, float radius, ImU32 color) {
        BeginRotation(drawList);
        // The sector is drawn in two halves because the fill works only up to 180 degrees. A range
        // of 270 gives 0 to 180 here and 180 to 270 below. Zero or less draws no sector, and more
        // than 360 is shown as a full circle.
        if (range > 0.0f) {
            DrawCircleArc(drawList, centre, radius, 0.0f, std::min(range, 180.0f) * pi / 180.0f, color, 32);
        }
        if (range > 180.0f) {
            DrawCircleArc(drawList, centre, radius, pi, std::min(range, 360.0f) * pi / 180.0f, color, 32);
        }
        // Turns the sector back by half its width and a further quarter, so it opens evenly around
        // straight up. A range of 90 spans 0 to 90, is turned by -135 and ends at -135 to -45,
        // where -90 is up.
        EndRotation(drawList, -(range * pi / 360.0f) - pi / 2.0f, centre);
    });
    return changed;
}

bool DragRangeN(const char* label, double* degrees, int components, double speed, double minimum, double maximum,
                const char* format, ImGuiSliderFlags flags) {
    return dragComponents(label, components, [&](int index) {
        return DragRange("", degrees[index], speed, minimum, maximum, format, flags);
    });
}

bool SelectableWithIcon(const char* label, const char* icon, bool selected, bool iconEnabled,
                        ImGuiSelectableFlags flags) {
    return selectableWithIcon(label, icon, selected, iconEnabled, flags);
}

bool SelectableWithDoubleIcon(const char* label, const char* upperIcon, const char* lowerIcon, bool selected,
                              bool upperIconEnabled, bool lowerIconEnabled, ImGuiSelectableFlags flags) {
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) {
        return false;
    }
    PushID(label);
    const ImGuiStyle& style = GetStyle();
    ImVec2 position = window->DC.CursorPos;
    // The column is kept even when both icons are null, so the labels of neighbouring rows line
    // up.
    float iconColumn = std::floor(1.5f * GetFontSize());
    float smallSize = std::floor(0.9f * GetFontSize());
    ImVec2 labelSize = CalcTextSize(label, nullptr, true);
    bool clicked = Selectable("", selected, flags | ImGuiSelectableFlags_SpanAvailWidth,
                              ImVec2(labelSize.x + iconColumn, 0.0f));
    RenderText(position + ImVec2(iconColumn, style.FramePadding.y), label);
    ImDrawList* drawList = GetWindowDrawList();
    if (upperIcon != nullptr) {
        BeginDisabled(!upperIconEnabled);
        // GetColorU32 has to be called inside the disabled pair: that is where the lowered alpha
        // gets into the colour.
        drawList->AddText(GetFont(), smallSize, position, GetColorU32(ImGuiCol_Text), upperIcon);
        EndDisabled();
    }
    if (lowerIcon != nullptr) {
        BeginDisabled(!lowerIconEnabled);
        // Starts half a frame height below the first icon, so the two small icons stack within the
        // row.
        drawList->AddText(GetFont(), smallSize, position + ImVec2(0.0f, GetFrameHeight() * 0.5f),
                          GetColorU32(ImGuiCol_Text), lowerIcon);
        EndDisabled();
    }
    PopID();
    return clicked;
}

bool MenuItemToggle(const char* labelOn, const char* labelOff, bool toggled, const char* shortcut, bool enabled) {
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) {
        return false;
    }
    const ImGuiStyle& style = GetStyle();
    // The id comes from labelOn whichever label is shown, so the item stays the same item for
    // ImGui when it toggles.
    PushID(labelOn);
    BeginDisabled(!enabled);
    const char* shown = toggled ? labelOn : labelOff;
    // Measures both labels, so the menu does not change its width when the state flips.
    float labelWidth = std::max(CalcTextSize(labelOn, nullptr, true).x, CalcTextSize(labelOff, nullptr, true).x);
    ImVec2 position = window->DC.CursorPos;
    const ImGuiSelectableFlags flags = ImGuiSelectableFlags_SelectOnRelease | ImGuiSelectableFlags_SetNavIdOnHover;
    bool pressed = false;
    // Vertical means inside an opened menu; the other branch is for an item placed directly in a
    // menu bar, where the shortcut is not drawn.
    if (window->DC.LayoutType == ImGuiLayoutType_Vertical) {
        float shortcutWidth = shortcut != nullptr && shortcut[0] != '\0' ? CalcTextSize(shortcut).x : 0.0f;
        float markWidth = std::floor(GetFontSize() * 1.2f);
        // Declares the icon, label, shortcut and mark widths to the menu's shared columns, which
        // line up the shortcuts of its items. The return value is the total width.
        float width = window->DC.MenuColumns.DeclColumns(0.0f, labelWidth, shortcutWidth, markWidth);
        // The spare width of the menu, added to the shortcut's offset so that it moves out to the
        // right.
        float stretch = std::max(0.0f, GetContentRegionAvail().x - width);
        pressed = Selectable("", false, flags | ImGuiSelectableFlags_SpanAvailWidth, ImVec2(width, 0.0f));
        RenderText(position + ImVec2(window->DC.MenuColumns.OffsetLabel, 0.0f), shown);
        if (shortcutWidth > 0.0f) {
            PushStyleColor(ImGuiCol_Text, GetStyleColorVec4(ImGuiCol_TextDisabled));
            RenderText(position + ImVec2(window->DC.MenuColumns.OffsetShortcut + stretch, 0.0f), shortcut, nullptr,
                       false);
            PopStyleColor();
        }
    } else {
        float baseOffset = window->DC.CurrLineTextBaseOffset;
        // Half of the item spacing goes before the item, and the last line of this branch takes
        // the same half off again. The position is read after the shift so that the text moves
        // with it.
        window->DC.CursorPos.x += std::floor(style.ItemSpacing.x * 0.5f);
        position = window->DC.CursorPos;
        PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x * 2.0f, style.ItemSpacing.y));
        pressed = Selectable("", false, flags, ImVec2(labelWidth, 0.0f));
        PopStyleVar();
        RenderText(position + ImVec2(window->DC.MenuColumns.OffsetLabel, baseOffset), shown);
        window->DC.CursorPos.x += std::floor(style.ItemSpacing.x * -0.5f);
    }
    EndDisabled();
    PopID();
    return pressed && enabled;
}

void ImageOnCheckerboard(ImTextureID texture, ImVec2 size, ImVec2 uv0, ImVec2 uv1, ImVec4 borderColor,
                         float cellSize) {
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) {
        return;
    }
    ImRect rect(window->DC.CursorPos, window->DC.CursorPos + size);
    ItemSize(rect);
    if (!ItemAdd(rect, 0)) {
        return;
    }
    bool bordered = borderColor.w > 0.0f;
    ImRect inner = rect;
    if (bordered) {
        // The image shrinks by a pixel on each side and the item keeps its size: a bordered 100 by
        // 100 image fills 98 by 98.
        inner.Expand(-1.0f);
    }
    ImDrawList* drawList = window->DrawList;
    if (texture != nullptr) {
        // The cells go in first, so they show through where the texture is transparent. Without a
        // texture the area is filled black instead.
        DrawCheckerboard(drawList, inner.Min, inner.Max, cellSize);
        drawList->AddImage(texture, inner.Min, inner.Max, uv0, uv1, IM_COL32_WHITE);
    } else {
        drawList->AddRectFilled(inner.Min, inner.Max, IM_COL32_BLACK, 0.0f, ImDrawFlags_RoundCornersAll);
    }
    if (bordered) {
        drawList->AddRect(rect.Min, rect.Max, ColorConvertFloat4ToU32(borderColor), 0.0f, 0, 1.0f);
    }
}

bool ImagePivot(const char* label, ImTextureID texture, ImVec2 size, ImVec2 uv0, ImVec2 uv1, float cellSize,
                ImVec2& pivot) {
    if (GetCurrentWindow()->SkipItems) {
        return false;
    }
    bool setting = false;
    // With no padding the child's cursor starts at its corner, so the margin of one tenth below is
    // exact.
    PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    if (BeginChildFrame(GetID(label), size, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        ImDrawList* drawList = GetWindowDrawList();
        ImVec2 imageSize = size * 0.8f;
        ImVec2 min = GetCursorScreenPos() + size * 0.1f;
        ImVec2 max = min + imageSize;
        // The size test comes before the divisions by the image size, so an empty image leaves the
        // pivot alone.
        if (IsWindowHovered() && IsMouseDown(ImGuiMouseButton_Left) && imageSize.x > 0.0f && imageSize.y > 0.0f) {
            ImVec2 mouse = GetIO().MousePos;
            // The pivot is 0 at the image's centre and runs from -0.5 to 0.5, with y down. With
            // the image starting at 100 and 80 wide, a pointer at 120 gives 20 / 80 - 0.5 = -0.25.
            // A press in the margin lands on the nearest edge.
            pivot = ImVec2(ImClamp((mouse.x - min.x) / imageSize.x - 0.5f, -0.5f, 0.5f),
                           ImClamp((mouse.y - min.y) / imageSize.y - 0.5f, -0.5f, 0.5f));
            setting = true;
        }
        if (cellSize > 0.0f) {
            DrawCheckerboard(drawList, min, max, cellSize);
        }
        if (texture != nullptr) {
            drawList->AddImage(texture, min, max, uv0, uv1, IM_COL32_WHITE);
        }
        drawList->AddRect(min - ImVec2(1.0f, 1.0f), max + ImVec2(1.0f, 1.0f), GetColorU32(ImGuiCol_Border), 0.0f, 0,
                          1.0f);
        // Opaque red, as red is the lowest byte.
        constexpr ImU32 markerColor = 0xff0000ff;
        // The reverse of the mapping above, so the marker sits under the pointer: -0.25 gives 100
        // + 0.25 * 80 = 120.
        auto at = [&](float x, float y) { return ImVec2(min.x + (x + 0.5f) * imageSize.x, min.y + (y + 0.5f) * imageSize.y); };
        drawList->AddCircle(at(pivot.x, pivot.y), 0.1f * size.x, markerColor, 32, 1.0f);
        drawList->AddLine(at(pivot.x - 0.03f, pivot.y), at(pivot.x + 0.03f, pivot.y), markerColor, 1.0f);
        drawList->AddLine(at(pivot.x, pivot.y - 0.03f), at(pivot.x, pivot.y + 0.03f), markerColor, 1.0f);
    }
    // Outside the if, because a child has to be ended even when its begin returned false.
    EndChildFrame();
    PopStyleVar();
    return setting;
}

void Spinner(float radius, ImU32 color, float thickness) {
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) {
        return;
    }
    const ImGuiStyle& style = GetStyle();
    ImVec2 position = window->DC.CursorPos;
    ImRect bounds(position, ImVec2(position.x + radius * 2.0f, position.y + (radius + style.FramePadding.y) * 2.0f));
    ItemSize(bounds, style.FramePadding.y);
    if (!ItemAdd(bounds, 0)) {
        return;
    }
    constexpr int pointCount = 30;
    constexpr float turn = 2.0f * pi;
    float time = static_cast<float>(GetTime());
    // A whole number of steps from 0 to 25, swinging with time. It moves the start of the arc, so
    // the arc grows and shrinks.
    float start = std::floor(std::fabs(std::sin(time * 1.8f) * 25.0f));
    float minAngle = start * turn / static_cast<float>(pointCount);
    // A step is 12 degrees, so the arc ends at 27 * 12 = 324 degrees. With a start between 0 and
    // 300 its length varies from 324 down to 24, and it never vanishes.
    float maxAngle = turn * 27.0f / static_cast<float>(pointCount);
    ImVec2 centre(position.x + radius, position.y + radius + style.FramePadding.y);
    // Points are appended to the draw list's current path, so leftovers from earlier drawing would
    // join the arc.
    window->DrawList->PathClear();
    for (int i = 0; i < pointCount; ++i) {
        // Spreads the points over the present length, and time * 8 turns the whole arc by 8
        // radians a second.
        float angle = minAngle + (static_cast<float>(i) / pointCount) * (maxAngle - minAngle) + time * 8.0f;
        window->DrawList->PathLineTo(ImVec2(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius));
    }
    window->DrawList->PathStroke(color, 0, thickness);
    window->DrawList->PathClear();
}

bool ImageResolutionSelection(const char* label, std::uint32_t& width, std::uint32_t& height, std::uint32_t minimum,
                              std::uint32_t maximum,
                              const std::vector<std::pair<std::uint32_t, std::uint32_t>>& presets,
                              const std::vector<std::string>& presetNames, float totalWidth, float presetComboWidth) {
    const float spacing = GetStyle().ItemInnerSpacing.x;
    const float fieldWidth = 0.5f * (totalWidth - presetComboWidth - spacing);
    PushID(label);
    bool changed = resolutionField("##x", width, fieldWidth, minimum, maximum);
    SameLine(0.0f, spacing);
    // Uses |= so that the height field is drawn even when the width has just changed.
    changed |= resolutionField("##y", height, fieldWidth, minimum, maximum);
    SameLine(0.0f, spacing);
    SetNextItemWidth(presetComboWidth);
    bool picked = false;
    if (BeginCombo("##preset", "", ImGuiComboFlags_NoPreview)) {
        // A preset needs both a size and a name, so the shorter list sets the number of rows.
        std::size_t count = std::min(presets.size(), presetNames.size());
        for (std::size_t index = 0; index < count && index < INT_MAX; ++index) {
            PushID(static_cast<int>(index));
            if (Selectable(presetNames[index].c_str(), false)) {
                // Presets obey the same limits as typing: 8192 with a maximum of 4096 becomes
                // 4096. The inner max keeps the bounds in order for std::clamp.
                width = std::clamp(presets[index].first, minimum, std::max(minimum, maximum));
                height = std::clamp(presets[index].second, minimum, std::max(minimum, maximum));
                // Picking a preset is reported even when it equals the present size.
                picked = true;
            }
            PopID();
        }
        EndCombo();
    }
    PopID();
    return picked || changed;
}

void ItemTooltip(const char* title, const char* text) {
    // The item under the pointer and since when it has been there, in this context's frames.
    struct Hover {
        ImGuiContext* context = nullptr;
        ImGuiID item = 0;
        int frame = -1;
        double since = 0.0;
    };
    // One record is enough, since it follows only the item that is hovered at the moment.
    static Hover hover;
    if (!IsItemHovered()) {
        return;
    }
    ImGuiContext& g = *GImGui;
    ImGuiID item = GetItemID();
    if (item == 0) {
        // Text and images have no id: their rectangle names them.
        item = ImHashData(&g.LastItemData.Rect, sizeof(ImRect), GetCurrentWindow()->ID);
    }
    double now = GetTime();
    // The wait starts over for another context or item, or when the item was not hovered in the
    // previous frame. A second call for the same item in one frame also restarts it, so call this
    // once per item and frame.
    if (hover.context != &g || hover.item != item || hover.frame != g.FrameCount - 1) {
        hover = Hover{&g, item, g.FrameCount, now};
    }
    hover.frame = g.FrameCount;
    if (now - hover.since < itemTooltipDelay) {
        return;
    }
    // Fixes the width at 30 font sizes, 480 pixels for a 16 pixel font; a height of 0 lets the
    // tooltip fit its text.
    SetNextWindowSize(ImVec2(30.0f * GetFontSize(), 0.0f));
    BeginTooltip();
    // Both texts are read as C strings and must not be null.
    std::string shown = std::string(title) + " " + text;
    // Zero wraps the text at the window's edge, which is the width set above.
    PushTextWrapPos(0.0f);
    TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
    PopTextWrapPos();
    EndTooltip();
}

}
