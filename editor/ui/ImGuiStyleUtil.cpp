/*
 * Each theme is one column in two colour tables plus two docking rows, and choosing a theme means
 * copying its column into three style objects. The public functions differ only in the Theme value
 * they hand to applyTheme, which does the work. It resets the ImGui style, writes the shared sizes
 * and then the colours, does the same for the node editor style without the sizes, and last sets
 * two colours of the dock style. Since the resets wipe what was there, changes a caller wants to
 * keep must be made after the theme call.
 */
#include "editor/ui/ImGuiStyleUtil.h"

#include <imgui.h>

#include "editor/dock/DockStyle.h"
#include "editor/nodeeditor/NodeEditorStyle.h"

namespace ImGui {

namespace {

using lumeditor::dock::DockStyle;
using lumeditor::nodeeditor::NodeEditorColor;
using lumeditor::nodeeditor::NodeEditorStyle;

// Names the column that pick reads. A further theme needs a case in pick, a member in both row
// types, a value in every row and a public function of its own.
enum class Theme { dark, darcula, light };

// One ImGui colour slot with its red, green, blue and alpha, each from 0 to 1, per theme. The rows
// are initialised by position, so reordering these members would silently swap the themes.
struct ThemeColor {
    // The index into ImGuiStyle::Colors. The two docking rows below carry 0, which is
    // ImGuiCol_Text, so they must stay out of the table that applyTheme loops over.
    ImGuiCol color;
    ImVec4 dark;
    ImVec4 darcula;
    ImVec4 light;
};

// This ImGui version has no docking colours: those two go to the dock layer's style.
const ThemeColor themeColors[] = {
    {ImGuiCol_Text, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}},
    {ImGuiCol_TextDisabled, {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {0.6f, 0.6f, 0.6f, 1.0f}},
    {ImGuiCol_WindowBg, {0.1f, 0.1f, 0.1f, 1.0f}, {0.23529413f, 0.24705884f, 0.25490198f, 1.0f}, {0.95f, 0.95f, 0.95f, 1.0f}},
    {ImGuiCol_ChildBg, {0.0f, 0.0f, 0.0f, 0.0f}, {0.23529413f, 0.24705884f, 0.25490198f, 0.0f}, {0.9f, 0.9f, 0.9f, 1.0f}},
    {ImGuiCol_PopupBg, {0.19f, 0.19f, 0.19f, 1.0f}, {0.23529413f, 0.24705884f, 0.25490198f, 0.94f}, {0.98f, 0.98f, 0.98f, 1.0f}},
    {ImGuiCol_Border, {0.34f, 0.34f, 0.34f, 0.29f}, {0.33333334f, 0.33333334f, 0.33333334f, 0.5f}, {0.7f, 0.7f, 0.7f, 1.0f}},
    {ImGuiCol_BorderShadow, {0.0f, 0.0f, 0.0f, 0.24f}, {0.15686275f, 0.15686275f, 0.15686275f, 0.25f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    {ImGuiCol_FrameBg, {0.05f, 0.05f, 0.05f, 0.54f}, {0.16862746f, 0.16862746f, 0.16862746f, 0.54f}, {0.85f, 0.85f, 0.85f, 1.0f}},
    {ImGuiCol_FrameBgHovered, {0.19f, 0.19f, 0.19f, 0.54f}, {0.453125f, 0.67578125f, 0.99609375f, 0.67f}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {ImGuiCol_FrameBgActive, {0.2f, 0.22f, 0.23f, 1.0f}, {0.47058827f, 0.47058827f, 0.47058827f, 0.67f}, {0.75f, 0.75f, 0.75f, 1.0f}},
    {ImGuiCol_TitleBg, {0.06f, 0.06f, 0.06f, 1.0f}, {0.11f, 0.12f, 0.13f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}},
    {ImGuiCol_TitleBgActive, {0.06f, 0.06f, 0.06f, 1.0f}, {0.11f, 0.12f, 0.13f, 1.0f}, {0.85f, 0.85f, 0.85f, 1.0f}},
    {ImGuiCol_TitleBgCollapsed, {0.06f, 0.06f, 0.06f, 1.0f}, {0.11f, 0.12f, 0.13f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}},
    {ImGuiCol_MenuBarBg, {0.06f, 0.06f, 0.06f, 1.0f}, {0.11f, 0.12f, 0.13f, 1.0f}, {0.95f, 0.95f, 0.95f, 1.0f}},
    {ImGuiCol_ScrollbarBg, {0.05f, 0.05f, 0.05f, 0.54f}, {0.27058825f, 0.28627452f, 0.2901961f, 0.6f}, {0.9f, 0.9f, 0.9f, 1.0f}},
    {ImGuiCol_ScrollbarGrab, {0.34f, 0.34f, 0.34f, 0.54f}, {0.21960786f, 0.30980393f, 0.41960788f, 0.51f}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {ImGuiCol_ScrollbarGrabHovered, {0.4f, 0.4f, 0.4f, 0.54f}, {0.21960786f, 0.30980393f, 0.41960788f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f}},
    {ImGuiCol_ScrollbarGrabActive, {0.56f, 0.56f, 0.56f, 0.54f}, {0.13725491f, 0.19215688f, 0.2627451f, 0.91f}, {0.7f, 0.7f, 0.7f, 1.0f}},
    {ImGuiCol_CheckMark, {0.33f, 0.67f, 0.86f, 1.0f}, {0.9f, 0.9f, 0.9f, 0.83f}, {0.55f, 0.65f, 0.55f, 1.0f}},
    {ImGuiCol_SliderGrab, {0.34f, 0.34f, 0.34f, 0.54f}, {0.7f, 0.7f, 0.7f, 0.62f}, {0.55f, 0.65f, 0.55f, 1.0f}},
    {ImGuiCol_SliderGrabActive, {0.56f, 0.56f, 0.56f, 0.54f}, {0.3f, 0.3f, 0.3f, 0.84f}, {0.6f, 0.7f, 0.6f, 1.0f}},
    {ImGuiCol_Button, {0.05f, 0.05f, 0.05f, 0.54f}, {0.33333334f, 0.3529412f, 0.36078432f, 0.49f}, {0.85f, 0.85f, 0.85f, 1.0f}},
    {ImGuiCol_ButtonHovered, {0.19f, 0.19f, 0.19f, 0.54f}, {0.21960786f, 0.30980393f, 0.41960788f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {ImGuiCol_ButtonActive, {0.2f, 0.22f, 0.23f, 1.0f}, {0.13725491f, 0.19215688f, 0.2627451f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f}},
    {ImGuiCol_Header, {0.0f, 0.0f, 0.0f, 0.52f}, {0.33333334f, 0.3529412f, 0.36078432f, 0.49f}, {0.75f, 0.75f, 0.75f, 1.0f}},
    {ImGuiCol_HeaderHovered, {0.0f, 0.0f, 0.0f, 0.36f}, {0.21960786f, 0.30980393f, 0.41960788f, 1.0f}, {0.7f, 0.7f, 0.7f, 1.0f}},
    {ImGuiCol_HeaderActive, {0.2f, 0.22f, 0.23f, 0.33f}, {0.21960786f, 0.30980393f, 0.41960788f, 1.0f}, {0.65f, 0.65f, 0.65f, 1.0f}},
    {ImGuiCol_Separator, {0.28f, 0.28f, 0.28f, 0.29f}, {0.31640625f, 0.31640625f, 0.31640625f, 1.0f}, {0.6f, 0.6f, 0.6f, 1.0f}},
    {ImGuiCol_SeparatorHovered, {0.44f, 0.44f, 0.44f, 0.29f}, {0.31640625f, 0.31640625f, 0.31640625f, 1.0f}, {0.65f, 0.65f, 0.65f, 1.0f}},
    {ImGuiCol_SeparatorActive, {0.4f, 0.44f, 0.47f, 1.0f}, {0.31640625f, 0.31640625f, 0.31640625f, 1.0f}, {0.7f, 0.7f, 0.7f, 1.0f}},
    {ImGuiCol_ResizeGrip, {0.28f, 0.28f, 0.28f, 0.29f}, {1.0f, 1.0f, 1.0f, 0.85f}, {0.55f, 0.65f, 0.55f, 1.0f}},
    {ImGuiCol_ResizeGripHovered, {0.44f, 0.44f, 0.44f, 0.29f}, {1.0f, 1.0f, 1.0f, 0.6f}, {0.6f, 0.7f, 0.6f, 1.0f}},
    {ImGuiCol_ResizeGripActive, {0.4f, 0.44f, 0.47f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.9f}, {0.65f, 0.75f, 0.65f, 1.0f}},
    {ImGuiCol_Tab, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.85f, 0.85f, 0.85f, 1.0f}},
    {ImGuiCol_TabHovered, {0.14f, 0.14f, 0.14f, 1.0f}, {0.13725491f, 0.19215688f, 0.2627451f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {ImGuiCol_TabActive, {0.1f, 0.1f, 0.1f, 1.0f}, {0.21960786f, 0.30980393f, 0.41960788f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f}},
    {ImGuiCol_TabUnfocused, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.9f, 0.9f, 0.9f, 1.0f}},
    {ImGuiCol_TabUnfocusedActive, {0.1f, 0.1f, 0.1f, 1.0f}, {0.21960786f, 0.30980393f, 0.41960788f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f}},
    {ImGuiCol_PlotLines, {0.86f, 0.67f, 0.33f, 1.0f}, {0.86f, 0.67f, 0.33f, 1.0f}, {0.86f, 0.67f, 0.33f, 1.0f}},
    {ImGuiCol_PlotLinesHovered, {0.86f, 0.67f, 0.33f, 1.0f}, {0.86f, 0.67f, 0.33f, 1.0f}, {0.86f, 0.67f, 0.33f, 1.0f}},
    {ImGuiCol_PlotHistogram, {0.86f, 0.67f, 0.33f, 1.0f}, {0.86f, 0.67f, 0.33f, 1.0f}, {0.86f, 0.67f, 0.33f, 1.0f}},
    {ImGuiCol_PlotHistogramHovered, {0.86f, 0.67f, 0.33f, 1.0f}, {0.86f, 0.67f, 0.33f, 1.0f}, {0.86f, 0.67f, 0.33f, 1.0f}},
    {ImGuiCol_TableHeaderBg, {0.0f, 0.0f, 0.0f, 0.52f}, {0.33333334f, 0.3529412f, 0.36078432f, 0.49f}, {0.85f, 0.85f, 0.85f, 1.0f}},
    {ImGuiCol_TableBorderStrong, {0.0f, 0.0f, 0.0f, 0.52f}, {0.33333334f, 0.33333334f, 0.33333334f, 0.5f}, {0.7f, 0.7f, 0.7f, 1.0f}},
    {ImGuiCol_TableBorderLight, {0.28f, 0.28f, 0.28f, 0.29f}, {0.33333334f, 0.33333334f, 0.33333334f, 0.5f}, {0.7f, 0.7f, 0.7f, 1.0f}},
    {ImGuiCol_TableRowBg, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    {ImGuiCol_TableRowBgAlt, {1.0f, 1.0f, 1.0f, 0.06f}, {1.0f, 1.0f, 1.0f, 0.06f}, {0.0f, 0.0f, 0.0f, 0.03f}},
    {ImGuiCol_TextSelectedBg, {0.2f, 0.22f, 0.23f, 1.0f}, {0.18431373f, 0.39607847f, 0.79215693f, 0.9f}, {0.26f, 0.59f, 0.98f, 0.35f}},
    {ImGuiCol_DragDropTarget, {0.33f, 0.67f, 0.86f, 1.0f}, {0.99609375f, 0.67578125f, 0.453125f, 1.0f}, {0.26f, 0.59f, 0.98f, 0.95f}},
    {ImGuiCol_NavHighlight, {0.0f, 0.0f, 0.0f, 0.36f}, {0.21960786f, 0.30980393f, 0.41960788f, 1.0f}, {0.7f, 0.7f, 0.7f, 1.0f}},
    {ImGuiCol_NavWindowingHighlight, {1.0f, 0.0f, 0.0f, 0.7f}, {1.0f, 0.0f, 0.0f, 0.7f}, {0.7f, 0.7f, 0.7f, 0.7f}},
    {ImGuiCol_NavWindowingDimBg, {0.0f, 0.0f, 0.0f, 0.35f}, {0.0f, 0.0f, 0.0f, 0.35f}, {0.2f, 0.2f, 0.2f, 0.2f}},
    {ImGuiCol_ModalWindowDimBg, {0.0f, 0.0f, 0.0f, 0.35f}, {0.0f, 0.0f, 0.0f, 0.35f}, {0.2f, 0.2f, 0.2f, 0.35f}},
};

// Repeats the ImGuiCol_DragDropTarget values in the dark and darcula columns and the
// ImGuiCol_CheckMark value in the light one, so a change of accent colour has to be made in both
// places. The slot number is not read, because applyTheme picks this row directly.
const ThemeColor dockingPreview{0, {0.33f, 0.67f, 0.86f, 1.0f}, {0.99609375f, 0.67578125f, 0.453125f, 1.0f},
                                {0.55f, 0.65f, 0.55f, 1.0f}};
// Equals ImGuiCol_WindowBg in dark and darcula, so an empty dock area blends with the windows
// there. In the light theme it is a shade darker, 0.9 against 0.95.
const ThemeColor dockingEmptyBackground{0, {0.1f, 0.1f, 0.1f, 1.0f},
                                        {0.23529413f, 0.24705884f, 0.25490198f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}};

// The node editor's counterpart of ThemeColor, with packed colours whose channels run from 0 to
// 255. The theme members share their names with ThemeColor so that pick works on both. The node
// background matches the window background: 0.1 * 255 rounds to 26 in dark, and 0.95 * 255 rounds
// to 242 in light.
struct ThemeNodeColor {
    // The key passed to NodeEditorStyle::color(), so the order of the rows does not have to follow
    // the enum.
    NodeEditorColor color;
    ImU32 dark;
    ImU32 darcula;
    ImU32 light;
};

// The light theme's canvas, grid and mini-map are light as well, with lines and links dark
// enough to stand out on them.
const ThemeNodeColor themeNodeColors[] = {
    {NodeEditorColor::nodeBackground, IM_COL32(26, 26, 26, 255), IM_COL32(60, 63, 65, 255), IM_COL32(242, 242, 242, 255)},
    {NodeEditorColor::nodeBackgroundHovered, IM_COL32(51, 51, 51, 255), IM_COL32(86, 89, 91, 255), IM_COL32(214, 214, 214, 204)},
    {NodeEditorColor::nodeBackgroundSelected, IM_COL32(51, 51, 51, 255), IM_COL32(86, 89, 91, 255), IM_COL32(214, 214, 214, 204)},
    {NodeEditorColor::nodeOutline, IM_COL32(128, 128, 128, 255), IM_COL32(128, 128, 128, 255), IM_COL32(128, 128, 128, 255)},
    {NodeEditorColor::titleBar, IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0)},
    {NodeEditorColor::titleBarHovered, IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0)},
    {NodeEditorColor::titleBarSelected, IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0)},
    {NodeEditorColor::link, IM_COL32(128, 128, 128, 255), IM_COL32(128, 128, 128, 255), IM_COL32(110, 110, 110, 255)},
    {NodeEditorColor::linkHovered, IM_COL32(255, 255, 255, 255), IM_COL32(255, 255, 255, 255), IM_COL32(0, 120, 214, 51)},
    {NodeEditorColor::linkSelected, IM_COL32(255, 255, 255, 255), IM_COL32(255, 255, 255, 255), IM_COL32(0, 120, 214, 51)},
    {NodeEditorColor::pin, IM_COL32(128, 128, 128, 255), IM_COL32(128, 128, 128, 255), IM_COL32(153, 153, 153, 102)},
    {NodeEditorColor::pinHovered, IM_COL32(255, 255, 255, 255), IM_COL32(255, 255, 255, 255), IM_COL32(0, 0, 0, 255)},
    {NodeEditorColor::boxSelector, IM_COL32(61, 133, 224, 30), IM_COL32(61, 133, 224, 30), IM_COL32(61, 133, 224, 30)},
    {NodeEditorColor::boxSelectorOutline, IM_COL32(61, 133, 224, 150), IM_COL32(61, 133, 224, 150), IM_COL32(61, 133, 224, 150)},
    {NodeEditorColor::gridBackground, IM_COL32(40, 40, 50, 200), IM_COL32(40, 40, 50, 200), IM_COL32(225, 225, 225, 255)},
    {NodeEditorColor::gridLine, IM_COL32(200, 200, 200, 40), IM_COL32(200, 200, 200, 40), IM_COL32(180, 180, 180, 100)},
    {NodeEditorColor::miniMapBackground, IM_COL32(25, 25, 25, 150), IM_COL32(25, 25, 25, 150), IM_COL32(240, 240, 240, 150)},
    {NodeEditorColor::miniMapBackgroundHovered, IM_COL32(25, 25, 25, 200), IM_COL32(25, 25, 25, 200), IM_COL32(240, 240, 240, 200)},
    {NodeEditorColor::miniMapOutline, IM_COL32(150, 150, 150, 100), IM_COL32(150, 150, 150, 100), IM_COL32(120, 120, 120, 100)},
    {NodeEditorColor::miniMapOutlineHovered, IM_COL32(150, 150, 150, 200), IM_COL32(150, 150, 150, 200), IM_COL32(120, 120, 120, 200)},
    {NodeEditorColor::miniMapNodeBackground, IM_COL32(200, 200, 200, 100), IM_COL32(200, 200, 200, 100), IM_COL32(140, 140, 140, 100)},
    {NodeEditorColor::miniMapNodeBackgroundHovered, IM_COL32(200, 200, 200, 255), IM_COL32(200, 200, 200, 255), IM_COL32(200, 200, 240, 255)},
    {NodeEditorColor::miniMapNodeBackgroundSelected, IM_COL32(200, 200, 200, 255), IM_COL32(200, 200, 200, 255), IM_COL32(200, 200, 240, 255)},
    {NodeEditorColor::miniMapNodeOutline, IM_COL32(200, 200, 200, 100), IM_COL32(200, 200, 200, 100), IM_COL32(140, 140, 140, 100)},
    {NodeEditorColor::miniMapLink, IM_COL32(128, 128, 128, 255), IM_COL32(128, 128, 128, 255), IM_COL32(110, 110, 110, 255)},
    {NodeEditorColor::miniMapLinkSelected, IM_COL32(255, 255, 255, 255), IM_COL32(255, 255, 255, 255), IM_COL32(0, 120, 214, 51)},
    {NodeEditorColor::miniMapCanvas, IM_COL32(200, 200, 200, 25), IM_COL32(200, 200, 200, 25), IM_COL32(60, 60, 60, 25)},
    {NodeEditorColor::miniMapCanvasOutline, IM_COL32(200, 200, 200, 200), IM_COL32(200, 200, 200, 200), IM_COL32(60, 60, 60, 200)},
};

// Reads one theme's column from either row type. The return type is deduced, ImVec4 for a
// ThemeColor and ImU32 for a ThemeNodeColor, so the three theme members of a row type must have
// the same type or this does not compile.
template <typename Row>
auto pick(const Row& row, Theme theme) {
    switch (theme) {
    case Theme::darcula:
        return row.darcula;
    case Theme::light:
        return row.light;
    // Dark leaves the switch for the return below, which gives the function a result on every
    // path. With no default label, a compiler can warn when a new theme has no case here.
    case Theme::dark:
        break;
    }
    return row.dark;
}

// The sizes shared by the three themes, in unscaled pixels. A size not named here keeps ImGui's
// default, because applyTheme has just reset the style. Scaling for a high-density display
// therefore has to be applied after the theme, and again after each change of theme.
void applySizes(ImGuiStyle& style) {
    style.WindowRounding = 2.0f;
    style.WindowMinSize = ImVec2(128.0f, 128.0f);
    style.ChildRounding = 2.0f;
    style.PopupRounding = 2.0f;
    // The vertical padding sets the frame height, which is the font size plus twice this value: a
    // 13 pixel font gives 13 + 2 * 4 = 21. Widgets that measure with GetFrameHeight follow a
    // change made here.
    style.FramePadding = ImVec2(6.0f, 4.0f);
    style.FrameRounding = 2.0f;
    // ImGui draws no frame borders by default. With 1 here, fields and buttons get an outline in
    // ImGuiCol_Border, so that colour affects far more than windows.
    style.FrameBorderSize = 1.0f;
    style.ItemSpacing = ImVec2(10.0f, 4.0f);
    style.IndentSpacing = 14.0f;
    style.ScrollbarRounding = 8.0f;
    style.GrabRounding = 2.0f;
    // Later ImGui versions made 12 the default; the editor's sliders are drawn with it here too.
    style.GrabMinSize = 12.0f;
    // ImGui keeps at least this much of a regular window inside the display when the window is
    // moved, so its title bar can still be reached.
    style.DisplayWindowPadding = ImVec2(40.0f, 40.0f);
}

// Resolves each null pointer on its own and writes through references, so a current style changes
// in place. Within each part the order matters: a reset placed after the sizes or colours would
// erase them.
void applyTheme(Theme theme, ImGuiStyle* style, NodeEditorStyle* nodeStyle, DockStyle* dockStyle) {
    // GetStyle needs a current ImGui context, so a null style may be passed only once a context
    // exists.
    ImGuiStyle& target = style != nullptr ? *style : ImGui::GetStyle();
    // A default-constructed ImGuiStyle already carries ImGui's own dark colours. A slot without a
    // row in themeColors would keep that dark colour even in the light theme, so a colour added by
    // an ImGui upgrade needs a row.
    target = ImGuiStyle();
    applySizes(target);
    // Each row names its own slot, so the order of rows is free; if a slot appeared twice, the
    // later row would win.
    for (const ThemeColor& row : themeColors) {
        // The index is not checked here, so a row must hold a valid ImGuiCol value below
        // ImGuiCol_COUNT.
        target.Colors[row.color] = pick(row, theme);
    }
    NodeEditorStyle& nodes = nodeStyle != nullptr ? *nodeStyle : lumeditor::nodeeditor::currentNodeEditorStyle();
    // Replaces the whole style, not just its colours. A node colour without a row falls back to
    // the default of NodeEditorStyle, and sizes set on it earlier are lost.
    nodes = NodeEditorStyle();
    for (const ThemeNodeColor& row : themeNodeColors) {
        // color() gives access to the stored entry, so assigning to its result changes the style
        // itself.
        nodes.color(row.color) = pick(row, theme);
    }
    // Unlike the two styles above, this one is not reset. Only the two colours below are written
    // and its other members keep their values.
    DockStyle& docks = dockStyle != nullptr ? *dockStyle : lumeditor::dock::currentDockStyle();
    docks.previewColor = pick(dockingPreview, theme);
    docks.emptyBackgroundColor = pick(dockingEmptyBackground, theme);
}

}

// Null is resolved per argument: passing only an ImGui style of one's own still recolours the
// current node editor style and dock style. A caller who wants those left alone has to pass
// objects for them too.
void ThemeDark(ImGuiStyle* style, NodeEditorStyle* nodeStyle, DockStyle* dockStyle) {
    applyTheme(Theme::dark, style, nodeStyle, dockStyle);
}

// Shares its sizes with the other themes and, in most rows of the node table, its colours with the
// dark theme, so an edit to the dark grid or mini-map usually belongs in the darcula column as
// well.
void ThemeDarcula(ImGuiStyle* style, NodeEditorStyle* nodeStyle, DockStyle* dockStyle) {
    applyTheme(Theme::darcula, style, nodeStyle, dockStyle);
}

// Calling it after a dark theme leaves no dark ImGui colour behind, because the style is rebuilt
// from defaults and each slot in the table is written again.
void ThemeLight(ImGuiStyle* style, NodeEditorStyle* nodeStyle, DockStyle* dockStyle) {
    applyTheme(Theme::light, style, nodeStyle, dockStyle);
}

}
