#include "editor/ui/graph/ScriptEditorWindow.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <variant>

#include <imgui.h>

#include "editor/codeeditor/CodeFont.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/FileUtilities.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;

// A curve of the value type that `count` components make.
property::KeyframeCurveVariant emptyCurve(std::uint32_t count) {
    switch (count) {
    case 1:
        return Curve<double>();
    case 2:
        return Curve<glm::dvec2>();
    case 3:
        return Curve<glm::dvec3>();
    default:
        return Curve<glm::dvec4>();
    }
}

// The 1-based line of the last "return" of the script, where its results come from; 1 when
// there is none.
std::uint32_t returningLine(const std::string& script) {
    std::uint32_t line = 1;
    std::uint32_t found = 1;
    std::size_t lineStart = 0;
    while (lineStart <= script.size()) {
        const std::size_t lineEnd = std::min(script.find('\n', lineStart), script.size());
        if (std::string_view(script).substr(lineStart, lineEnd - lineStart).find("return") != std::string_view::npos) {
            found = line;
        }
        lineStart = lineEnd + 1;
        ++line;
    }
    return found;
}

// The script's results on the stack as the components of one value; Lua's conversion to a
// number, 0 for anything else. A NaN or infinity would make the effect file unreadable.
std::array<double, 4> readResults(lua_State* state, std::uint32_t count, double t, const std::string& script) {
    std::array<double, 4> values{};
    for (std::uint32_t index = 0; index < count; ++index) {
        int isNumber = 0;
        const lua_Number value = lua_tonumberx(state, static_cast<int>(index) - static_cast<int>(count), &isNumber);
        values[index] = isNumber != 0 ? static_cast<double>(value) : 0.0;
        if (!std::isfinite(values[index])) {
            lua_settop(state, 0);
            throw std::runtime_error("[string]:" + std::to_string(returningLine(script)) + ": result " +
                                     std::to_string(index + 1) + " at t = " + std::to_string(t) +
                                     " is not a finite number");
        }
    }
    lua_settop(state, 0);
    return values;
}

template <typename T>
T valueOf(const std::array<double, 4>& values) {
    if constexpr (std::is_same_v<T, double>) {
        return values[0];
    } else {
        T value;
        for (int index = 0; index < T::length(); ++index) {
            value[index] = values[static_cast<std::size_t>(index)];
        }
        return value;
    }
}

bool tooltipIconButton(const char* icon, const char* id, const char* tooltipKey, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button((std::string(icon) + "##" + id).c_str());
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && tooltipKey != nullptr) {
        ImGui::SetTooltip("%s", localization::LocalizedString(tooltipKey).value().c_str());
    }
    return pressed;
}

}

ScriptEditorWindow::ErrorMessage ScriptEditorWindow::ErrorMessage::fromLua(const std::string& text) {
    const std::size_t lineStart = text.size() > 1 ? text.find("]:", 1) : std::string::npos;
    const std::size_t messageStart = lineStart == std::string::npos ? std::string::npos : text.find(": ", lineStart + 2);
    if (messageStart == std::string::npos) {
        return ErrorMessage(text);
    }
    // A script whose first line holds "]:" can split at the wrong place: only a plain decimal
    // number that fits 32 bits is taken as the line.
    std::size_t at = lineStart + 2;
    while (at < messageStart && text[at] == ' ') {
        ++at;
    }
    std::uint64_t line = 0;
    const std::size_t digitsStart = at;
    while (at < messageStart && text[at] >= '0' && text[at] <= '9') {
        line = line * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (line > std::numeric_limits<std::uint32_t>::max()) {
            return ErrorMessage(text);
        }
        ++at;
    }
    if (at == digitsStart) {
        return ErrorMessage(text);
    }
    return ErrorMessage(text.substr(messageStart + 2), static_cast<std::uint32_t>(line));
}

ScriptEditorWindow::ScriptEditorWindow(scripting::LuaContext::Limits limits)
    : Window(constants::windowIdScriptEditorWindow, "title_scripteditor", icons::consoleLine, 0, true),
      scriptLimits(limits) {
    // One budget for the whole Apply, however many keyframes it samples.
    scriptLimits.budgetPerRun = false;
}

void ScriptEditorWindow::set(const property::EffectObjectId& object, property::EffectPropertyId property,
                             std::uint32_t componentCount) {
    static const std::array<const char*, 4> defaultScripts = {"return t", "return t, t", "return t, t, t",
                                                               "return t, t, t, t"};
    objectId = object;
    propertyId = property;
    components = std::clamp<std::uint32_t>(componentCount, 1, 4);
    codeEditor.text(defaultScripts[components - 1]);
}

void ScriptEditorWindow::reloadFont(float size) {
    codeFont = codeeditor::addCodeFont(size);
    codeEditor.font(codeFont);
    if (codeFont == nullptr) {
        raiseError("Failed to load font", "");
    }
}

void ScriptEditorWindow::keyframeCount(std::uint32_t count) {
    numKeyframes = std::clamp(count, minNumKeyframes, maxNumKeyframes);
}

void ScriptEditorWindow::applyScript() {
    if (components < 1 || components > 4) {
        codeEditor.errorMarkers({});
        return;
    }
    try {
        scripting::LuaContext lua(scriptLimits);
        lua_State* state = lua.state();
        const std::string script = codeEditor.text();
        property::KeyframeCurveVariant curve = emptyCurve(components);
        // The positions are summed step by step, as the keyframe count always gave them: for
        // some counts the sum passes 1 before the last step (N = 20 ends at 0.95, where i / N
        // would end at 1). Intended: scripts written for it keep their keyframes.
        for (double t = 0.0; t <= 1.0; t += 1.0 / static_cast<double>(numKeyframes)) {
            lua.setGlobal("t", t);
            lua.loadAndRunScript(script, static_cast<std::int32_t>(components));
            const std::array<double, 4> values = readResults(state, components, t, script);
            std::visit(
                [&](auto& typed) {
                    using Value = std::decay_t<decltype(typed.at(0.0))>;
                    typed.addPoint(t, valueOf<Value>(values));
                },
                curve);
        }
        events::EventHandlerQueue<KeyframesUpdatedEvent>::instance().broadcast(
            KeyframesUpdatedEvent{objectId, propertyId, curve, true});
        codeEditor.errorMarkers({});
    } catch (const std::exception& error) {
        const ErrorMessage message = ErrorMessage::fromLua(error.what());
        codeEditor.errorMarkers({{message.line, message.message}});
    }
}

ScriptEditorWindow::FileRequest ScriptEditorWindow::takeFileRequest() {
    return std::exchange(pendingFileRequest, FileRequest::none);
}

void ScriptEditorWindow::loadScript(const std::filesystem::path& path) {
    startDirectory = path.parent_path();
    try {
        codeEditor.text(platform::readTextFile(path, maxScriptFileSize));
    } catch (const std::exception& error) {
        raiseError("Failed to load script", error.what());
    }
}

void ScriptEditorWindow::saveScript(const std::filesystem::path& path) {
    startDirectory = path.parent_path();
    const std::string text = codeEditor.text();
    // A file that loadScript refuses would be saved and never opened again; the old file stays.
    if (text.size() > maxScriptFileSize) {
        raiseError("Failed to write script", "The script holds " + std::to_string(text.size()) +
                                                 " bytes, more than the limit of " +
                                                 std::to_string(maxScriptFileSize) + " bytes of a script file");
        return;
    }
    try {
        platform::writeTextFile(path, text);
    } catch (const std::exception& error) {
        raiseError("Failed to write script", error.what());
    }
}

void ScriptEditorWindow::displayToolBar() {
    const ImGuiStyle& style = ImGui::GetStyle();
    if (ImGui::Button(localization::LSPrefix(icons::cogs, "label_apply", " ").c_str())) {
        applyScript();
    }
    ImGui::SameLine();
    ImGui::Spacing();
    ImGui::SameLine();
    if (tooltipIconButton(icons::folderOpen, "load", "label_loadfromfile", true)) {
        pendingFileRequest = FileRequest::load;
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (tooltipIconButton(icons::contentSave, "save", "label_savetofile", true)) {
        pendingFileRequest = FileRequest::save;
    }
    ImGui::SameLine();
    if (tooltipIconButton(icons::undo, "undo", "label_undo", codeEditor.canUndo())) {
        codeEditor.undo();
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (tooltipIconButton(icons::redo, "redo", "label_redo", codeEditor.canRedo())) {
        codeEditor.redo();
    }
    ImGui::SameLine();
    const bool selected = codeEditor.hasSelection();
    if (tooltipIconButton(icons::contentCut, "cut", nullptr, selected)) {
        codeEditor.cut();
        clipboardHasText = true;
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (tooltipIconButton(icons::contentCopy, "copy", nullptr, selected)) {
        codeEditor.copy();
        clipboardHasText = true;
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    const double now = ImGui::GetTime();
    if (clipboardCheckedAt < 0.0 || now - clipboardCheckedAt >= 0.5 || now < clipboardCheckedAt) {
        const char* clipboard = ImGui::GetClipboardText();
        clipboardHasText = clipboard != nullptr && clipboard[0] != '\0';
        clipboardCheckedAt = now;
    }
    if (tooltipIconButton(icons::contentPaste, "paste", nullptr, clipboardHasText)) {
        codeEditor.paste();
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (tooltipIconButton(icons::deleteIcon, "delete", "label_delete", selected)) {
        codeEditor.deleteSelection();
    }
    ImGui::SameLine(0.0f, 4.0f * style.ItemSpacing.x);
    ImGui::SetNextItemWidth(3.0f * ImGui::GetFontSize());
    ImGui::DragInteger(localization::LocalizedString("label_keyframes").value().c_str(), ImGuiDataType_U32, &numKeyframes,
                      0.1f, &minNumKeyframes, &maxNumKeyframes, "%u", ImGuiSliderFlags_AlwaysClamp);
    numKeyframes = std::clamp(numKeyframes, minNumKeyframes, maxNumKeyframes);
}

void ScriptEditorWindow::displayContent() {
    // The code editor fills what the tool bar leaves.
    openingSize(openingWidth, openingHeight);
    displayToolBar();
    // An error that names no line (out of memory, an error raised with level 0) has no marker
    // to show it: it stands above the script instead.
    const auto unplaced = codeEditor.errorMarkers().find(0);
    if (unplaced != codeEditor.errorMarkers().end()) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 90, 90, 255));
        ImGui::TextUnformatted(unplaced->second.c_str());
        ImGui::PopStyleColor();
    }
    codeEditor.render("script_editor", ImVec2(0.0f, 0.0f), true);
}

}
