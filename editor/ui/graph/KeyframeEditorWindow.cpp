/*
 * Shows and edits the keyframes of one animated property through a tool bar, a timeline and a
 * graph. Selecting a property copies its keyframes into workingCurve; the tools change that copy
 * in place and return whether they did, and displayContent then queues the whole curve as a
 * KeyframesUpdatedEvent. A componentCount of zero means that nothing is edited, and the editing
 * methods test it first. Within a frame the tool bar comes first, then the curve area, then
 * navigate, which measures the item drawn last. Selection, cursor, zoom and offset are shared by
 * these steps and outlive the frame.
 */
#include "editor/ui/graph/KeyframeEditorWindow.h"

#include <algorithm>
#include <initializer_list>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/EditorRequestEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/Glfw.h"
#include "editor/platform/Window.h"
#include "editor/property/EffectPropertyMetadata.h"
#include "editor/property/KeyframeValueRange.h"
#include "editor/ui/Icons.h"
#include "editor/ui/Shortcut.h"
#include "editor/ui/graph/KeyframeClipboard.h"
#include "editor/ui/graph/KeyframeGraph.h"
#include "editor/ui/graph/KeyframeTimeline.h"
#include "editor/ui/graph/ToggleButton.h"
#include "editor/util/Constants.h"
#include "engine/common/Math.h"

namespace lumeditor::ui {

namespace {

using property::EffectPropertyMetadata;

constexpr ImU32 lightRed = IM_COL32(255, 120, 120, 255);
constexpr ImU32 lightGreen = IM_COL32(120, 255, 120, 255);
constexpr ImU32 lightBlue = IM_COL32(120, 120, 255, 255);
constexpr const char* pasteFailureTitle = "Failed to paste keyframes";

// The place in this array is the numeric value of CurveInterpolation: displayCurveTools casts in
// both directions, so a changed order would show and set the wrong interpolation.
const std::array<const char*, 4> interpolationIcons = {icons::squareWave, icons::chartLineVariant, icons::sineWave,
                                                       icons::vectorBezier};

// The row of an edited property; a property that is not in the table (none while nothing is
// edited is 0, which is) gets a plain row rather than a failing frame.
const EffectPropertyMetadata& metadataOrPlain(property::EffectPropertyId id) {
    // Static, because the function returns a reference that must stay valid after the call.
    static const EffectPropertyMetadata plain{};
    auto found = EffectPropertyMetadata::properties.find(id);
    return found != EffectPropertyMetadata::properties.end() ? found->second : plain;
}

// Gives four labels whatever the type, so a component index from 0 to 3 can be looked up directly;
// places without a name of their own hold an empty string.
std::array<const char*, 4> componentLabels(property::EffectPropertyDisplayType type) {
    using Display = property::EffectPropertyDisplayType;
    switch (type) {
    case Display::size:
        return {"W", "H", "L", ""};
    case Display::angle:
    case Display::angleRange:
        return {"R", "Y", "P", ""};
    case Display::color:
        return {"R", "G", "B", "A"};
    default:
        return {"X", "Y", "Z", "W"};
    }
}

// The width of a button showing one icon.
float iconButtonWidth(const char* icon) { return ImGui::CalcTextSize(icon).x + 2.0f * ImGui::GetStyle().FramePadding.x; }

// The width of a row of icon buttons with the spacing between them.
float iconRowWidth(std::initializer_list<const char*> icons) {
    float width = 0.0f;
    for (const char* icon : icons) {
        width += iconButtonWidth(icon);
    }
    // Three icons have two gaps between them. The list needs at least one icon, since size() - 1
    // is unsigned and would wrap round for an empty one.
    return width + static_cast<float>(icons.size() - 1) * ImGui::GetStyle().ItemSpacing.x;
}

// Starts the next group of tools beside the previous one, after a vertical separator when
// asked, or on the next line when the group would not fit: in a narrow column the tool bar
// would otherwise run out of the window, and the menu with it.
void nextToolGroup(float width, bool separated) {
    ImGui::SameLine();
    const float separator = separated ? 1.0f + ImGui::GetStyle().ItemSpacing.x : 0.0f;
    // SameLine has already moved the cursor to where the group would start. With the cursor at
    // 300, a separator of 9 and a group 60 wide, the end is 369, so a content region ending at 360
    // sends the group to the next line.
    if (ImGui::GetCursorPosX() + separator + width > ImGui::GetWindowContentRegionMax().x) {
        ImGui::NewLine();
        return;
    }
    if (separated) {
        ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
        ImGui::SameLine();
    }
}

// Disabled blocks nest in ImGui: a button enabled here still stays inert inside an outer disabled
// block, such as the one displayToolBar puts around the curve tools.
bool enabledButton(const char* label, bool enabled, ImVec2 size = ImVec2(0.0f, 0.0f)) {
    ImGui::BeginDisabled(!enabled);
    bool pressed = ImGui::Button(label, size);
    ImGui::EndDisabled();
    return pressed && enabled;
}

// Held from a left press on the button until the left button goes up; true while the mouse
// drags in that time.
bool dragButton(const char* label, bool& held) {
    ImGui::Button(label);
    if (ImGui::IsItemActivated()) {
        held = true;
    }
    // Tests the mouse button alone, not the position, so a drag goes on after the pointer has left
    // the button and ends wherever the mouse is released. An activation from the keyboard is also
    // cleared here at once.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        held = false;
    }
    return held && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
}

}

KeyframeEditorWindow::KeyframeEditorWindow()
    : Window(constants::windowIdKeyframeEditorWindow, "title_keyframeeditor", icons::key, 0, false) {
    events::EventChannel::subscribe<StaticPropertySelectionEvent>(this);
    events::EventChannel::subscribe<AnimatedPropertySelectionEvent>(this);
    events::EventChannel::subscribe<AnimatedPropertyUpdateEvent>(this);
    events::EventChannel::subscribe<PropertyDeselectionEvent>(this);
}

// Mirrors the constructor: an event type subscribed there needs its withdrawal here, or the
// channel would still know a window that is gone.
KeyframeEditorWindow::~KeyframeEditorWindow() {
    events::EventChannel::withdraw<StaticPropertySelectionEvent>(this);
    events::EventChannel::withdraw<AnimatedPropertySelectionEvent>(this);
    events::EventChannel::withdraw<AnimatedPropertyUpdateEvent>(this);
    events::EventChannel::withdraw<PropertyDeselectionEvent>(this);
}

// Lowers an index past the end to the last keyframe: 9 with four keyframes becomes 3. With no
// keyframes the index is kept as given, and displayContent clears it in the next frame it draws.
void KeyframeEditorWindow::selectKeyframe(std::optional<std::size_t> keyframe) {
    if (componentCount == 0) {
        selectedKeyframeIndex.reset();
        return;
    }
    std::size_t count = keyframeCount();
    if (keyframe && count > 0) {
        keyframe = std::min(*keyframe, count - 1);
    }
    selectedKeyframeIndex = keyframe;
}

void KeyframeEditorWindow::copy() {
    if (canCopy()) {
        platform::Window::clipboardString(KeyframeClipboard::text(workingCurve));
        // The text just written starts with the current component count, so the cached answer is
        // set here and the paste button need not wait for the next look at the clipboard.
        clipboardPasteable = true;
        clipboardCheckedAt = ImGui::GetTime();
        clipboardCheckedComponents = componentCount;
    }
}

// Looks at the leading component count only, so a text that passes here can still be refused by
// KeyframeClipboard::read.
bool KeyframeEditorWindow::canPaste() const {
    return componentCount != 0 && KeyframeClipboard::matches(platform::Window::clipboardString(), componentCount);
}

// Answers for the paste button, which is drawn in every frame of the tool bar, without reading the
// clipboard each time. The last answer is kept for half a second; a negative check time, a clock
// that went backwards or another component count forces a new look.
bool KeyframeEditorWindow::pasteOffered() {
    const double now = ImGui::GetTime();
    if (clipboardCheckedAt < 0.0 || now - clipboardCheckedAt >= 0.5 || now < clipboardCheckedAt ||
        clipboardCheckedComponents != componentCount) {
        clipboardPasteable = canPaste();
        clipboardCheckedAt = now;
        clipboardCheckedComponents = componentCount;
    }
    return clipboardPasteable;
}

bool KeyframeEditorWindow::paste() {
    if (componentCount == 0) {
        return false;
    }
    // Reads the clipboard afresh instead of relying on the cached answer, which can be half a
    // second old. A text with another component count is passed over silently, while one that
    // matches but can not be read raises an error.
    std::string text = platform::Window::clipboardString();
    if (!KeyframeClipboard::matches(text, componentCount)) {
        return false;
    }
    try {
        // The assignment happens only after read has returned, so a failed read leaves the curve
        // as it was.
        workingCurve = KeyframeClipboard::read(text, componentCount);
    } catch (const std::exception& error) {
        events::EventHandlerQueue<ErrorEvent>::instance().broadcast(ErrorEvent{pasteFailureTitle, error.what()});
        return false;
    }
    events::EventHandlerQueue<KeyframesUpdatedEvent>::instance().broadcast(
        KeyframesUpdatedEvent{object, property, workingCurve, false});
    return true;
}

// A static property has no keyframes to show, so selecting one empties the editor just as a
// deselection does.
void KeyframeEditorWindow::onEvent(const StaticPropertySelectionEvent&) { clearProperty(); }

void KeyframeEditorWindow::onEvent(const PropertyDeselectionEvent&) { clearProperty(); }

void KeyframeEditorWindow::onEvent(const AnimatedPropertySelectionEvent& event) {
    // The number of graphs below depends on whether the effect is 3D, so without an effect the
    // selection is ignored.
    if (effectAssetPointer == nullptr) {
        return;
    }
    object = event.objectId;
    property = event.propertyId;
    const EffectPropertyMetadata& metadata = metadataOrPlain(property);
    // The alternatives are ordered by size: index 0 is a single number, index 2 has three
    // components.
    componentCount = event.property.index() + 1;
    if (componentCount == 1) {
        graphCount = 1;
    } else {
        std::uint64_t shown =
            effectAssetPointer->effect().is3d() ? metadata.componentCount3d : metadata.componentCount2d;
        // A three-component property whose row names two components in 2D shows two graphs in a 2D
        // effect. A row naming zero, as the plain one may, still gets one graph, and the upper
        // limit keeps the value field from running past the components the value has.
        graphCount = shown == 0 ? 1 : std::min<std::size_t>(shown, componentCount);
    }
    selectedGraphIndex = 0;
    cursor = 0.5;
    // The offset is kept from the property edited before, so a negative one has to be raised when
    // the new property allows no negative values.
    if (!metadata.allowNegative) {
        offset.y = std::max(0.0, offset.y);
    }
    workingCurve = std::visit([](const auto& animated) { return property::KeyframeCurveVariant(animated.keyframes()); },
                              event.property);
}

// Replaces the curve only. Cursor, view and selected keyframe stay as they are, and displayContent
// lowers a selected index that the new curve no longer reaches.
void KeyframeEditorWindow::onEvent(const AnimatedPropertyUpdateEvent& event) {
    workingCurve = std::visit([](const auto& animated) { return property::KeyframeCurveVariant(animated.keyframes()); },
                              event.property);
}

// Leaves workingCurve with its last keyframes, so keyframeCount can be above zero while nothing is
// edited. Code that needs to know whether a property is being edited must test componentCount
// instead.
void KeyframeEditorWindow::clearProperty() {
    object = property::EffectObjectId();
    property = property::EffectPropertyId{};
    componentCount = 0;
    graphCount = 0;
    selectedGraphIndex = 0;
    selectedKeyframeIndex.reset();
    cursor = -1.0;
}

std::size_t KeyframeEditorWindow::keyframeCount() const {
    return std::visit([](const auto& curve) { return curve.points().size(); }, workingCurve);
}

// Uses at(), which throws std::out_of_range for an index past the end; the stepping buttons check
// the range before they call it.
double KeyframeEditorWindow::keyframePosition(std::size_t index) const {
    return std::visit([index](const auto& curve) { return curve.points().at(index).position; }, workingCurve);
}

// The node that owns the edited property, looked up by id every frame: it may have been
// removed while still selected.
const emberlume::Node* KeyframeEditorWindow::editedNode() const {
    // Properties of other object types give null as well; displayContent then works with a
    // duration of 1.0 and no life position.
    if (effectAssetPointer == nullptr || !object || object.type != property::EffectObjectType::node) {
        return nullptr;
    }
    for (const auto& node : effectAssetPointer->effect().sceneGraph()) {
        if (node->id() == object.id) {
            return node.get();
        }
    }
    return nullptr;
}

void KeyframeEditorWindow::displayContent() {
    const EffectPropertyMetadata& metadata = metadataOrPlain(property);
    const emberlume::Node* node = editedNode();
    double duration = node != nullptr ? node->duration() : 1.0;
    const auto range = property::KeyframeValueRange::of(property, metadata);

    // A selection past the end (after an undo, a paste or a change of property) is lowered to
    // the last keyframe, and cleared when there is none.
    std::size_t count = keyframeCount();
    if (selectedKeyframeIndex && *selectedKeyframeIndex >= count) {
        selectedKeyframeIndex = count > 0 ? std::optional<std::size_t>(count - 1) : std::nullopt;
    }

    bool changed = displayToolBar(range.minimum, range.maximum);
    double lifePosition = -1.0;
    if (node != nullptr && effectEnginePointer != nullptr) {
        lifePosition = node->life(effectEnginePointer->runtimeContext(), true);
        // A life that is infinite or NaN is turned into -1.0, the same value that is passed on
        // when there is no node or no engine.
        if (!std::isfinite(lifePosition)) {
            lifePosition = -1.0;
        }
    }
    // The call stands left of the || so that the curve area is drawn even when the tool bar has
    // already reported a change.
    changed = displayCurveArea(duration, lifePosition) || changed;
    // Has to follow the curve area directly, because it takes the size and the hover state of the
    // last item submitted to ImGui.
    navigate();
    if (changed && componentCount != 0) {
        events::EventHandlerQueue<KeyframesUpdatedEvent>::instance().broadcast(
            KeyframesUpdatedEvent{object, property, workingCurve, false});
    }
}

bool KeyframeEditorWindow::displayToolBar(double lowerBound, double upperBound) {
    float fontSize = ImGui::GetFontSize();
    ImGui::Spacing();
    // SameLine adds one item spacing after the dummy, so taking that spacing off here makes the
    // row start exactly two font sizes from the left.
    ImGui::Dummy(ImVec2(2.0f * fontSize - ImGui::GetStyle().ItemSpacing.x, 0.0f));
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImGui::GetStyle().ItemInnerSpacing);
    bool changed = displayKeyframeStepping(lowerBound, upperBound);
    // The tighter spacing is for the stepping group alone; it must be gone before nextToolGroup,
    // which reads the item spacing to work out what fits. The width of three font sizes passed
    // there is that of the interpolation box.
    ImGui::PopStyleVar();
    nextToolGroup(3.0f * fontSize, false);
    ImGui::BeginDisabled(componentCount == 0);
    changed = displayCurveTools() || changed;
    ImGui::EndDisabled();
    return changed;
}

bool KeyframeEditorWindow::displayKeyframeStepping(double lowerBound, double upperBound) {
    float fontSize = ImGui::GetFontSize();
    bool editing = componentCount != 0;
    std::size_t count = keyframeCount();
    // A copy from the start of the group: a press on the left button below changes
    // selectedKeyframeIndex, but the value field of this frame still shows and edits the keyframe
    // that was selected before. It is empty while nothing is edited, as workingCurve may hold old
    // keyframes.
    std::optional<std::size_t> selected = editing ? selectedKeyframeIndex : std::nullopt;
    bool changed = false;

    ImGui::BeginDisabled(!selected);
    bool canGoBack = selected && *selected > 0;
    if (enabledButton(icons::menuLeft, canGoBack, ImVec2(1.5f * fontSize, 0.0f)) ||
        (shortcut(KeyChord{GLFW_KEY_LEFT}, ShortcutRoute::focused) && canGoBack)) {
        selectedKeyframeIndex = *selected - 1;
        cursor = keyframePosition(*selectedKeyframeIndex);
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(6.0f * fontSize);
    // Without a selection value_or gives count, which fails the test, so one comparison covers
    // both no selection and an index past the end.
    if (const std::size_t k = selected.value_or(count); k < count) {
        changed = std::visit(
            [&](auto& curve) {
                auto value = curve.points()[k].value;
                // The field edits a copy that is stored only once its numbers have passed, so
                // refused input leaves the keyframe alone. Components beyond graphCount are not
                // shown and keep their values.
                auto edited = value;
                double* components = emberlume::valuePtr(edited);
                if (!ImGui::DragScalarN("##value", ImGuiDataType_Double, components, static_cast<int>(graphCount),
                                        0.01f, &lowerBound, &upperBound, metadataOrPlain(property).format.c_str(),
                                        ImGuiSliderFlags_AlwaysClamp)) {
                    return false;
                }
                // Typed "nan" or "inf" passes the clamp: such a value is never taken.
                for (std::size_t c = 0; c < graphCount; ++c) {
                    if (!std::isfinite(components[c])) {
                        return false;
                    }
                }
                curve.points()[k].value = edited;
                curve.updateCache();
                return true;
            },
            workingCurve);
    } else {
        // Keeps the field in its place when no keyframe is selected; the number is thrown away.
        double placeholder = 0.0;
        ImGui::DragScalar("##value", ImGuiDataType_Double, &placeholder, 0.01f);
    }
    ImGui::SameLine();
    bool canGoOn = selected && *selected + 1 < count;
    if (enabledButton(icons::menuRight, canGoOn, ImVec2(1.5f * fontSize, 0.0f)) ||
        (shortcut(KeyChord{GLFW_KEY_RIGHT}, ShortcutRoute::focused) && canGoOn)) {
        selectedKeyframeIndex = *selected + 1;
        cursor = keyframePosition(*selectedKeyframeIndex);
    }
    ImGui::EndDisabled();
    return changed;
}

bool KeyframeEditorWindow::displayCurveTools() {
    float fontSize = ImGui::GetFontSize();
    bool editing = componentCount != 0;
    bool changed = false;

    auto interpolation = static_cast<std::size_t>(
        std::visit([](const auto& curve) { return static_cast<int>(curve.interpolation()); }, workingCurve));
    ImGui::SetNextItemWidth(3.0f * fontSize);
    if (ImGui::BeginCombo("##interpolation", interpolation < interpolationIcons.size()
                                                 ? interpolationIcons[interpolation]
                                                 : "")) {
        for (std::size_t i = 0; i < interpolationIcons.size(); ++i) {
            // A click on the current entry also returns true, so the second test keeps it from
            // being reported as a change.
            if (ImGui::Selectable(interpolationIcons[i], i == interpolation) && i != interpolation) {
                std::visit([i](auto& curve) { curve.interpolation(static_cast<emberlume::CurveInterpolation>(i)); },
                           workingCurve);
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    nextToolGroup(iconRowWidth({icons::keyPlus, icons::keyMinus, icons::eraserVariant}), true);
    std::size_t count = keyframeCount();
    if (enabledButton(icons::keyPlus, !selectedKeyframeIndex)) {
        changed = addKeyframe() || changed;
    }
    ImGui::SameLine();
    // At least two keyframes are required, so that removing one leaves the curve with another.
    bool canRemove = selectedKeyframeIndex && count >= 2;
    // A shortcut is no widget, so the disabled block around the tools is not relied on to stop it;
    // it carries its own conditions.
    if (enabledButton(icons::keyMinus, canRemove) ||
        (editing && canRemove && shortcut(KeyChord{GLFW_KEY_DELETE}, ShortcutRoute::focused))) {
        changed = removeKeyframe() || changed;
    }
    ImGui::SameLine();
    if (ImGui::Button(icons::eraserVariant)) {
        changed = resetCurve() || changed;
    }
    nextToolGroup(iconRowWidth({icons::contentCopy, icons::contentPaste}), true);
    if (ImGui::Button(icons::contentCopy) ||
        (canCopy() && shortcut(KeyChord{GLFW_KEY_C, modifierCtrl}, ShortcutRoute::focused))) {
        copy();
    }
    ImGui::SameLine();
    // The shortcut reads the clipboard when pressed, so a text copied elsewhere a moment ago is
    // taken even before the button has caught up with it.
    if (enabledButton(icons::contentPaste, pasteOffered()) ||
        (componentCount != 0 && shortcut(KeyChord{GLFW_KEY_V, modifierCtrl}, ShortcutRoute::focused))) {
        // A refused paste changed nothing, so it must not record an edit either.
        changed = paste() || changed;
    }
    nextToolGroup(iconRowWidth({icons::arrowAll, icons::magnifyPlus}), true);
    // The results of the two drag buttons are not needed here: navigate reads the held flags once
    // the size of the curve area is known.
    dragButton(icons::arrowAll, panButtonHeld);
    ImGui::SameLine();
    dragButton(icons::magnifyPlus, zoomButtonHeld);
    if (graphCount > 1) {
        // Each toggle is 1.5 font sizes wide plus one spacing, as displayComponentToggles draws
        // it; the two must change together for the line break to fit.
        const float toggles = static_cast<float>(graphCount) * (1.5f * fontSize + ImGui::GetStyle().ItemSpacing.x);
        nextToolGroup(toggles + iconButtonWidth(icons::lock), true);
        displayComponentToggles();
    }
    displayMenu();
    return changed;
}

// Works like a row of radio buttons: one component is selected, or none, in which case the lock is
// shown as pressed. The pushed index keeps the buttons' ids apart even where a label is empty.
void KeyframeEditorWindow::displayComponentToggles() {
    float fontSize = ImGui::GetFontSize();
    auto labels = componentLabels(metadataOrPlain(property).displayType);
    const std::array<ImU32, 4> colors = {lightRed, lightGreen, lightBlue, ImGui::GetColorU32(ImGuiCol_Text)};
    for (std::size_t c = 0; c < graphCount && c < labels.size(); ++c) {
        ImGui::PushID(static_cast<int>(c));
        ImGui::PushStyleColor(ImGuiCol_Text, colors[c]);
        if (toggleButton(labels[c], selectedGraphIndex == c, ImVec2(1.5f * fontSize, 0.0f))) {
            selectedGraphIndex = c;
        }
        ImGui::PopStyleColor();
        ImGui::PopID();
        ImGui::SameLine();
    }
    if (toggleButton(icons::lock, !selectedGraphIndex)) {
        selectedGraphIndex.reset();
    }
}

void KeyframeEditorWindow::displayMenu() {
    float fontSize = ImGui::GetFontSize();
    nextToolGroup(2.0f * fontSize, false);
    // Moves the button to the right edge, with half a font size left over beside its width of two.
    // The maximum keeps it from sliding back over the tools before it when space is short.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - 2.5f * fontSize));
    if (ImGui::Button(icons::menu, ImVec2(2.0f * fontSize, 0.0f))) {
        ImGui::OpenPopup("keyframes_context_menu");
    }
    // Refers to the menu button, the last item drawn, so a right click on it opens the same popup
    // as a left click.
    ImGui::OpenPopupOnItemClick("keyframes_context_menu", ImGuiPopupFlags_MouseButtonRight);
    if (!ImGui::BeginPopup("keyframes_context_menu")) {
        return;
    }
    if (ImGui::MenuItem(localization::LSPrefix(icons::cropFree, "label_resetview", " ").c_str())) {
        zoom = glm::dvec2(1.0);
        offset = glm::dvec2(0.0);
    }
    ImGui::Separator();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
    ImGui::TextUnformatted(localization::LSPrefix(icons::ruler, "label_gridspacing", "   ").c_str());
    ImGui::PopStyleVar();
    ImGui::SameLine(8.0f * fontSize);
    ImGui::SetNextItemWidth(4.0f * fontSize);
    // Edits a copy, so a typed number that is not finite is dropped and the old spacing stays.
    double edited = spacing;
    const double lowest = minGridSpacing;
    const double highest = maxGridSpacing;
    if (ImGui::DragScalar("##grid_spacing", ImGuiDataType_Double, &edited, 0.001f, &lowest, &highest, "%.2f",
                          ImGuiSliderFlags_AlwaysClamp) &&
        std::isfinite(edited)) {
        spacing = std::clamp(edited, minGridSpacing, maxGridSpacing);
    }
    if (ImGui::MenuItem(localization::LSPrefix(icons::ruler, "label_snaptogrid", " ").c_str(), nullptr, snapping)) {
        snapping = !snapping;
    }
    ImGui::Separator();
    if (ImGui::MenuItem(localization::LSPrefix(icons::consoleLine, "label_openscripteditor", " ").c_str())) {
        events::EventHandlerQueue<ScriptEditorOpenEvent>::instance().broadcast(ScriptEditorOpenEvent{componentCount});
    }
    ImGui::EndPopup();
}

bool KeyframeEditorWindow::displayCurveArea(double duration, double lifePosition) {
    const EffectPropertyMetadata& metadata = metadataOrPlain(property);
    float fontSize = ImGui::GetFontSize();
    bool useTime = editedNode() != nullptr;

    KeyframeGraphConfiguration graph;
    graph.maxNumPoints = std::numeric_limits<std::size_t>::max();
    graph.minValue = metadata.minValue;
    graph.maxValue = metadata.maxValue;
    graph.positionZoom = zoom.x;
    graph.valueZoom = zoom.y;
    graph.positionOffset = offset.x;
    graph.valueOffset = offset.y;
    graph.positionGrid = spacing;
    // The grid step grows with the value range: a range of -1 to 1 with a spacing of 0.05 gives 2
    // * 2 * 0.05 = 0.2.
    graph.valueGrid = 2.0 * (metadata.maxValue - metadata.minValue) * spacing;
    // Only the display is scaled by the duration; the positions in the curve stay between 0 and 1.
    // The unit of seconds is used only when a node supplies a real duration.
    graph.positionScale = duration;
    graph.valueScale = 1.0;
    graph.positionFormat = useTime ? "%.2f s" : "%.2f";
    graph.valueFormat = metadata.format;
    graph.backgroundColor = ImGui::GetColorU32(ImGuiCol_FrameBg);
    graph.positionColor = ImGui::GetColorU32(ImGuiCol_Text);
    graph.gridColor = ImGui::GetColorU32(ImGuiCol_TextDisabled, 0.5f);
    ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    // The first graph is red only when there are several and one is selected; otherwise it has the
    // text colour.
    graph.graphColors = {graphCount > 1 && selectedGraphIndex ? lightRed : text, lightGreen, lightBlue, text};
    graph.pointSize = fontSize / 5.0f;
    graph.lineWidth = 1.0f;
    graph.allowNegative = metadata.allowNegative;
    graph.snapToGrid = snapping;

    // Copied after the graph's settings are complete, so the timeline shares its horizontal zoom,
    // offset and snapping and stays aligned with the graph below.
    KeyframeGraphConfiguration strip = graph;
    strip.valueZoom = 1.0;
    strip.valueOffset = 1.0;
    strip.positionGrid = 0.5 * spacing;
    strip.valueGrid = -1.0;
    strip.valueFormat = "";
    strip.allowNegative = false;

    bool changed = false;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    if (graphCount >= 1) {
        changed = std::visit(
            [&](auto& curve) {
                bool edited = displayKeyframeTimeline(&curve, "timeline", ImVec2(0.0f, 1.5f * fontSize), strip,
                                                      lifePosition, cursor, selectedKeyframeIndex);
                // The graph call comes before the || because a change in the timeline would
                // otherwise skip it, and the graph would be missing for that frame.
                edited = displayKeyframeGraph(&curve, graphCount, "graph", ImVec2(0.0f, 0.0f), graph, cursor,
                                              selectedGraphIndex, selectedKeyframeIndex, selectedControlPoint) ||
                         edited;
                return edited;
            },
            workingCurve);
    } else {
        std::optional<std::size_t> none;
        // The value type is named because it can not be deduced from a null curve. The local
        // selection takes whatever the timeline writes, so the window's own stays untouched.
        changed = displayKeyframeTimeline<double>(nullptr, "timeline", ImVec2(0.0f, 1.5f * fontSize), strip,
                                                  lifePosition, cursor, none);
    }
    ImGui::PopStyleVar();
    return changed;
}

// Pans and zooms the view from the drag buttons, the middle button and the wheel over the
// curve area.
void KeyframeEditorWindow::navigate() {
    const EffectPropertyMetadata& metadata = metadataOrPlain(property);
    ImVec2 size = ImGui::GetItemRectSize();
    // Both sides are divisors below, so an area without width or height ends the work here.
    if (!(size.x > 0.0f) || !(size.y > 0.0f)) {
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    double dx = io.MouseDelta.x;
    double dy = io.MouseDelta.y;
    double range = metadata.maxValue - metadata.minValue;
    auto pan = [&] {
        // Moves the view against the mouse, so the curve follows it. At zoom 2 a drag over half
        // the width shifts the offset by 0.5 / 2 = 0.25; vertically the shift is also multiplied
        // by the value range, and the sign is reversed because screen coordinates grow downwards.
        offset.x = std::clamp(offset.x - dx / size.x / zoom.x, 0.0, 1.0);
        offset.y = offset.y + dy / size.y * range / zoom.y;
        if (!metadata.allowNegative) {
            offset.y = std::max(0.0, offset.y);
        }
    };
    if (panButtonHeld && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        pan();
    }
    if (zoomButtonHeld && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        // Dragging upwards zooms in: half the height of the area adds 0.5. Both axes get the same
        // zoom, worked out from the horizontal one.
        double z = std::clamp(zoom.x - dy / size.y, minZoom, maxZoom);
        zoom = glm::dvec2(z);
    }
    // The held buttons are handled before this test because they sit in the tool bar, where the
    // pointer need not be over the curve area. The middle button and the wheel work only over it.
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
        return;
    }
    // The wheel counts only while no mouse button is down, so a drag does not zoom by accident.
    if (ImGui::IsAnyMouseDown() || io.MouseWheel == 0.0f) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
            pan();
        }
        return;
    }
    double wheel = io.MouseWheel;
    // One wheel step changes the zoom by a tenth of its present value: 2.0 becomes 2.2 or 1.8,
    // within the limits.
    zoom.x = std::clamp(zoom.x + wheel * zoom.x * 0.1, minZoom, maxZoom);
    zoom.y = std::clamp(zoom.y + wheel * zoom.y * 0.1, minZoom, maxZoom);
    // Claims the wheel for this item, so that the window does not scroll along with the zoom.
    ImGui::SetItemUsingMouseWheel();
}

bool KeyframeEditorWindow::addKeyframe() {
    if (componentCount == 0) {
        return false;
    }
    // The cursor is -1 after clearProperty and may lie outside the curve, while keyframe positions
    // run from 0 to 1.
    double position = std::clamp(cursor, 0.0, 1.0);
    std::visit(
        [&](auto& curve) {
            using Value = std::remove_cvref_t<decltype(curve.points()[0].value)>;
            // The new keyframe takes the value the curve already has at that position. Two control
            // values go with it, to keep the two per keyframe that removeKeyframe counts on.
            curve.points().push_back({position, curve.at(position)});
            curve.controlPoints().push_back(Value(0.0));
            curve.controlPoints().push_back(Value(0.0));
            curve.updateCache();
            std::optional<std::size_t> nearest;
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < curve.points().size(); ++i) {
                // Looks for the new keyframe by position instead of taking the last index, so the
                // selection is right even if updateCache has reordered the points. Of several at
                // the same distance the first is selected.
                double distance = std::abs(curve.points()[i].position - position);
                if (distance < best) {
                    best = distance;
                    nearest = i;
                }
            }
            selectedKeyframeIndex = nearest;
        },
        workingCurve);
    return true;
}

bool KeyframeEditorWindow::removeKeyframe() {
    if (componentCount == 0 || !selectedKeyframeIndex || *selectedKeyframeIndex >= keyframeCount()) {
        return false;
    }
    std::size_t k = *selectedKeyframeIndex;
    std::visit(
        [k](auto& curve) {
            auto& controls = curve.controlPoints();
            curve.points().erase(curve.points().begin() + static_cast<std::ptrdiff_t>(k));
            // Keyframe k owns the control values 2k and 2k + 1, so removing keyframe 1 erases
            // entries 2 and 3. The limits keep the range inside a list that is shorter than two
            // per keyframe.
            std::size_t first = std::min(2 * k, controls.size());
            std::size_t last = std::min(2 * k + 2, controls.size());
            controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(first),
                           controls.begin() + static_cast<std::ptrdiff_t>(last));
            curve.updateCache();
        },
        workingCurve);
    // After the erase the old index would mean the following keyframe, or none, so the selection
    // is dropped.
    selectedKeyframeIndex.reset();
    return true;
}

bool KeyframeEditorWindow::resetCurve() {
    if (componentCount == 0) {
        return false;
    }
    const EffectPropertyMetadata& metadata = metadataOrPlain(property);
    double middle = (metadata.minValue + metadata.maxValue) / 2.0;
    double low = metadata.minValue / zoom.y + offset.y;
    double high = metadata.maxValue / zoom.y + offset.y;
    // Takes the middle of the range, moved into the part of it that is in view. For a range of 0
    // to 1 with offset 0, zoom 4 shows values up to 0.25, so the keyframe gets 0.25 rather than
    // 0.5; with offset 0.75 it gets 0.75.
    double value = low > middle ? low : std::min(high, middle);
    std::visit(
        [value](auto& curve) {
            using Value = std::remove_cvref_t<decltype(curve.points()[0].value)>;
            // Colours go back to opaque white, whatever the range and the view.
            Value reset = std::is_same_v<Value, glm::dvec4> ? Value(1.0) : Value(value);
            curve.points().clear();
            curve.controlPoints().clear();
            curve.updateCache();
            // The reset curve has a single keyframe at the middle position, with its two control
            // values at zero.
            curve.points().push_back({0.5, reset});
            curve.controlPoints().push_back(Value(0.0));
            curve.controlPoints().push_back(Value(0.0));
            curve.updateCache();
        },
        workingCurve);
    selectedKeyframeIndex.reset();
    return true;
}

}
