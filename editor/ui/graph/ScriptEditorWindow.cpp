/*
 * Runs a script at evenly spaced positions and turns the numbers it returns into a keyframe curve.
 * Apply starts a separate process and records what the result is for; `update` polls that process
 * each frame, and on its end the reply becomes either a broadcast curve or an error marker in the
 * code editor. At most one run exists at a time, and the pointer to it doubles as the running
 * flag. The tool bar only notes load and save requests, which the owner collects and answers with
 * a path.
 */
#include "editor/ui/graph/ScriptEditorWindow.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <string_view>
#include <type_traits>
#include <variant>

#include <imgui.h>

#include "editor/codeeditor/CodeFont.h"
#include "editor/codeeditor/Utf8.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/FileUtilities.h"
#include "editor/platform/SystemPaths.h"
#include "editor/property/EffectPropertyMetadata.h"
#include "editor/property/KeyframeValueRange.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;

// A curve of the value type that `count` components make.
property::KeyframeCurveVariant emptyCurve(std::uint32_t count) {
    // Four components, and any count outside 1 to 3, take the last branch; `applyScript` lets only
    // 1 to 4 through.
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

// The positions i / N for i = 0 to N: N steps from 0 to exactly 1. Summing the steps instead
// passes 1 before the last one for some counts (N = 20 ended at 0.95), which dropped the
// keyframe at 1.
std::vector<double> samplePositions(std::uint32_t keyframeCount) {
    // The count must be at least 1, as 0 would divide zero by zero; the clamps on `numKeyframes`
    // ensure it. A count of 20 gives 21 positions: 0, 0.05, 0.1 and so on up to 1.
    std::vector<double> positions;
    positions.reserve(static_cast<std::size_t>(keyframeCount) + 1);
    for (std::uint32_t i = 0; i <= keyframeCount; ++i) {
        positions.push_back(static_cast<double>(i) / static_cast<double>(keyframeCount));
    }
    return positions;
}

// The range a typed keyframe value of the property is held to.
property::KeyframeValueRange valueRange(property::EffectPropertyId id) {
    const auto found = property::EffectPropertyMetadata::properties.find(id);
    // A property without metadata has no range of its own, so its values are bounded only by plus
    // and minus `largestFloat`.
    if (found == property::EffectPropertyMetadata::properties.end()) {
        return {-constants::largestFloat, constants::largestFloat};
    }
    return property::KeyframeValueRange::of(id, found->second);
}

// Builds one curve value from consecutive doubles, each component clamped on its own. `components`
// must point to at least as many doubles as T has: one for a double, `T::length()` for a vector.
template <typename T>
T valueOf(const double* components, const property::KeyframeValueRange& range) {
    const auto held = [&](double value) { return std::clamp(value, range.minimum, range.maximum); };
    if constexpr (std::is_same_v<T, double>) {
        return held(components[0]);
    } else {
        T value;
        for (int index = 0; index < T::length(); ++index) {
            value[index] = held(components[index]);
        }
        return value;
    }
}

// The first line of an error, cut to `length` characters.
std::string shownError(const std::string& message, std::size_t length) {
    // Without a line break `find` gives npos and the whole message is taken. The text is made
    // valid UTF-8 before it is measured, as the cut below counts characters, not bytes, and so
    // does not split one.
    std::string line = codeeditor::utf8::sanitize(std::string_view(message).substr(0, message.find('\n')));
    const std::size_t end = codeeditor::utf8::byteOffset(line, length);
    if (end < line.size()) {
        line.resize(end);
        line += "...";
    }
    return line;
}

// The text after "##" is not drawn but is part of the ImGui ID, which keeps buttons apart whatever
// their icons. A null `tooltipKey` means no tooltip.
bool tooltipIconButton(const char* icon, const char* id, const char* tooltipKey, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button((std::string(icon) + "##" + id).c_str());
    ImGui::EndDisabled();
    // This asks about the last item, so it must follow the button directly. The flag lets a greyed
    // button still explain itself.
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
        // Tested after each digit, so `line` is at most 32 bits wide before the next
        // multiplication and the 64-bit value can not overflow, however many digits follow.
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

ScriptEditorWindow::ScriptEditorWindow(scripting::ScriptLimits limits, std::filesystem::path runner)
    : Window(constants::windowIdScriptEditorWindow, "title_scripteditor", icons::consoleLine, 0, true),
      scriptLimits(limits), runnerPath(std::move(runner)) {}

std::filesystem::path ScriptEditorWindow::defaultRunner() {
    const std::filesystem::path executable = platform::executablePath();
    // Without this an unknown executable path would yield the bare runner name, which would be
    // resolved against the working directory.
    if (executable.empty()) {
        return {};
    }
    return executable.parent_path() / constants::filenameScriptRunner;
}

void ScriptEditorWindow::set(const property::EffectObjectId& object, property::EffectPropertyId property,
                             std::uint32_t componentCount) {
    static const std::array<const char*, 4> defaultScripts = {"return t", "return t, t", "return t, t, t",
                                                               "return t, t, t, t"};
    objectId = object;
    propertyId = property;
    // The clamp also keeps the index below within the array: a count of 0 becomes 1 and selects
    // "return t", a count of 7 becomes 4. A run still going is not redirected, since it keeps its
    // target in `pending`.
    components = std::clamp<std::uint32_t>(componentCount, 1, 4);
    codeEditor.text(defaultScripts[components - 1]);
}

void ScriptEditorWindow::reloadFont(float size) {
    codeFont = codeeditor::addCodeFont(size);
    // A null font is handed on as well, so that the editor does not keep the earlier one.
    codeEditor.font(codeFont);
    if (codeFont == nullptr) {
        raiseError("Failed to load font", "");
    }
}

void ScriptEditorWindow::keyframeCount(std::uint32_t count) {
    // 0 becomes 1 and 500 becomes 100. The lower bound matters most, as `samplePositions` divides
    // by this number.
    numKeyframes = std::clamp(count, minNumKeyframes, maxNumKeyframes);
}

void ScriptEditorWindow::applyScript() {
    // The earlier run ends first, so that its result can not arrive after this Apply, even if the
    // new script fails to start.
    stopScript();
    // The count is 0 until `set` has been called: there is no property to send a curve to, so old
    // markers are cleared and nothing runs.
    if (components < 1 || components > 4) {
        codeEditor.errorMarkers({});
        return;
    }
    scripting::ScriptRequest request;
    request.componentCount = components;
    request.positions = samplePositions(numKeyframes);
    request.script = codeEditor.text();
    request.limits = scriptLimits;
    // This is the limit of a script run, separate from `maxScriptFileSize`, the limit for files.
    // It is checked before a process is started.
    if (request.script.size() > scripting::maxScriptBytes) {
        showError("The script holds " + std::to_string(request.script.size()) + " bytes, more than the limit of " +
                  std::to_string(scripting::maxScriptBytes) + " bytes of a script run");
        return;
    }
    try {
        running = std::make_unique<scripting::ScriptProcess>(runnerPath, request);
    } catch (const std::exception& error) {
        showError(error.what());
        return;
    }
    // The target is copied so that a later `set` or a changed keyframe count does not affect this
    // run. The positions are moved out of the request only now, after the process has been
    // constructed from it.
    pending = PendingApply{objectId, propertyId, components, std::move(request.positions)};
}

void ScriptEditorWindow::update() {
    if (!running) {
        return;
    }
    // Checked before the poll, so a run that has just ended is dropped too when the window is
    // closed.
    if (!isOpen()) {
        stopScript();
        return;
    }
    if (!running->poll()) {
        return;
    }
    // The reply is copied because the next line destroys the process object it comes from.
    // Resetting before `finishScript` means that `scriptRunning` is already false when the curve
    // is broadcast.
    const scripting::ScriptReply reply = running->reply();
    running.reset();
    finishScript(reply);
}

void ScriptEditorWindow::stopScript() { running.reset(); }

// The values come back checked: as many as were asked for, every one finite.
void ScriptEditorWindow::finishScript(const scripting::ScriptReply& reply) {
    if (reply.failed) {
        showError(reply.error);
        return;
    }
    try {
        property::KeyframeCurveVariant curve = emptyCurve(pending.components);
        // Everything here is read from `pending`, not from the window's members, which may
        // describe another property by now.
        const property::KeyframeValueRange range = valueRange(pending.propertyId);
        for (std::size_t sample = 0; sample < pending.positions.size(); ++sample) {
            // The values lie sample after sample: with 3 components, sample 2 starts at index 6.
            // The local name hides the member `components`.
            const double* components = reply.values.data() + sample * pending.components;
            // The visit recovers the curve's value type from what `at` returns, so one body serves
            // all four curve types.
            std::visit(
                [&](auto& typed) {
                    using Value = std::decay_t<decltype(typed.at(0.0))>;
                    typed.addPoint(pending.positions[sample], valueOf<Value>(components, range));
                },
                curve);
        }
        // Sent only once the curve is complete, so an exception while building it leaves the
        // property untouched. An exception that leaves the broadcast ends up as a marker as well.
        events::EventHandlerQueue<KeyframesUpdatedEvent>::instance().broadcast(
            KeyframesUpdatedEvent{pending.objectId, pending.propertyId, curve, true});
        codeEditor.errorMarkers({});
    } catch (const std::exception& error) {
        showError(error.what());
    }
}

void ScriptEditorWindow::showError(const std::string& text) {
    const ErrorMessage message = ErrorMessage::fromLua(text);
    codeEditor.errorMarkers({{message.line, shownError(message.message, maxShownErrorLength)}});
}

ScriptEditorWindow::FileRequest ScriptEditorWindow::takeFileRequest() {
    // Reading also clears the request, so one press of a button opens one dialog even though the
    // owner asks repeatedly.
    return std::exchange(pendingFileRequest, FileRequest::none);
}

void ScriptEditorWindow::loadScript(const std::filesystem::path& path) {
    // Noted before reading, so the next dialog starts in this folder even when the file can not be
    // loaded.
    startDirectory = path.parent_path();
    try {
        // The file is read completely before the editor is touched; a read that throws leaves the
        // script as it was.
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
    // Read once, so cut, copy and delete are enabled alike within a frame, even if cut has just
    // removed the selection.
    const bool selected = codeEditor.hasSelection();
    if (tooltipIconButton(icons::contentCut, "cut", nullptr, selected)) {
        codeEditor.cut();
        // Enables Paste at once instead of at the next clipboard check.
        clipboardHasText = true;
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (tooltipIconButton(icons::contentCopy, "copy", nullptr, selected)) {
        codeEditor.copy();
        clipboardHasText = true;
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    const double now = ImGui::GetTime();
    // The start value of -1 forces a check on the first frame. After a check at 10.0 the next
    // comes at 10.5 or later; a clock that has gone back also triggers one, or else Paste could
    // stay stale for long.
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
    // Holds the count to 1 to 100 whatever the widget left in it, before the next Apply uses it.
    numKeyframes = std::clamp(numKeyframes, minNumKeyframes, maxNumKeyframes);
}

void ScriptEditorWindow::displayContent() {
    // The code editor fills what the tool bar leaves.
    openingSize(openingWidth, openingHeight);
    // Drawn before the markers are read, so an Apply that fails to start shows its error in the
    // same frame.
    displayToolBar();
    // An error that names no line (out of memory, an error raised with level 0) has no marker
    // to show it: it stands above the script instead.
    const auto unplaced = codeEditor.errorMarkers().find(0);
    if (unplaced != codeEditor.errorMarkers().end()) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 90, 90, 255));
        // Drawn unformatted, since a script's error text may contain percent signs.
        ImGui::TextUnformatted(unplaced->second.c_str());
        ImGui::PopStyleColor();
    }
    codeEditor.render("script_editor", ImVec2(0.0f, 0.0f), true);
}

}
