/*
 * Checks what the three themes write into the styles of ImGui, the node editor and the dock layer.
 * Tables hold the expected colours for each theme, and one shared table holds the sizes. The first
 * test applies each theme to new styles and walks the tables, finding ImGui's fields by name. The
 * second applies a theme over styles that were already changed and compares the result with the
 * same theme on new ones. The last calls a theme without arguments and reads the current styles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <imgui.h>

#include "editor/dock/DockStyle.h"
#include "editor/nodeeditor/NodeEditorStyle.h"
#include "editor/ui/ImGuiStyleUtil.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::ui {
namespace {

// One expected colour with channels from 0 to 1. The name must be spelled as
// ImGui::GetStyleColorName returns it, except for the two docking names, which the first test
// picks out itself.
struct NamedColor {
    const char* name;
    float r, g, b, a;
};

// One expected node editor colour with channels from 0 to 255. The index is the position in the
// node style's colour array, since these colours are found by number and not by name.
struct PackedColor {
    int index;
    unsigned r, g, b, a;
};

// The themes' colours as the editor's design gives them, by ImGui colour name; the two
// docking colours belong to the dock layer's style.
const std::vector<NamedColor> darkColors{
    {"Text", 1, 1, 1, 1},
    {"TextDisabled", 0.5, 0.5, 0.5, 1},
    {"WindowBg", 0.1, 0.1, 0.1, 1},
    {"ChildBg", 0, 0, 0, 0},
    {"PopupBg", 0.19, 0.19, 0.19, 1},
    {"Border", 0.34, 0.34, 0.34, 0.29},
    {"BorderShadow", 0, 0, 0, 0.24},
    {"FrameBg", 0.05, 0.05, 0.05, 0.54},
    {"FrameBgHovered", 0.19, 0.19, 0.19, 0.54},
    {"FrameBgActive", 0.2, 0.22, 0.23, 1},
    {"TitleBg", 0.06, 0.06, 0.06, 1},
    {"TitleBgActive", 0.06, 0.06, 0.06, 1},
    {"TitleBgCollapsed", 0.06, 0.06, 0.06, 1},
    {"MenuBarBg", 0.06, 0.06, 0.06, 1},
    {"ScrollbarBg", 0.05, 0.05, 0.05, 0.54},
    {"ScrollbarGrab", 0.34, 0.34, 0.34, 0.54},
    {"ScrollbarGrabHovered", 0.4, 0.4, 0.4, 0.54},
    {"ScrollbarGrabActive", 0.56, 0.56, 0.56, 0.54},
    {"CheckMark", 0.33, 0.67, 0.86, 1},
    {"SliderGrab", 0.34, 0.34, 0.34, 0.54},
    {"SliderGrabActive", 0.56, 0.56, 0.56, 0.54},
    {"Button", 0.05, 0.05, 0.05, 0.54},
    {"ButtonHovered", 0.19, 0.19, 0.19, 0.54},
    {"ButtonActive", 0.2, 0.22, 0.23, 1},
    {"Header", 0, 0, 0, 0.52},
    {"HeaderHovered", 0, 0, 0, 0.36},
    {"HeaderActive", 0.2, 0.22, 0.23, 0.33},
    {"Separator", 0.28, 0.28, 0.28, 0.29},
    {"SeparatorHovered", 0.44, 0.44, 0.44, 0.29},
    {"SeparatorActive", 0.4, 0.44, 0.47, 1},
    {"ResizeGrip", 0.28, 0.28, 0.28, 0.29},
    {"ResizeGripHovered", 0.44, 0.44, 0.44, 0.29},
    {"ResizeGripActive", 0.4, 0.44, 0.47, 1},
    {"Tab", 0, 0, 0, 0},
    {"TabHovered", 0.14, 0.14, 0.14, 1},
    {"TabActive", 0.1, 0.1, 0.1, 1},
    {"TabUnfocused", 0, 0, 0, 0},
    {"TabUnfocusedActive", 0.1, 0.1, 0.1, 1},
    {"DockingPreview", 0.33, 0.67, 0.86, 1},
    {"DockingEmptyBg", 0.1, 0.1, 0.1, 1},
    {"PlotLines", 0.86, 0.67, 0.33, 1},
    {"PlotLinesHovered", 0.86, 0.67, 0.33, 1},
    {"PlotHistogram", 0.86, 0.67, 0.33, 1},
    {"PlotHistogramHovered", 0.86, 0.67, 0.33, 1},
    {"TableHeaderBg", 0, 0, 0, 0.52},
    {"TableBorderStrong", 0, 0, 0, 0.52},
    {"TableBorderLight", 0.28, 0.28, 0.28, 0.29},
    {"TableRowBg", 0, 0, 0, 0},
    {"TableRowBgAlt", 1, 1, 1, 0.06},
    {"TextSelectedBg", 0.2, 0.22, 0.23, 1},
    {"DragDropTarget", 0.33, 0.67, 0.86, 1},
    {"NavHighlight", 0, 0, 0, 0.36},
    {"NavWindowingHighlight", 1, 0, 0, 0.7},
    {"NavWindowingDimBg", 0, 0, 0, 0.35},
    {"ModalWindowDimBg", 0, 0, 0, 0.35},
};

// Many of these values are bytes divided by 255. WindowBg, for example, is 60, 63 and 65 over 255,
// the same colour as entry 0 of the Darcula node colours below. ChildBg repeats it with an alpha
// of 0, so a child window shows its parent's background.
const std::vector<NamedColor> darculaColors{
    {"Text", 1, 1, 1, 1},
    {"TextDisabled", 0.5, 0.5, 0.5, 1},
    {"WindowBg", 0.23529413, 0.24705884, 0.25490198, 1},
    {"ChildBg", 0.23529413, 0.24705884, 0.25490198, 0},
    {"PopupBg", 0.23529413, 0.24705884, 0.25490198, 0.94},
    {"Border", 0.33333334, 0.33333334, 0.33333334, 0.5},
    {"BorderShadow", 0.15686275, 0.15686275, 0.15686275, 0.25},
    {"FrameBg", 0.16862746, 0.16862746, 0.16862746, 0.54},
    {"FrameBgHovered", 0.453125, 0.67578125, 0.99609375, 0.67},
    {"FrameBgActive", 0.47058827, 0.47058827, 0.47058827, 0.67},
    {"TitleBg", 0.11, 0.12, 0.13, 1},
    {"TitleBgActive", 0.11, 0.12, 0.13, 1},
    {"TitleBgCollapsed", 0.11, 0.12, 0.13, 1},
    {"MenuBarBg", 0.11, 0.12, 0.13, 1},
    {"ScrollbarBg", 0.27058825, 0.28627452, 0.2901961, 0.6},
    {"ScrollbarGrab", 0.21960786, 0.30980393, 0.41960788, 0.51},
    {"ScrollbarGrabHovered", 0.21960786, 0.30980393, 0.41960788, 1},
    {"ScrollbarGrabActive", 0.13725491, 0.19215688, 0.2627451, 0.91},
    {"CheckMark", 0.9, 0.9, 0.9, 0.83},
    {"SliderGrab", 0.7, 0.7, 0.7, 0.62},
    {"SliderGrabActive", 0.3, 0.3, 0.3, 0.84},
    {"Button", 0.33333334, 0.3529412, 0.36078432, 0.49},
    {"ButtonHovered", 0.21960786, 0.30980393, 0.41960788, 1},
    {"ButtonActive", 0.13725491, 0.19215688, 0.2627451, 1},
    {"Header", 0.33333334, 0.3529412, 0.36078432, 0.49},
    {"HeaderHovered", 0.21960786, 0.30980393, 0.41960788, 1},
    {"HeaderActive", 0.21960786, 0.30980393, 0.41960788, 1},
    {"Separator", 0.31640625, 0.31640625, 0.31640625, 1},
    {"SeparatorHovered", 0.31640625, 0.31640625, 0.31640625, 1},
    {"SeparatorActive", 0.31640625, 0.31640625, 0.31640625, 1},
    {"ResizeGrip", 1, 1, 1, 0.85},
    {"ResizeGripHovered", 1, 1, 1, 0.6},
    {"ResizeGripActive", 1, 1, 1, 0.9},
    {"Tab", 0, 0, 0, 0},
    {"TabHovered", 0.13725491, 0.19215688, 0.2627451, 1},
    {"TabActive", 0.21960786, 0.30980393, 0.41960788, 1},
    {"TabUnfocused", 0, 0, 0, 0},
    {"TabUnfocusedActive", 0.21960786, 0.30980393, 0.41960788, 1},
    {"DockingPreview", 0.99609375, 0.67578125, 0.453125, 1},
    {"DockingEmptyBg", 0.23529413, 0.24705884, 0.25490198, 1},
    {"PlotLines", 0.86, 0.67, 0.33, 1},
    {"PlotLinesHovered", 0.86, 0.67, 0.33, 1},
    {"PlotHistogram", 0.86, 0.67, 0.33, 1},
    {"PlotHistogramHovered", 0.86, 0.67, 0.33, 1},
    {"TableHeaderBg", 0.33333334, 0.3529412, 0.36078432, 0.49},
    {"TableBorderStrong", 0.33333334, 0.33333334, 0.33333334, 0.5},
    {"TableBorderLight", 0.33333334, 0.33333334, 0.33333334, 0.5},
    {"TableRowBg", 0, 0, 0, 0},
    {"TableRowBgAlt", 1, 1, 1, 0.06},
    {"TextSelectedBg", 0.18431373, 0.39607847, 0.79215693, 0.9},
    {"DragDropTarget", 0.99609375, 0.67578125, 0.453125, 1},
    {"NavHighlight", 0.21960786, 0.30980393, 0.41960788, 1},
    {"NavWindowingHighlight", 1, 0, 0, 0.7},
    {"NavWindowingDimBg", 0, 0, 0, 0.35},
    {"ModalWindowDimBg", 0, 0, 0, 0.35},
};

// Unlike the two dark themes, this one gives child windows and inactive tabs an opaque background
// and the active title bar a shade of its own. WindowBg at 0.95 corresponds to the byte 242 in
// entry 0 of the light node colours.
const std::vector<NamedColor> lightColors{
    {"Text", 0.1, 0.1, 0.1, 1},
    {"TextDisabled", 0.6, 0.6, 0.6, 1},
    {"WindowBg", 0.95, 0.95, 0.95, 1},
    {"ChildBg", 0.9, 0.9, 0.9, 1},
    {"PopupBg", 0.98, 0.98, 0.98, 1},
    {"Border", 0.7, 0.7, 0.7, 1},
    {"BorderShadow", 0, 0, 0, 0},
    {"FrameBg", 0.85, 0.85, 0.85, 1},
    {"FrameBgHovered", 0.8, 0.8, 0.8, 1},
    {"FrameBgActive", 0.75, 0.75, 0.75, 1},
    {"TitleBg", 0.9, 0.9, 0.9, 1},
    {"TitleBgActive", 0.85, 0.85, 0.85, 1},
    {"TitleBgCollapsed", 0.9, 0.9, 0.9, 1},
    {"MenuBarBg", 0.95, 0.95, 0.95, 1},
    {"ScrollbarBg", 0.9, 0.9, 0.9, 1},
    {"ScrollbarGrab", 0.8, 0.8, 0.8, 1},
    {"ScrollbarGrabHovered", 0.75, 0.75, 0.75, 1},
    {"ScrollbarGrabActive", 0.7, 0.7, 0.7, 1},
    {"CheckMark", 0.55, 0.65, 0.55, 1},
    {"SliderGrab", 0.55, 0.65, 0.55, 1},
    {"SliderGrabActive", 0.6, 0.7, 0.6, 1},
    {"Button", 0.85, 0.85, 0.85, 1},
    {"ButtonHovered", 0.8, 0.8, 0.8, 1},
    {"ButtonActive", 0.75, 0.75, 0.75, 1},
    {"Header", 0.75, 0.75, 0.75, 1},
    {"HeaderHovered", 0.7, 0.7, 0.7, 1},
    {"HeaderActive", 0.65, 0.65, 0.65, 1},
    {"Separator", 0.6, 0.6, 0.6, 1},
    {"SeparatorHovered", 0.65, 0.65, 0.65, 1},
    {"SeparatorActive", 0.7, 0.7, 0.7, 1},
    {"ResizeGrip", 0.55, 0.65, 0.55, 1},
    {"ResizeGripHovered", 0.6, 0.7, 0.6, 1},
    {"ResizeGripActive", 0.65, 0.75, 0.65, 1},
    {"Tab", 0.85, 0.85, 0.85, 1},
    {"TabHovered", 0.8, 0.8, 0.8, 1},
    {"TabActive", 0.75, 0.75, 0.75, 1},
    {"TabUnfocused", 0.9, 0.9, 0.9, 1},
    {"TabUnfocusedActive", 0.75, 0.75, 0.75, 1},
    {"DockingPreview", 0.55, 0.65, 0.55, 1},
    {"DockingEmptyBg", 0.9, 0.9, 0.9, 1},
    {"PlotLines", 0.86, 0.67, 0.33, 1},
    {"PlotLinesHovered", 0.86, 0.67, 0.33, 1},
    {"PlotHistogram", 0.86, 0.67, 0.33, 1},
    {"PlotHistogramHovered", 0.86, 0.67, 0.33, 1},
    {"TableHeaderBg", 0.85, 0.85, 0.85, 1},
    {"TableBorderStrong", 0.7, 0.7, 0.7, 1},
    {"TableBorderLight", 0.7, 0.7, 0.7, 1},
    {"TableRowBg", 0, 0, 0, 0},
    {"TableRowBgAlt", 0, 0, 0, 0.03},
    {"TextSelectedBg", 0.26, 0.59, 0.98, 0.35},
    {"DragDropTarget", 0.26, 0.59, 0.98, 0.95},
    {"NavHighlight", 0.7, 0.7, 0.7, 1},
    {"NavWindowingHighlight", 0.7, 0.7, 0.7, 0.7},
    {"NavWindowingDimBg", 0.2, 0.2, 0.2, 0.2},
    {"ModalWindowDimBg", 0.2, 0.2, 0.2, 0.35},
};

// The node editors' colours, packed, in the order of their colour enumeration.
const std::vector<PackedColor> darkNodeColors{
    {0, 26, 26, 26, 255},
    {1, 51, 51, 51, 255},
    {2, 51, 51, 51, 255},
    {3, 128, 128, 128, 255},
    {4, 0, 0, 0, 0},
    {5, 0, 0, 0, 0},
    {6, 0, 0, 0, 0},
    {7, 128, 128, 128, 255},
    {8, 255, 255, 255, 255},
    {9, 255, 255, 255, 255},
    {10, 128, 128, 128, 255},
    {11, 255, 255, 255, 255},
    {12, 61, 133, 224, 30},
    {13, 61, 133, 224, 150},
    {14, 40, 40, 50, 200},
    {15, 200, 200, 200, 40},
    {16, 25, 25, 25, 150},
    {17, 25, 25, 25, 200},
    {18, 150, 150, 150, 100},
    {19, 150, 150, 150, 200},
    {20, 200, 200, 200, 100},
    {21, 200, 200, 200, 255},
    {22, 200, 200, 200, 255},
    {23, 200, 200, 200, 100},
    {24, 128, 128, 128, 255},
    {25, 255, 255, 255, 255},
    {26, 200, 200, 200, 25},
    {27, 200, 200, 200, 200},
};

// Differs from the dark table in entries 0 to 2 only; the rest is the same, so a change meant for
// both dark themes has to be made in both tables.
const std::vector<PackedColor> darculaNodeColors{
    {0, 60, 63, 65, 255},
    {1, 86, 89, 91, 255},
    {2, 86, 89, 91, 255},
    {3, 128, 128, 128, 255},
    {4, 0, 0, 0, 0},
    {5, 0, 0, 0, 0},
    {6, 0, 0, 0, 0},
    {7, 128, 128, 128, 255},
    {8, 255, 255, 255, 255},
    {9, 255, 255, 255, 255},
    {10, 128, 128, 128, 255},
    {11, 255, 255, 255, 255},
    {12, 61, 133, 224, 30},
    {13, 61, 133, 224, 150},
    {14, 40, 40, 50, 200},
    {15, 200, 200, 200, 40},
    {16, 25, 25, 25, 150},
    {17, 25, 25, 25, 200},
    {18, 150, 150, 150, 100},
    {19, 150, 150, 150, 200},
    {20, 200, 200, 200, 100},
    {21, 200, 200, 200, 255},
    {22, 200, 200, 200, 255},
    {23, 200, 200, 200, 100},
    {24, 128, 128, 128, 255},
    {25, 255, 255, 255, 255},
    {26, 200, 200, 200, 25},
    {27, 200, 200, 200, 200},
};

// Entries 4 to 6 are fully transparent here as in the other two tables, and the first test demands
// the same of the title bar colours. Entries 21 and 22 have a blue of 240 where the dark themes
// have 200, which lets the last test recognise this theme.
const std::vector<PackedColor> lightNodeColors{
    {0, 242, 242, 242, 255},
    {1, 214, 214, 214, 204},
    {2, 214, 214, 214, 204},
    {3, 128, 128, 128, 255},
    {4, 0, 0, 0, 0},
    {5, 0, 0, 0, 0},
    {6, 0, 0, 0, 0},
    {7, 110, 110, 110, 255},
    {8, 0, 120, 214, 51},
    {9, 0, 120, 214, 51},
    {10, 153, 153, 153, 102},
    {11, 0, 0, 0, 255},
    {12, 61, 133, 224, 30},
    {13, 61, 133, 224, 150},
    {14, 225, 225, 225, 255},
    {15, 180, 180, 180, 100},
    {16, 240, 240, 240, 150},
    {17, 240, 240, 240, 200},
    {18, 120, 120, 120, 100},
    {19, 120, 120, 120, 200},
    {20, 140, 140, 140, 100},
    {21, 200, 200, 240, 255},
    {22, 200, 200, 240, 255},
    {23, 140, 140, 140, 100},
    {24, 110, 110, 110, 255},
    {25, 0, 120, 214, 51},
    {26, 60, 60, 60, 25},
    {27, 60, 60, 60, 200},
};

using Theme = void (*)(ImGuiStyle*, nodeeditor::NodeEditorStyle*, dock::DockStyle*);

// Ties a theme function to its expected tables. The tables are pointed to and not copied; they
// live at namespace scope, so the pointers hold for the whole run.
struct ThemeCase {
    const char* name;
    // A function pointer does not carry default arguments, so a call through it must pass all
    // three styles. The calls without arguments are tested separately.
    Theme apply;
    const std::vector<NamedColor>* colors;
    const std::vector<PackedColor>* nodeColors;
};

// The first test runs once for each row. A further theme needs a row here and two complete tables,
// because the test checks the length of both.
const ThemeCase themes[] = {
    {"Dark", ImGui::ThemeDark, &darkColors, &darkNodeColors},
    {"Darcula", ImGui::ThemeDarcula, &darculaColors, &darculaNodeColors},
    {"Light", ImGui::ThemeLight, &lightColors, &lightNodeColors},
};

// Every size of the style by name, so two styles are compared field by field.
struct NamedSize {
    // Must match the spelling used in themeSizes, where it serves as the key.
    const char* name;
    // Returns the field as a list of floats, so that single numbers, pairs, directions and
    // switches can all be compared by the same code.
    std::function<std::vector<float>(const ImGuiStyle&)> get;
};

// Horizontal part first, so an expected {6, 4} for FramePadding means 6 across and 4 down.
std::vector<float> pair(ImVec2 value) { return {value.x, value.y}; }

// Directions are turned into their enumeration number and switches into 1 or 0. The second test
// compares just the fields listed here, so a size added to ImGui's style needs a line of its own.
// AntiAliasedLinesUseTex has no expected value in themeSizes and is compared only between two
// styles.
const std::vector<NamedSize> sizes{
    {"Alpha", [](const ImGuiStyle& s) { return std::vector<float>{s.Alpha}; }},
    {"DisabledAlpha", [](const ImGuiStyle& s) { return std::vector<float>{s.DisabledAlpha}; }},
    {"WindowPadding", [](const ImGuiStyle& s) { return pair(s.WindowPadding); }},
    {"WindowRounding", [](const ImGuiStyle& s) { return std::vector<float>{s.WindowRounding}; }},
    {"WindowBorderSize", [](const ImGuiStyle& s) { return std::vector<float>{s.WindowBorderSize}; }},
    {"WindowMinSize", [](const ImGuiStyle& s) { return pair(s.WindowMinSize); }},
    {"WindowTitleAlign", [](const ImGuiStyle& s) { return pair(s.WindowTitleAlign); }},
    {"WindowMenuButtonPosition",
     [](const ImGuiStyle& s) { return std::vector<float>{static_cast<float>(s.WindowMenuButtonPosition)}; }},
    {"ChildRounding", [](const ImGuiStyle& s) { return std::vector<float>{s.ChildRounding}; }},
    {"ChildBorderSize", [](const ImGuiStyle& s) { return std::vector<float>{s.ChildBorderSize}; }},
    {"PopupRounding", [](const ImGuiStyle& s) { return std::vector<float>{s.PopupRounding}; }},
    {"PopupBorderSize", [](const ImGuiStyle& s) { return std::vector<float>{s.PopupBorderSize}; }},
    {"FramePadding", [](const ImGuiStyle& s) { return pair(s.FramePadding); }},
    {"FrameRounding", [](const ImGuiStyle& s) { return std::vector<float>{s.FrameRounding}; }},
    {"FrameBorderSize", [](const ImGuiStyle& s) { return std::vector<float>{s.FrameBorderSize}; }},
    {"ItemSpacing", [](const ImGuiStyle& s) { return pair(s.ItemSpacing); }},
    {"ItemInnerSpacing", [](const ImGuiStyle& s) { return pair(s.ItemInnerSpacing); }},
    {"CellPadding", [](const ImGuiStyle& s) { return pair(s.CellPadding); }},
    {"TouchExtraPadding", [](const ImGuiStyle& s) { return pair(s.TouchExtraPadding); }},
    {"IndentSpacing", [](const ImGuiStyle& s) { return std::vector<float>{s.IndentSpacing}; }},
    {"ColumnsMinSpacing", [](const ImGuiStyle& s) { return std::vector<float>{s.ColumnsMinSpacing}; }},
    {"ScrollbarSize", [](const ImGuiStyle& s) { return std::vector<float>{s.ScrollbarSize}; }},
    {"ScrollbarRounding", [](const ImGuiStyle& s) { return std::vector<float>{s.ScrollbarRounding}; }},
    {"GrabMinSize", [](const ImGuiStyle& s) { return std::vector<float>{s.GrabMinSize}; }},
    {"GrabRounding", [](const ImGuiStyle& s) { return std::vector<float>{s.GrabRounding}; }},
    {"LogSliderDeadzone", [](const ImGuiStyle& s) { return std::vector<float>{s.LogSliderDeadzone}; }},
    {"TabRounding", [](const ImGuiStyle& s) { return std::vector<float>{s.TabRounding}; }},
    {"TabBorderSize", [](const ImGuiStyle& s) { return std::vector<float>{s.TabBorderSize}; }},
    {"ColorButtonPosition",
     [](const ImGuiStyle& s) { return std::vector<float>{static_cast<float>(s.ColorButtonPosition)}; }},
    {"ButtonTextAlign", [](const ImGuiStyle& s) { return pair(s.ButtonTextAlign); }},
    {"SelectableTextAlign", [](const ImGuiStyle& s) { return pair(s.SelectableTextAlign); }},
    {"DisplayWindowPadding", [](const ImGuiStyle& s) { return pair(s.DisplayWindowPadding); }},
    {"DisplaySafeAreaPadding", [](const ImGuiStyle& s) { return pair(s.DisplaySafeAreaPadding); }},
    {"MouseCursorScale", [](const ImGuiStyle& s) { return std::vector<float>{s.MouseCursorScale}; }},
    {"AntiAliasedLines", [](const ImGuiStyle& s) { return std::vector<float>{s.AntiAliasedLines ? 1.0f : 0.0f}; }},
    {"AntiAliasedLinesUseTex",
     [](const ImGuiStyle& s) { return std::vector<float>{s.AntiAliasedLinesUseTex ? 1.0f : 0.0f}; }},
    {"AntiAliasedFill", [](const ImGuiStyle& s) { return std::vector<float>{s.AntiAliasedFill ? 1.0f : 0.0f}; }},
    {"CurveTessellationTol", [](const ImGuiStyle& s) { return std::vector<float>{s.CurveTessellationTol}; }},
    {"CircleTessellationMaxError",
     [](const ImGuiStyle& s) { return std::vector<float>{s.CircleTessellationMaxError}; }},
};

// The sizes every theme sets, and ImGui's defaults that stay.
const std::vector<std::pair<const char*, std::vector<float>>> themeSizes{
    {"WindowRounding", {2}},          {"WindowMinSize", {128, 128}},     {"ChildRounding", {2}},
    {"PopupRounding", {2}},           {"FramePadding", {6, 4}},          {"FrameRounding", {2}},
    {"FrameBorderSize", {1}},         {"ItemSpacing", {10, 4}},          {"IndentSpacing", {14}},
    {"ScrollbarRounding", {8}},       {"GrabRounding", {2}},             {"DisplayWindowPadding", {40, 40}},
    {"Alpha", {1}},                   {"DisabledAlpha", {0.6f}},         {"WindowPadding", {8, 8}},
    {"WindowBorderSize", {1}},        {"WindowTitleAlign", {0, 0.5f}},   {"WindowMenuButtonPosition", {0}},
    {"ChildBorderSize", {1}},         {"PopupBorderSize", {1}},          {"ItemInnerSpacing", {4, 4}},
    {"CellPadding", {4, 2}},          {"TouchExtraPadding", {0, 0}},     {"ColumnsMinSpacing", {6}},
    {"ScrollbarSize", {14}},          {"GrabMinSize", {12}},             {"LogSliderDeadzone", {4}},
    {"TabRounding", {4}},             {"TabBorderSize", {0}},            {"ColorButtonPosition", {1}},
    {"ButtonTextAlign", {0.5f, 0.5f}}, {"SelectableTextAlign", {0, 0}}, {"DisplaySafeAreaPadding", {3, 3}},
    {"MouseCursorScale", {1}},        {"AntiAliasedLines", {1}},         {"AntiAliasedFill", {1}},
    {"CurveTessellationTol", {1.25f}}, {"CircleTessellationMaxError", {0.3f}},
};

// Finds the accessor for a name from themeSizes by a linear search. The returned reference points
// into the table above and stays valid for the whole run.
const NamedSize& sizeNamed(const char* name) {
    for (const NamedSize& size : sizes) {
        // Both sides are C strings, so == would compare addresses and not the text.
        if (std::strcmp(size.name, name) == 0) {
            return size;
        }
    }
    // A name without an accessor, such as a misspelt one in themeSizes, ends the test with that
    // name as the message instead of being passed over.
    throw std::runtime_error(name);
}

// Turns a colour name into its place in ImGuiStyle::Colors. Going by name keeps the tables
// independent of the order of ImGui's enumeration.
int colorIndex(const char* name) {
    for (int index = 0; index < ImGuiCol_COUNT; ++index) {
        if (std::strcmp(ImGui::GetStyleColorName(index), name) == 0) {
            return index;
        }
    }
    // Not a valid index: the caller has to check for it before reading the colour array.
    return -1;
}

// EXPECT_FLOAT_EQ allows a difference of a few units in the last place, so the decimals in the
// tables need not be the exact floats. The four checks do not stop the test, so each wrong channel
// is reported; the caller's trace says which theme and colour it belongs to.
void expectColor(const ImVec4& actual, const NamedColor& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.r);
    EXPECT_FLOAT_EQ(actual.y, expected.g);
    EXPECT_FLOAT_EQ(actual.z, expected.b);
    EXPECT_FLOAT_EQ(actual.w, expected.a);
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own headless
// ImGui.
class ThemeTest : public ::testing::Test {
protected:
    // Needed even where a test passes its own styles, and above all by the last test, since
    // ImGui::GetStyle works on the current context.
    lumeditor::test::HeadlessImGui imgui;
};

TEST_F(ThemeTest, EveryThemeSetsItsColoursByNameAndTheSharedSizes) {
    for (const ThemeCase& theme : themes) {
        SCOPED_TRACE(theme.name);
        // A new ImGuiStyle already holds ImGui's default sizes and its own dark colours. That is
        // why the sizes a theme leaves alone can be checked too, and why a colour it forgot would
        // show up as ImGui's default.
        ImGuiStyle style;
        nodeeditor::NodeEditorStyle nodeStyle;
        dock::DockStyle dockStyle;
        theme.apply(&style, &nodeStyle, &dockStyle);
        // 53 colours of ImGui and the two of the dock layer.
        ASSERT_EQ(theme.colors->size(), 55u);
        // Counts only the colours found in ImGui's own style; the two docking colours go to the
        // other branches and are left out.
        int imguiColors = 0;
        for (const NamedColor& color : *theme.colors) {
            SCOPED_TRACE(color.name);
            if (std::strcmp(color.name, "DockingPreview") == 0) {
                expectColor(dockStyle.previewColor, color);
            } else if (std::strcmp(color.name, "DockingEmptyBg") == 0) {
                expectColor(dockStyle.emptyBackgroundColor, color);
            } else {
                int index = colorIndex(color.name);
                // Stops before the index is used, as -1 would read in front of the array.
                ASSERT_GE(index, 0);
                expectColor(style.Colors[index], color);
                ++imguiColors;
            }
        }
        // With each name listed once, equal counts mean that no ImGui colour lacks an expected
        // value. A colour added to ImGui's enumeration makes this fail until the tables have it.
        EXPECT_EQ(imguiColors, ImGuiCol_COUNT);
        for (const auto& [name, value] : themeSizes) {
            SCOPED_TRACE(name);
            // For "ItemSpacing" this calls the accessor of that name and gets {10, 4}, which is
            // then compared one axis at a time.
            std::vector<float> actual = sizeNamed(name).get(style);
            // Guards the loop below: an expected value with two numbers for a field with one would
            // read past the end.
            ASSERT_EQ(actual.size(), value.size());
            for (std::size_t axis = 0; axis < value.size(); ++axis) {
                EXPECT_FLOAT_EQ(actual[axis], value[axis]);
            }
        }
        // The table must be as long as the node editor's colour enumeration. Its rows run from 0
        // to 27, so the index below stays within the array.
        ASSERT_EQ(theme.nodeColors->size(), static_cast<std::size_t>(nodeeditor::nodeEditorColorCount));
        for (const PackedColor& color : *theme.nodeColors) {
            SCOPED_TRACE(color.index);
            // Packed colours are whole numbers, so they are compared exactly.
            EXPECT_EQ(nodeStyle.colors[static_cast<std::size_t>(color.index)], IM_COL32(color.r, color.g, color.b, color.a));
        }
        // Node titles show on the node background.
        for (auto title : {nodeeditor::NodeEditorColor::titleBar, nodeeditor::NodeEditorColor::titleBarHovered,
                           nodeeditor::NodeEditorColor::titleBarSelected}) {
            // Alpha is the top byte of a packed colour. Shifting by its position drops the other
            // three channels, so the check is about transparency alone and any hidden red, green
            // or blue would pass.
            EXPECT_EQ(nodeStyle.color(title) >> IM_COL32_A_SHIFT, 0u);
        }
        EXPECT_EQ(nodeStyle.gridSpacing, 32.0f);
        // Compared for equality and not bit by bit, so a further flag set by a theme fails as
        // well.
        EXPECT_EQ(nodeStyle.flags, nodeeditor::nodeEditorStyleNodeOutline | nodeeditor::nodeEditorStyleGridLines);
    }
}

TEST_F(ThemeTest, AThemeAfterAnotherOrAfterHandChangesEqualsAFreshOne) {
    // Holds a step that leaves the styles in a used state and the theme applied on top of it.
    struct Case {
        const char* name;
        std::function<void(ImGuiStyle&, nodeeditor::NodeEditorStyle&, dock::DockStyle&)> before;
        Theme apply;
    };
    // The first two rows catch a value that one theme sets and the next leaves standing. The third
    // does the same for single fields changed by hand.
    const Case cases[] = {
        {"Light after Dark",
         [](ImGuiStyle& s, nodeeditor::NodeEditorStyle& n, dock::DockStyle& d) { ImGui::ThemeDark(&s, &n, &d); },
         ImGui::ThemeLight},
        {"Dark after Darcula",
         [](ImGuiStyle& s, nodeeditor::NodeEditorStyle& n, dock::DockStyle& d) { ImGui::ThemeDarcula(&s, &n, &d); },
         ImGui::ThemeDark},
        {"Darcula after hand changes",
         [](ImGuiStyle& s, nodeeditor::NodeEditorStyle& n, dock::DockStyle& d) {
             // These values differ from what the Darcula theme gives. TabRounding matters most
             // here: its expected 4 is ImGui's default, so the theme has to put it back and cannot
             // simply leave it as it is.
             s.ItemSpacing = ImVec2(30.0f, 30.0f);
             s.TabRounding = 9.0f;
             s.Colors[ImGuiCol_Text] = ImVec4(1.0f, 0.0f, 0.0f, 1.0f);
             // The link thickness is in none of the tables, so this test is where its reset is
             // checked.
             n.linkThickness = 9.0f;
             n.colors[0] = IM_COL32(1, 2, 3, 4);
             d.previewColor = ImVec4(0.0f, 1.0f, 0.0f, 1.0f);
         },
         ImGui::ThemeDarcula},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ImGuiStyle fresh;
        nodeeditor::NodeEditorStyle freshNodes;
        dock::DockStyle freshDocks;
        // The reference result comes from the same theme function. This test therefore says
        // nothing about whether the values are right, only that they do not depend on what was
        // there before.
        row.apply(&fresh, &freshNodes, &freshDocks);
        ImGuiStyle style;
        nodeeditor::NodeEditorStyle nodes;
        dock::DockStyle docks;
        // Must run before the theme under test; the other way round, its changes would remain and
        // the comparison would fail.
        row.before(style, nodes, docks);
        row.apply(&style, &nodes, &docks);
        for (const NamedSize& size : sizes) {
            SCOPED_TRACE(size.name);
            // Exact equality is fine here, as both sides come from the same function and not from
            // decimals in a table.
            EXPECT_EQ(size.get(style), size.get(fresh));
        }
        for (int index = 0; index < ImGuiCol_COUNT; ++index) {
            SCOPED_TRACE(ImGui::GetStyleColorName(index));
            // ImVec4 is four plain floats, so comparing the bytes compares all channels at once
            // and without tolerance.
            EXPECT_EQ(std::memcmp(&style.Colors[index], &fresh.Colors[index], sizeof(ImVec4)), 0);
        }
        EXPECT_EQ(nodes.colors, freshNodes.colors);
        EXPECT_EQ(nodes.linkThickness, freshNodes.linkThickness);
        // Takes in the whole dock style without naming its fields, so fields added later are
        // covered too. It relies on the type holding plain values with no padding between them.
        EXPECT_EQ(std::memcmp(&docks, &freshDocks, sizeof(dock::DockStyle)), 0);
    }
}

TEST_F(ThemeTest, WithoutStylesTheCurrentOnesAreSet) {
    // Spoils the current style first, so the 10 expected below can only have come from the theme.
    ImGui::GetStyle().ItemSpacing = ImVec2(30.0f, 30.0f);
    ImGui::ThemeLight();
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 10.0f);
    // 0.95 belongs to the light theme alone; the dark ones have 0.1 and about 0.235 here.
    EXPECT_FLOAT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 0.95f);
    // The blue of 240 sets this apart from the dark themes, which have 200 in all three channels.
    EXPECT_EQ(nodeeditor::currentNodeEditorStyle().color(nodeeditor::NodeEditorColor::miniMapNodeBackgroundHovered),
              IM_COL32(200, 200, 240, 255));
    EXPECT_FLOAT_EQ(dock::currentDockStyle().emptyBackgroundColor.x, 0.9f);
    // Puts a dark theme back on the current styles, so that a later test in the same process does
    // not find the light one still set in the node editor or the dock layer.
    ImGui::ThemeDark();
}

}
}
