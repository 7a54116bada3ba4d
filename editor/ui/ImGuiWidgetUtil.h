#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

// The editor's own widgets, beside Dear ImGui's. Immediate-mode functions: call them once per
// frame on the main thread between the frame's begin and render; each result describes the
// frame of the call.
//
// Every numeric widget refuses a typed value that is not finite ("nan", "inf", "1e999"): the
// value stays and no change is reported. Dragging changes a value at once; typed text reaches it
// when the edit ends, however it ends (Enter, Tab, Shift+Tab, a click anywhere) but Escape, which
// keeps the value: the field's next call reports it. Rows built from names (combo items,
// presets) push their index before the name, so repeated names and names holding "##" stay
// apart.
namespace ImGui {

// Picks among the items; true when an item other than the current one was picked, which then
// becomes the current index. A null index lists the items and never reports a change.
bool Combo(const char* label, int* currentIndex, const char* previewText, const std::vector<std::string>& items,
           ImGuiComboFlags flags = 0);
// The preview is the current item, empty for a null index or one outside the list.
bool Combo(const char* label, int* currentIndex, const std::vector<std::string>& items, ImGuiComboFlags flags = 0);
// As Combo, each row with its icon (one icon per item) in front.
bool ComboWithIcons(const char* label, int* currentIndex, const char* previewText,
                    const std::vector<std::string>& items, const std::vector<std::string>& icons,
                    ImGuiComboFlags flags = 0);
// The preview is the current icon, two blanks and the current item.
bool ComboWithIcons(const char* label, int* currentIndex, const std::vector<std::string>& items,
                    const std::vector<std::string>& icons, ImGuiComboFlags flags = 0);

ImU32 ReplaceAlpha(ImU32 color, std::uint8_t alpha);

// A label aligned to the frame padding of the controls, staying on the line.
void TextPrefix(const char* text);
// Plain text, underlined while hovered; true when clicked with the left button.
bool Link(const char* text, ImU32 underlineColor, float underlineThickness);

// Text that turns into a text field on a double click; true when Enter confirmed the edit.
// Escape ends the edit and keeps the text. The buffer form edits the buffer as the user types.
bool TextInput(char* buffer, std::size_t bufferSize);
// The string changes only on a confirmed edit, and only to a whole, valid, non-empty name: an
// edit that would store replacement characters for characters the 16-bit text field can not
// hold (beyond U+FFFF) is refused and the name stays as it was.
bool TextInput(std::string& text);

bool InputTextMultilineWithHint(const char* label, const char* hint, char* buffer, std::size_t bufferSize,
                                ImVec2 size = ImVec2(0.0f, 0.0f), ImGuiInputTextFlags flags = 0,
                                ImGuiInputTextCallback callback = nullptr, void* userData = nullptr);
// A text field with a square button at its right end; buttonPressed receives the button's result.
bool InputTextWithButton(const char* label, const char* buttonLabel, char* buffer, std::size_t bufferSize,
                         bool& buttonPressed, ImGuiInputTextFlags flags = 0,
                         ImGuiInputTextCallback callback = nullptr, void* userData = nullptr);
bool InputTextWithButton(const char* label, const char* buttonLabel, std::string& text, bool& buttonPressed,
                         ImGuiInputTextFlags flags = 0, ImGuiInputTextCallback callback = nullptr,
                         void* userData = nullptr);

bool Button(const char* label, bool enabled, ImVec2 size = ImVec2(0.0f, 0.0f));
// alignment 0 left, 0.5 centre, 1 right of the available width.
bool ButtonCenteredOnLine(const char* label, float alignment = 0.5f);
bool ToggleButton(const char* label, bool toggled, bool enabled = true, ImVec2 size = ImVec2(0.0f, 0.0f));
// True while a drag that started on the button moves beyond the drag threshold; the flag holds
// whether the button is held. A null flag gives a button that never drags.
bool DragButton(const char* label, bool* dragging, bool enabled = true, ImVec2 size = ImVec2(0.0f, 0.0f));
// A vertical tab whose label reads upwards.
bool TabButton(const char* label, bool selected, bool enabled = true);

// A number typed into a field belongs to the field's id and to the owner current when the edit
// began (0 outside any). A window that shows the fields of one object at a time under the same
// ids names that object as the owner around them, and a number typed for one object is then never
// applied to another drawn there later.
void PushTypedNumberOwner(std::uint64_t owner);
void PopTypedNumberOwner();
// Whether a field of that owner holds a typed number: its edit is open, or it ended and the
// field has not been drawn since to apply it.
bool IsTypedNumberHeld(std::uint64_t owner);

// A drag field on a double; with AlwaysClamp typed values are clamped too.
bool DragDouble(const char* label, double& value, double speed, double minimum, double maximum,
                const char* format = "%.3f", ImGuiSliderFlags flags = 0);
// N drag fields side by side, each refusing a non-finite value as DragDouble does.
bool DragDoubleN(const char* label, double* values, int components, double speed, double minimum, double maximum,
                 const char* format = "%.3f", ImGuiSliderFlags flags = 0);
// A drag field on an integer of ImGui's data type (S8 to U64), in place of DragScalar. Typed
// text is read as a number ("-5", "1e38", "4294967297") and then clamped into [minimum,
// maximum] (null for the type's own limit), so a sign never wraps around and an exponent is
// never cut out of the number; text that is no number keeps the value. The format's integer
// conversion ("%u", "%d", "%lld") is shown without decimals.
bool DragInteger(const char* label, ImGuiDataType type, void* value, float speed, const void* minimum,
                 const void* maximum, const char* format, ImGuiSliderFlags flags = 0);
bool DragIntegerN(const char* label, ImGuiDataType type, void* values, int components, float speed,
                  const void* minimum, const void* maximum, const char* format, ImGuiSliderFlags flags = 0);
// Shows and edits a fraction as a percentage.
bool DragPercentage(const char* label, double& fraction, double speed, double minimum, double maximum,
                    ImGuiSliderFlags flags = 0);
// Degrees, with a dial whose needle points up at 0 and turns counter-clockwise as the angle grows.
bool DragAngle(const char* label, double& degrees, double speed, double minimum, double maximum,
               const char* format = "%.1f deg", ImGuiSliderFlags flags = 0);
bool DragAngleN(const char* label, double* degrees, int components, double speed, double minimum, double maximum,
                const char* format = "%.1f deg", ImGuiSliderFlags flags = 0);
// An angular range in degrees, with a dial showing a sector of that width centred upwards.
bool DragRange(const char* label, double& degrees, double speed, double minimum, double maximum,
               const char* format = "%.1f deg", ImGuiSliderFlags flags = 0);
bool DragRangeN(const char* label, double* degrees, int components, double speed, double minimum, double maximum,
                const char* format = "%.1f deg", ImGuiSliderFlags flags = 0);

bool SelectableWithIcon(const char* label, const char* icon, bool selected, bool iconEnabled = true,
                        ImGuiSelectableFlags flags = 0);
bool SelectableWithDoubleIcon(const char* label, const char* upperIcon, const char* lowerIcon, bool selected,
                              bool upperIconEnabled = true, bool lowerIconEnabled = true,
                              ImGuiSelectableFlags flags = 0);

// Tree nodes with an icon; the node's own id is "##node", so callers push an id around each.
bool TreeNodeIcon(const char* icon, const char* label, ImGuiTreeNodeFlags flags = 0);
// A node whose name turns into a text field on a double click; renameConfirmed receives whether
// Enter confirmed a rename in this frame. The suffix is drawn in the disabled text colour.
bool TreeNodeInput(ImGuiTreeNodeFlags flags, const char* icon, const char* suffix, char* buffer,
                   std::size_t bufferSize, bool* renameConfirmed);
// The name changes only on a confirmed rename, under the rules of the string TextInput.
bool TreeNodeInput(ImGuiTreeNodeFlags flags, const char* icon, const char* suffix, std::string& name,
                   bool& renameConfirmed);

// A menu item showing one of two labels, as wide as the wider of them.
bool MenuItemToggle(const char* labelOn, const char* labelOff, bool toggled, const char* shortcut = nullptr,
                    bool enabled = true);

// A fixed-size image over a checkerboard; no texture gives an opaque black rectangle.
void ImageOnCheckerboard(ImTextureID texture, ImVec2 size, ImVec2 uv0 = ImVec2(0.0f, 0.0f),
                         ImVec2 uv1 = ImVec2(1.0f, 1.0f), ImVec4 borderColor = ImVec4(0.0f, 0.0f, 0.0f, 0.0f),
                         float cellSize = 8.0f);
// Picks a pivot in [-0.5, 0.5] on both axes, (0, 0) at the image's centre and y down; true while
// it is being set with the mouse.
bool ImagePivot(const char* label, ImTextureID texture, ImVec2 size, ImVec2 uv0, ImVec2 uv1, float cellSize,
                ImVec2& pivot);

// The busy indicator: an arc that spins while its length swings. An item of
// 2 x radius by 2 x (radius + frame padding y); colour packed with red in the lowest byte.
void Spinner(float radius, ImU32 color, float thickness);

// Width and height fields with a preset list; values stay within [minimum, maximum]. True when a
// field changed or a preset was picked.
bool ImageResolutionSelection(const char* label, std::uint32_t& width, std::uint32_t& height, std::uint32_t minimum,
                              std::uint32_t maximum,
                              const std::vector<std::pair<std::uint32_t, std::uint32_t>>& presets,
                              const std::vector<std::string>& presetNames, float totalWidth, float presetComboWidth);

// How long the pointer rests on an item before ItemTooltip shows (this ImGui has no hover delay).
inline constexpr double itemTooltipDelay = 0.4;
// The title and the wrapped text in a tooltip once the last item has been hovered for the delay.
void ItemTooltip(const char* title, const char* text);

}
