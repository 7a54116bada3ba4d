/*
 * Draws the timeline of an effect with Dear ImGui and turns mouse input into changes of playback,
 * view, node lifetimes and keyframe positions. Each frame displayContent reads the current time,
 * drops stale lifetime drags, draws the controls with the ruler, and then a row per node and
 * particle type with their animated properties below. The controls come first because they fix the
 * x at which the strips of the rows begin. The strips convert between time and pixels through a
 * Track built from one shared zoom and scroll, so equal times line up vertically. Edits are made
 * on local copies and leave as events, while the effect itself is just read.
 */
#include "editor/ui/graph/TimelineWindow.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/property/EffectPropertyMetadata.h"
#include "editor/ui/Icons.h"
#include "editor/ui/NodeTypeEntries.h"
#include "editor/ui/graph/CustomItem.h"
#include "editor/ui/graph/KeyframeGraph.h"
#include "editor/ui/graph/ToggleButton.h"
#include "editor/util/Constants.h"
#include "editor/util/Format.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/Collider.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"

namespace lumeditor::ui {

namespace {

// Seconds between ticks on the object and property strips, and the grid that drags snap to. The
// ruler uses the same number as a fraction of its time scale instead.
constexpr double tickStep = 0.1;
// Lower bound in seconds for the duration while either end of a bar is dragged.
constexpr double minLifetime = 0.1;
// The longest time the clock text shows; later times (and times that are no number) are not
// converted to integers.
constexpr double maxClockTime = 1.0e7;
// Ticks and repeated keyframes drawn per strip at most, whatever the time scale or life.
constexpr long long maxMarks = TimelineWindow::maxRulerTicks;
// A tick whose multiple of the step lies within this fraction of a step beyond the end is
// at the end: the quotient of the end and the step rounds by far less.
constexpr double tickTolerance = 1e-9;
// Repeats of a life shorter than this are not drawn: they would be closer than a pixel and,
// for a life of 0 or a tiny one read from a file, never end.
constexpr double minRepeatedLife = 0.001;
constexpr ImU32 red = IM_COL32(255, 0, 0, 255);

std::string clockText(double time) {
    // The negated comparison also catches NaN, which compares false with everything; it is shown
    // as 0 like a negative time.
    if (!(time >= 0.0)) {
        time = 0.0;
    }
    time = std::min(time, maxClockTime);
    // Minutes are not wrapped into hours. 3725.5 s gives 62 minutes, 3725 % 60 = 5 seconds and
    // 3725500 % 1000 = 500 milliseconds, so the text is 62:05:500.
    auto minutes = static_cast<long long>(time / 60.0);
    auto seconds = static_cast<long long>(time) % 60;
    auto milliseconds = static_cast<long long>(time * 1000.0) % 1000;
    return util::format("%02d:%02d:%03d", static_cast<int>(minutes), static_cast<int>(seconds),
                        static_cast<int>(milliseconds));
}

// How many ticks one ruler label spans so that labels of the given width (gap included) do
// not crowd: 1, 2, 5, 10, 20, 50, ... so that labelled times stay round.
int ticksPerLabel(float tickSpacing, float labelWidth) {
    // With a spacing of 0, a negative one or NaN no factor could ever reach the label width, so
    // the largest span is returned at once.
    if (!(tickSpacing > 0.0f)) {
        return static_cast<int>(maxMarks);
    }
    const int factors[] = {1, 2, 5};
    for (int decade = 1; decade < maxMarks; decade *= 10) {
        for (int factor : factors) {
            // The first factor that is wide enough wins. Ticks 12 pixels apart with labels 50 wide
            // try 12 and 24, then take 60, which is a label at each fifth tick.
            if (static_cast<float>(decade * factor) * tickSpacing >= labelWidth) {
                return decade * factor;
            }
        }
    }
    return static_cast<int>(maxMarks);
}

void verticalLine(ImDrawList* drawList, float x, const ImRect& rect, ImU32 color) {
    drawList->AddLine(ImVec2(x, rect.Min.y), ImVec2(x, rect.Max.y), color, 1.0f);
}

void diamond(ImDrawList* drawList, ImVec2 centre, float halfSize, ImU32 color) {
    drawList->AddQuadFilled(ImVec2(centre.x, centre.y - halfSize), ImVec2(centre.x + halfSize, centre.y),
                            ImVec2(centre.x, centre.y + halfSize), ImVec2(centre.x - halfSize, centre.y), color);
}

// A tree node of frame height whose header stays transparent, so the strips beside it read
// as one row.
bool objectTreeNode(const char* icon, const std::string& name) {
    ImGui::PushStyleColor(ImGuiCol_Header, 0u);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, 0u);
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, 0u);
    // The overlap flag lets the strip placed later on the same line receive the mouse although the
    // tree node covers it. A caller that gets true has to call TreePop; after false it must not.
    bool open = ImGui::TreeNodeEx("##object", ImGuiTreeNodeFlags_FramePadding | ImGuiTreeNodeFlags_AllowItemOverlap,
                                  "%s %s", icon, name.c_str());
    ImGui::PopStyleColor(3);
    return open;
}

// Ticks every 0.1 s of the visible part of [0, T], every tenth (whole seconds) full height.
template <typename Track>
void drawSecondTicks(ImDrawList* drawList, const Track& track, const ImRect& rect, double scale) {
    ImU32 color = ImGui::GetColorU32(ImGuiCol_TextDisabled, 0.5f);
    // Ticks are numbered from time 0, not from the left edge of the view, so that i % 10 picks
    // whole seconds however far the view is scrolled.
    double first = std::max(0.0, std::floor(track.viewStart * scale / tickStep));
    // The added 0.001 s keeps the tick at the end: 0.7 / 0.1 comes out just below 7 and would be
    // floored to 6.
    double last = std::min(std::floor((scale + 0.001) / tickStep), std::ceil(track.viewEnd * scale / tickStep));
    // Draws no ticks when too many would fall into the visible part. The negated form also returns
    // for NaN, before the conversion to integers below.
    if (!(last - first < static_cast<double>(maxMarks))) {
        return;
    }
    float quarter = rect.Max.y - 0.25f * rect.GetHeight();
    for (auto i = static_cast<long long>(first); i <= static_cast<long long>(last); ++i) {
        // The tick at the end lies on it: 7 x 0.1 rounds past 0.7, which hid that tick.
        double time = std::min(static_cast<double>(i) * tickStep, scale);
        if (static_cast<double>(i) * tickStep >= scale + 0.001 || !track.visible(time)) {
            continue;
        }
        float x = track.x(time);
        drawList->AddLine(ImVec2(x, i % 10 == 0 ? rect.Min.y : quarter), ImVec2(x, rect.Max.y), color, 1.0f);
    }
}

}

TimelineWindow::TimelineWindow(const settings::SceneSettings& sceneSettings)
    : Window(constants::windowIdTimelineWindow, "title_timeline", icons::chartTimeline, 0, false),
      sceneSettings(sceneSettings) {}

// Pulls a value to a multiple of step if it lies within a quarter of a step of it, and otherwise
// leaves it free. With a step of 0.1, 0.51 becomes 0.5, 0.59 becomes 0.6 and 0.55 stays. The limit
// max only stops the upward snap: a value that is already beyond it is not clamped.
double TimelineWindow::snap(double value, double step, double max) {
    // A tiny, negative or NaN step means no snapping, which also keeps the divisions below away
    // from zero.
    if (!(step >= 0.001)) {
        return value;
    }
    double low = std::floor(value / step) * step;
    double high = std::ceil(value / step) * step;
    if (low >= 0.0 && std::abs(value - low) < 0.25 * step) {
        return low;
    }
    if (high <= max) {
        return std::abs(value - high) < 0.25 * step ? high : value;
    }
    return value;
}

long long TimelineWindow::rulerTickCount(double end, double step) {
    // Both tests are negated so that NaN counts as no ticks, as do zero and negative values.
    if (!(step > 0.0) || !(end > 0.0)) {
        return 0;
    }
    // For an end of 0.7 and a step of 0.1 the quotient is 6.999999999999999; the tolerance lifts
    // it over 7 before the floor, so the tick at the end is counted.
    const double ticks = std::floor(end / step + tickTolerance);
    if (!(ticks >= 1.0)) {
        return 0;
    }
    // Compared as a double before the cast, because converting a value that does not fit a long
    // long is undefined. An infinite end gives maxMarks here.
    return ticks >= static_cast<double>(maxMarks) ? maxMarks : static_cast<long long>(ticks);
}

float TimelineWindow::Track::x(double time) const {
    // The time becomes a fraction of the whole scale, then a fraction of the visible part. With a
    // scale of 10 s and a view from 0.5 to 1, 7.5 s gives (0.75 - 0.5) / 0.5 = 0.5, the middle.
    // Nothing is clamped: times outside the view land outside the strip and rely on the clip
    // rectangle.
    double u = (time / timeScale - viewStart) / (viewEnd - viewStart);
    return static_cast<float>(left + u * width);
}

double TimelineWindow::Track::timeAt(float screenX) const {
    // The inverse of x(): halfway across a view from 0.5 to 1 on a 10 s scale gives 0.75 * 10 =
    // 7.5 s. A pointer beyond the strip gives a time beyond the view, so callers clamp where that
    // matters.
    return (viewStart + ((screenX - left) / width) * (viewEnd - viewStart)) * timeScale;
}

bool TimelineWindow::Track::visible(double time) const {
    double u = (time / timeScale - viewStart) / (viewEnd - viewStart);
    // Both edges count as visible; a NaN time fails the comparisons and is hidden.
    return u >= 0.0 && u <= 1.0;
}

double TimelineWindow::timeScale() const {
    double duration = effectAssetPointer->previewSettings().duration;
    // Track divides by this value, so a duration that is zero, negative, infinite or NaN is
    // replaced. effectAssetPointer must not be null here, which displayContent checks before it
    // draws anything.
    return duration > 0.0 && std::isfinite(duration) ? duration : defaultTimeScale;
}

TimelineWindow::Track TimelineWindow::track(float stripLeft, float stripWidth, double scale) const {
    float fontSize = ImGui::GetFontSize();
    Track result;
    // Half a font size is left free on each side, so marks at the very start and end are not cut
    // in half by the clip rectangle. The width is positive only if the strip is wider than one
    // font size, which the callers check first.
    result.left = stripLeft + 0.5f * fontSize;
    result.width = stripWidth - fontSize;
    result.timeScale = scale;
    result.viewStart = viewStartFraction;
    // A zoom of 4 shows a quarter of the scale: a view starting at 0.25 ends at 0.5. The end may
    // exceed 1 when the view is scrolled far to the right.
    result.viewEnd = viewStartFraction + 1.0 / viewZoom;
    return result;
}

void TimelineWindow::displayContent() {
    // The methods called from here dereference these pointers without checking again.
    if (effectAssetPointer == nullptr || effectEnginePointer == nullptr) {
        return;
    }
    // Read once per frame, so the clock text, the ruler and the strips show the same moment.
    currentTime = effectEnginePointer->runtimeContext().time();
    // Runs before any strip is drawn. A frame that returned above does not reach it, which it
    // later notices as a gap in the frame count and treats like a release.
    endReleasedLifetimeDrag();
    double scale = timeScale();
    displayControls(scale);

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // The scrollbar is always shown so that the width of the strips does not depend on the number
    // of rows; the ruler outside this child subtracts the same scrollbar size.
    bool visible = ImGui::BeginChild("timeline_tracks", ImVec2(0.0f, 0.0f), false,
                                     ImGuiWindowFlags_AlwaysVerticalScrollbar);
    // The child has taken its padding in BeginChild, so the style is restored before its contents
    // are drawn.
    ImGui::PopStyleVar();
    if (visible) {
        const emberlume::Effect& effect = effectAssetPointer->effect();
        // Nodes and particle types are identified by numbers that may coincide; the two ID scopes
        // keep their open state and keyframe selection apart.
        ImGui::PushID("node");
        for (const auto& node : effect.sceneGraph()) {
            displayNode(*node);
        }
        ImGui::PopID();
        ImGui::PushID("particles");
        for (const auto& particleType : effect.particleTypes()) {
            displayParticleType(particleType);
        }
        ImGui::PopID();
    }
    // ImGui requires EndChild after BeginChild even when that returned false.
    ImGui::EndChild();
}

void TimelineWindow::displayControls(double scale) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float fieldWidth = 3.0f * ImGui::GetFontSize();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(clockText(currentTime).c_str());
    ImGui::SameLine();
    if (ImGui::Button(icons::skipBackward)) {
        events::EventChannel::queue(SceneRestartEvent{});
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (ImGui::Button(sceneSettings.playing ? icons::pause : icons::play)) {
        // Sends the state wanted next, the opposite of the current one; the icon changes once
        // sceneSettings.playing does.
        events::EventChannel::queue(ScenePlayEvent{!sceneSettings.playing});
    }

    const emberlume::RenderSettings& preview = effectAssetPointer->previewSettings();
    // The field edits this copy. The preview settings are not written here, and the new value goes
    // out with the event below.
    double duration = preview.duration;
    const double minDuration = constants::minPlaybackDuration;
    const double maxDuration = constants::maxPlaybackDuration;
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    ImGui::SetNextItemWidth(fieldWidth);
    // Typed text such as "nan" passes the clamp; such a value is never sent.
    if (ImGui::DragScalar("##duration", ImGuiDataType_Double, &duration, 0.01f, &minDuration, &maxDuration,
                          duration > 0.0 ? "%.1f s" : "-", ImGuiSliderFlags_AlwaysClamp) &&
        std::isfinite(duration)) {
        events::EventChannel::queue(ScenePlaybackDurationEvent{duration});
    }
    double speed = preview.playbackSpeed;
    const double minSpeed = constants::minPlaybackSpeed;
    const double maxSpeed = constants::maxPlaybackSpeed;
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    ImGui::SetNextItemWidth(fieldWidth);
    if (ImGui::DragScalar("##playback_speed", ImGuiDataType_Double, &speed, 0.01f, &minSpeed, &maxSpeed, "%.1fx",
                          ImGuiSliderFlags_AlwaysClamp) &&
        std::isfinite(speed)) {
        events::EventChannel::queue(ScenePlaybackSpeedEvent{speed});
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (toggleButton(icons::magnet, snapping)) {
        snapping = !snapping;
    }
    ImGui::SameLine();
    // Rows drawn later in the frame place their strips at this x, so that they line up with the
    // ruler whatever the width of the controls.
    trackStartX = ImGui::GetCursorScreenPos().x;
    displayGlobalTimeline("global_timeline", scale, ImGui::GetContentRegionAvail().x - style.ScrollbarSize,
                          ImGui::GetFrameHeight());
}

void TimelineWindow::displayGlobalTimeline(const char* id, double scale, float width, float height) {
    CustomItemState item = customItem(id, ImVec2(width, height), false);
    float fontSize = ImGui::GetFontSize();
    // A strip no wider than one font size has no room left inside its margins, and Track would
    // then divide by zero or by a negative width.
    if (!item.visible || !(width > fontSize) || !(height > 0.0f)) {
        return;
    }
    const ImRect& rect = item.frame;
    ImGuiIO& io = ImGui::GetIO();
    if (item.hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        claimMouseWheel();
        // Zooming waits until no mouse button is down, so that one frame never both zooms and
        // pans.
        if (!ImGui::IsAnyMouseDown() && io.MouseWheel != 0.0f) {
            zoomAbout(track(rect.Min.x, width, scale), io.MousePos.x, io.MouseWheel);
        } else if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            // The content follows the pointer, so moving right lowers the start. On a ruler 400
            // pixels wide at zoom 4, 40 pixels shift the view by 0.1 / 4 = 0.025 of the scale. The
            // start may go up to 1, where the end of the scale lies at the left edge.
            viewStartFraction =
                std::clamp(viewStartFraction - (io.MouseDelta.x / width) / viewZoom, 0.0, 1.0);
        }
    }
    // Created after the input above, so that a zoom or pan already shows in this frame.
    Track ruler = track(rect.Min.x, width, scale);

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ImGui::RenderFrame(rect.Min, rect.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true,
                       ImGui::GetStyle().FrameRounding);
    // A tenth of the scale per tick at zoom 1, halved at zoom 2, 4 and 8. A scale of 10 s has
    // ticks 1 s apart, then 0.5 s at zoom 2; beyond zoom 8 they just move further apart.
    double step = scale * tickStep;
    step /= viewZoom >= 8.0 ? 8.0 : viewZoom >= 4.0 ? 4.0 : viewZoom >= 2.0 ? 2.0 : 1.0;
    // The decimals follow the step: none from 1 s on, one for a step such as 0.5 s, two below 0.1
    // s.
    const char* labelFormat = step < 0.1 ? "%.2fs" : step < 1.0 ? "%.1fs" : "%.0fs";
    ImU32 tickColor = ImGui::GetColorU32(ImGuiCol_TextDisabled, 0.5f);
    auto tickHeight = static_cast<float>(static_cast<int>(0.25f * height));
    ImFont* font = ImGui::GetFont();
    const float labelSize = fontSize - 4.0f;
    auto labelWidth = [&](const std::string& text) {
        return font->CalcTextSizeA(labelSize, FLT_MAX, 0.0f, text.c_str()).x;
    };
    // The labels share the ruler's height with the marker's clock text: every label stands at
    // least a gap clear of the next one and of the clock text, by their measured widths.
    const float labelGap = 0.5f * fontSize;
    // The spacing is measured between two neighbouring ticks, which is the same anywhere on the
    // ruler. The label of the end time stands for all widths, since earlier times need no more
    // digits.
    const int labelEvery =
        ticksPerLabel(ruler.x(2.0 * step) - ruler.x(step), labelWidth(util::format(labelFormat, scale)) + labelGap);
    // With these start values the overlap test below fails for each label, so without a marker
    // none is left out.
    float clockLeft = FLT_MAX;
    float clockRight = -FLT_MAX;
    if (marker >= 0.0) {
        clockLeft = ruler.x(marker) - labelGap;
        // Repeats the offset and font size with which the clock text is drawn further down; a
        // change there has to be made here too.
        clockRight = ruler.x(marker) + fontSize / 4.0f + labelWidth(clockText(marker)) + labelGap;
    }
    drawList->PushClipRect(rect.Min, rect.Max, true);
    const long long tickCount = rulerTickCount(scale, step);
    for (long long tick = 1; tick <= tickCount; ++tick) {
        // Each tick from its count, never a sum of steps: a sum drifts past the end, which
        // dropped the last tick (3.2 s ended at 2.9 s). The last is held at the end itself.
        const double time = std::min(static_cast<double>(tick) * step, scale);
        if (!ruler.visible(time)) {
            continue;
        }
        float x = ruler.x(time);
        drawList->AddLine(ImVec2(x, rect.Max.y), ImVec2(x, rect.Max.y - tickHeight), tickColor, 1.0f);
        // Counting starts at 1, so time 0 gets neither tick nor label. With labelEvery at 5, ticks
        // 5, 10, 15 and so on are labelled.
        if (tick % labelEvery != 0) {
            continue;
        }
        std::string label = util::format(labelFormat, time);
        float textWidth = labelWidth(label);
        // The label begins a third of its width to the left of its tick, and the shift is cut to
        // whole pixels.
        float left = x - static_cast<float>(static_cast<int>(textWidth / 3.0f));
        // The usual test for two overlapping ranges: the label starts before the clock text ends
        // and ends after it starts. The tick line itself is already drawn and stays.
        if (left < clockRight && left + textWidth > clockLeft) {
            continue;
        }
        drawList->AddText(font, labelSize, ImVec2(left, rect.Min.y + tickHeight), tickColor, label.c_str());
    }
    if (currentTime >= 0.0 && currentTime <= scale) {
        float x = ruler.x(currentTime);
        verticalLine(drawList, x, rect, red);
        drawList->AddTriangleFilled(ImVec2(x - fontSize / 3.0f, rect.Min.y), ImVec2(x + fontSize / 3.0f, rect.Min.y),
                                    ImVec2(x, rect.Min.y + fontSize / 2.0f), red);
    }
    // A negative marker means that none is set. One outside the current view gets an x outside the
    // ruler and is clipped.
    if (marker >= 0.0) {
        float x = ruler.x(marker);
        ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);
        verticalLine(drawList, x, rect, textColor);
        drawList->AddText(nullptr, fontSize - 4.0f, ImVec2(x + fontSize / 4.0f, rect.Max.y - (fontSize - 4.0f)),
                          textColor, clockText(marker).c_str());
    }
    drawList->PopClipRect();
}

// Keeps the time under the pointer where it is while the view narrows or widens by a tenth
// per wheel line. A pointer over the ruler's margins counts as over its nearest end, so the
// zoom can not run past its limits from there.
void TimelineWindow::zoomAbout(const Track& ruler, float pointerX, float wheel) {
    double s = ruler.viewStart;
    double e = ruler.viewEnd;
    double fraction = std::clamp(static_cast<double>(pointerX - ruler.left) / ruler.width, 0.0, 1.0);
    double m = s + fraction * (e - s);
    // With the pointer on the left edge m equals s, and the division below would be by zero, so
    // the wheel does nothing there.
    if (!(m > s)) {
        return;
    }
    double newStart = s + 0.1 * wheel * (m - s);
    // Left of the pointer the width is m - newStart; the right side is scaled by the same ratio,
    // which keeps the pointer's time in place. For a view from 0 to 1 with the pointer at 0.5 and
    // one wheel line, the start becomes 0.05 and the width 0.45 + 0.45 = 0.9, so the view ends at
    // 0.95.
    double newWidth = (m - newStart) + (m - newStart) * (e - m) / (m - s);
    // Ten wheel lines in one frame would move the start onto the pointer and leave no width; more
    // would turn the view inside out.
    if (!(newWidth > 0.0) || !std::isfinite(newWidth)) {
        return;
    }
    double newZoom = 1.0 / newWidth;
    // At the zoom limit a further zoom in is dropped as a whole. Clamping the zoom alone would
    // still move the start, and the view would slide sideways. Zooming out lowers the start and
    // passes.
    if (newZoom < maxZoom || newStart < s) {
        viewStartFraction = std::max(0.0, newStart);
        viewZoom = std::clamp(newZoom, minZoom, maxZoom);
    }
}

void TimelineWindow::endReleasedLifetimeDrag() {
    // The strip that started a drag may not see its release (scrolled out of view, its node
    // removed); a drag kept past it would be applied to the next strip pressed. A frame in
    // which this window was not drawn may have been one with the button up.
    const int frame = ImGui::GetFrameCount();
    if (!ImGui::GetIO().MouseDown[0] || frame != lastDragFrame + 1) {
        draggingStart = false;
        draggingEnd = false;
        draggingBar = false;
    }
    // Stored on each call, dragging or not, so that the next call can tell whether a frame was
    // skipped in between.
    lastDragFrame = frame;
}

void TimelineWindow::beginLifetimeDrag(double pointerTime, double start, double duration, double tolerance) {
    double end = start + duration;
    // The start is tested first and wins when the bar is so short that both ends are within reach.
    // For a bar from 2 to 5 with a tolerance of 0.1, 2.05 grabs the start, 4.95 the end and 3 the
    // whole bar; 1 grabs nothing.
    if (start - tolerance < pointerTime && pointerTime < start + tolerance) {
        draggingStart = true;
    } else if (end - tolerance < pointerTime && pointerTime < end + tolerance) {
        draggingEnd = true;
    } else if (start < pointerTime && pointerTime < end) {
        draggingBar = true;
    }
    // Keeps the bar from jumping to the pointer: pressed at 3 on a bar that starts at 2, the
    // offset is 1, and a pointer at 3.5 later puts the start at 2.5.
    dragOffset = pointerTime - start;
}

// start and duration are read and, during a drag, overwritten; true tells the caller that they
// changed and should be sent on. The drag flags are members shared by the strips of all nodes,
// while item.active limits their use to the strip that was pressed.
bool TimelineWindow::displayObjectTimeline(const char* id, double scale, double& start, double& duration, bool repeat,
                                           float height) {
    float width = ImGui::GetContentRegionAvail().x;
    float fontSize = ImGui::GetFontSize();
    if (!(width > fontSize) || !(height > 0.0f)) {
        // Takes up the same space as the strip would, so that the layout of the rows does not
        // shift in a narrow window.
        ImGui::Dummy(ImVec2(std::max(width, 0.0f), std::max(height, 0.0f)));
        return false;
    }
    CustomItemState item = customItem(id, ImVec2(width, height), false);
    if (!item.visible) {
        return false;
    }
    const ImRect& rect = item.frame;
    Track strip = track(rect.Min.x, width, scale);
    double pointerTime = strip.timeAt(ImGui::GetIO().MousePos.x);
    // One percent of the whole scale, so 0.1 s of 10 s. It is measured in time, not pixels, so the
    // grip area grows on screen with the zoom.
    double tolerance = 0.01 * scale;
    double end = start + duration;
    bool nearStart = start - tolerance < pointerTime && pointerTime < start + tolerance;
    bool nearEnd = end - tolerance < pointerTime && pointerTime < end + tolerance;
    bool inside = start < pointerTime && pointerTime < end;

    bool anyDrag = draggingStart || draggingEnd || draggingBar;
    if (item.pressed && !anyDrag) {
        beginLifetimeDrag(pointerTime, start, duration, tolerance);
    }
    bool changed = false;
    if (item.active && customItemDragging()) {
        double time = std::clamp(pointerTime, 0.0, scale);
        if (draggingStart) {
            double newStart = snapping ? snap(time, tickStep, scale) : time;
            // The duration has to be computed before start is overwritten, so that the end stays
            // put: a bar from 2 to 5 dragged to 2.5 gets a duration of 2.5. Once the minimum is
            // reached, the end is pushed along with the start.
            duration = std::max(minLifetime, duration - (newStart - start));
            start = std::max(0.0, newStart);
            marker = start;
            changed = true;
        } else if (draggingEnd) {
            duration = std::max(minLifetime, time - start);
            if (snapping) {
                // The duration is snapped, not the end time. With the start at 0.25 and the
                // pointer at 1.24, 0.99 becomes 1.0 and the bar ends at 1.25.
                duration = snap(duration, tickStep, scale);
            }
            marker = start + duration;
            changed = true;
        } else if (draggingBar) {
            // The duration is untouched here. The start can not go below 0, but the end may pass
            // the end of the scale.
            start = std::max(0.0, time - dragOffset);
            if (snapping) {
                start = snap(start, tickStep, scale);
            }
            marker = start;
            changed = true;
        }
    }
    if (item.released) {
        draggingStart = false;
        draggingEnd = false;
        draggingBar = false;
    }
    // During a drag the cursor keeps its shape even when the pointer leaves the strip; hovering
    // counts only while the bar is not being moved.
    if (draggingStart || draggingEnd || (!draggingBar && item.hovered && (nearStart || nearEnd))) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    } else if (draggingBar || (item.hovered && inside)) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->PushClipRect(rect.Min, rect.Max, true);
    ImGui::RenderFrame(rect.Min, rect.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true,
                       ImGui::GetStyle().FrameRounding);
    // Uses the values after the drag step, so the bar follows the pointer without waiting for the
    // event to be handled.
    float barEnd = strip.x(start + duration);
    drawList->AddRectFilled(ImVec2(strip.x(start), rect.Min.y), ImVec2(barEnd, rect.Max.y),
                            ImGui::GetColorU32(ImGuiCol_FrameBgActive));
    // A repeating node runs again after its life, shown as a paler fill from the end of the bar to
    // the right edge.
    if (repeat) {
        drawList->AddRectFilled(ImVec2(barEnd, rect.Min.y), rect.Max, ImGui::GetColorU32(ImGuiCol_FrameBgActive, 0.5f));
    }
    drawSecondTicks(drawList, strip, rect, scale);
    if (currentTime >= 0.0) {
        verticalLine(drawList, strip.x(currentTime), rect, red);
    }
    if (marker >= 0.0) {
        verticalLine(drawList, strip.x(marker), rect, ImGui::GetColorU32(ImGuiCol_Text));
    }
    drawList->PopClipRect();
    return changed;
}

void TimelineWindow::displayNode(const emberlume::Node& node) {
    using property::EffectObjectType;
    using Id = property::EffectPropertyId;
    ImGui::PushID(static_cast<int>(node.id().value()));
    bool open = objectTreeNode(nodeKindIcon(node), node.name());
    ImGui::SameLine();
    // Only x is replaced. The strip starts below the ruler's left edge however long the name is or
    // how deep the tree indents it.
    ImGui::SetCursorScreenPos(ImVec2(trackStartX, ImGui::GetCursorScreenPos().y));
    // Copies for the strip to edit; the node is const, and a change leaves through the event
    // below.
    double start = node.start();
    double duration = node.duration();
    if (displayObjectTimeline("object_timeline", timeScale(), start, duration, node.repeat(),
                              ImGui::GetFrameHeight())) {
        events::EventChannel::queue(NodeLifetimeEvent{node.id(), start, duration, node.repeat()});
    }
    if (open) {
        property::EffectObjectId object(node.id(), EffectObjectType::node);
        // Read from the node again, because a drag may just have changed start and duration above;
        // the property rows show the stored life.
        double nodeStart = node.start();
        double nodeDuration = node.duration();
        bool repeat = node.repeat();
        auto row = [&](property::EffectPropertyId id, const auto& property) {
            displayProperty(object, id, property, nodeStart, nodeDuration, repeat, false);
        };
        row(Id::nodePosition, node.position());
        row(Id::nodeScale, node.scale());
        row(Id::nodeRotation, node.rotation());
        // Separate tests rather than an else chain, so a node that matches several of these
        // classes gets the rows of each.
        if (const auto* emitter = dynamic_cast<const emberlume::ParticleEmitter*>(&node)) {
            row(Id::emitterDirection, emitter->direction());
            row(Id::emitterSpread, emitter->spread());
        }
        if (const auto* field = dynamic_cast<const emberlume::ForceField*>(&node)) {
            row(Id::forceStrength, field->strength());
        }
        if (const auto* field = dynamic_cast<const emberlume::AccelerationField*>(&node)) {
            row(Id::forceAccelerationDirection, field->accelerationDirection());
            row(Id::forceAccelerationDirectionVariance, field->accelerationDirectionVariance());
            row(Id::forceAccelerationStrengthVariance, field->accelerationStrengthVariance());
        }
        if (const auto* field = dynamic_cast<const emberlume::VectorField*>(&node)) {
            row(Id::forceVectorTightness, field->tightness());
        }
        if (const auto* field = dynamic_cast<const emberlume::NoiseField*>(&node)) {
            row(Id::forceNoiseFrequency, field->noiseFrequency());
            row(Id::forceNoisePersistence, field->noisePersistence());
            row(Id::forceNoiseLacunarity, field->noiseLacunarity());
        }
        if (const auto* collider = dynamic_cast<const emberlume::Collider*>(&node)) {
            row(Id::colliderBounce, collider->bounce());
            row(Id::colliderFriction, collider->friction());
        }
        if (const auto* light = dynamic_cast<const emberlume::LightSource*>(&node)) {
            row(Id::lightAttenuation, light->attenuation());
            row(Id::lightColor, light->color());
            row(Id::lightIntensity, light->intensity());
        }
        if (const auto* light = dynamic_cast<const emberlume::SpotLightSource*>(&node)) {
            row(Id::lightSpotAngle, light->spotAngle());
            row(Id::lightSpotAngleAttenuation, light->spotAngleAttenuation());
        }
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void TimelineWindow::displayParticleType(const emberlume::ParticleType& type) {
    using Id = property::EffectPropertyId;
    ImGui::PushID(static_cast<int>(type.id().value()));
    if (objectTreeNode(icons::shimmer, type.name())) {
        property::EffectObjectId object(type.id(), property::EffectObjectType::particleType);
        auto row = [&](property::EffectPropertyId id, const auto& property) {
            // A life from 0 with duration 1 makes a keyframe's time equal to its position: 0.5 is
            // drawn at 0.5 s. Particle type rows do not repeat, and the last flag leaves out the
            // line of the current time.
            displayProperty(object, id, property, 0.0, 1.0, false, true);
        };
        row(Id::particleNumber, type.count());
        row(Id::particleLifespan, type.lifespan());
        row(Id::particlePosition, type.motionPath());
        row(Id::particleInitialVelocity, type.initialVelocity());
        row(Id::particleInheritedVelocity, type.inheritedVelocity());
        row(Id::particleAcceleration, type.acceleration());
        row(Id::particleRadialAcceleration, type.radialAcceleration());
        row(Id::particleInitialRotation, type.initialRotation());
        row(Id::particleRotation, type.rotation());
        row(Id::particleRotationBySpeed, type.rotationBySpeed());
        row(Id::particlePhysicalSize, type.physicalSize());
        row(Id::particleWeight, type.weight());
        row(Id::particleBounce, type.bounce());
        row(Id::particleFriction, type.friction());
        row(Id::particleInitialSize, type.initialSize());
        row(Id::particleSize, type.size());
        row(Id::particleStretch, type.stretch());
        row(Id::particleColor, type.color());
        row(Id::particleInitialOpacity, type.initialOpacity());
        row(Id::particleOpacity, type.opacity());
        ImGui::TreePop();
    }
    ImGui::PopID();
}

template <typename T>
void TimelineWindow::displayProperty(const property::EffectObjectId& object, property::EffectPropertyId propertyId,
                                     const emberlume::AnimatedProperty<T>& property, double start, double duration,
                                     bool repeat, bool particleType) {
    // A property with fewer than two keyframes does not change over time and gets no row.
    if (property.keyframes().points().size() < 2) {
        return;
    }
    const auto& metadata = property::EffectPropertyMetadata::properties.at(propertyId);
    ImGui::TextUnformatted(localization::LocalizedString(metadata.name).c_str());
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(trackStartX, ImGui::GetCursorScreenPos().y));
    // The strips of an object all use the same name, so this ID is what separates their stored
    // keyframe selections.
    ImGui::PushID(static_cast<int>(propertyId));
    // An editable copy, since the property is const. After a drag the whole curve is sent, not
    // just the keyframe that moved.
    emberlume::Curve<T> curve = property.keyframes();
    std::optional<double> time;
    if (!particleType) {
        time = currentTime;
    }
    if (displayPropertyTimeline("property_timeline", curve, timeScale(), time, start, duration, repeat,
                                ImGui::GetFontSize())) {
        events::EventHandlerQueue<KeyframesUpdatedEvent>::instance().broadcast(
            KeyframesUpdatedEvent{object, propertyId, property::KeyframeCurveVariant(curve), true});
    }
    ImGui::PopID();
}

template <typename T>
bool TimelineWindow::displayPropertyTimeline(const char* id, emberlume::Curve<T>& curve, double scale,
                                             std::optional<double> time, double start, double duration, bool repeat,
                                             float height) {
    float width = ImGui::GetContentRegionAvail().x;
    float fontSize = ImGui::GetFontSize();
    if (!(width > fontSize) || !(height > 0.0f)) {
        ImGui::Dummy(ImVec2(std::max(width, 0.0f), std::max(height, 0.0f)));
        return false;
    }
    CustomItemState item = customItem(id, ImVec2(width, height), false);
    if (!item.visible) {
        return false;
    }
    const ImRect& rect = item.frame;
    Track strip = track(rect.Min.x, width, scale);
    float middle = 0.5f * (rect.Min.y + rect.Max.y);
    auto& points = curve.points();
    // Keyframe positions are fractions of the life: position 0.5 in a life that starts at 2 and
    // lasts 4 lies at 4 s.
    auto keyframeTime = [start, duration](double position) { return position * duration + start; };
    // A life that is no positive number places every keyframe at its start and can not be
    // divided by: its keyframes are shown but not dragged.
    bool lifeUsable = duration > 0.0 && std::isfinite(duration) && std::isfinite(start);

    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The selected index outlives the frame in the window's storage under the item's ID, with -1
    // for none. An index past the end, as after keyframes were removed, is dropped before it is
    // used.
    int selection = storage->GetInt(item.id, -1);
    if (selection >= static_cast<int>(points.size())) {
        selection = -1;
    }
    ImVec2 mouse = ImGui::GetIO().MousePos;
    int hovered = -1;
    // A squared distance, so keyframes within 15 pixels of the pointer can be hit. The nearest
    // wins, and the earlier one on a tie.
    float best = 225.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double t = keyframeTime(points[i].position);
        if (!strip.visible(t)) {
            continue;
        }
        float dx = strip.x(t) - mouse.x;
        float dy = middle - mouse.y;
        float distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            hovered = static_cast<int>(i);
        }
    }

    bool changed = false;
    // The pointer is first held inside the strip and then its time inside the scale, because a
    // view scrolled to the right can reach past the end.
    double pointerTime = std::clamp(strip.timeAt(std::clamp(mouse.x, strip.left, strip.left + strip.width)), 0.0, scale);
    if (item.released) {
        selection = -1;
    } else if (item.active && !customItemDragging()) {
        // Until the press turns into a drag, the nearest keyframe is picked and the marker shows
        // its exact time; away from any keyframe it shows the pointer's time.
        selection = hovered;
        marker = hovered >= 0 ? keyframeTime(points[static_cast<std::size_t>(hovered)].position) : pointerTime;
    } else if (item.active) {
        // The marker follows a drag even when no keyframe is selected, so dragging on an empty
        // part simply measures time.
        marker = snapping ? snap(pointerTime, tickStep, scale) : pointerTime;
        if (selection >= 0 && lifeUsable) {
            auto k = static_cast<std::size_t>(selection);
            // Converts the marker back to a fraction of the life: in a life from 2 to 6, a marker
            // at 5 gives 0.75.
            double position = (marker - start) / duration;
            double pinned = std::clamp(position, 0.0, 1.0);
            // The dragged keyframe is followed through the sort, also onto the position of
            // another; past either end of the life it stays pinned there and is let go.
            std::size_t target = sortedIndexAfterMove<T>(points, k, pinned);
            points[k].position = pinned;
            curve.updateCache();
            // With a marker at 7 in a life from 2 to 6 the position is 1.25, pinned to 1; the
            // difference of 0.25 ends the selection, so moving back does not pick the keyframe up
            // again. The 0.001 allows for rounding at the ends.
            selection = std::abs(pinned - position) <= 0.001 ? static_cast<int>(target) : -1;
            changed = true;
        }
    }
    storage->SetInt(item.id, selection);
    if (item.hovered && hovered >= 0) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->PushClipRect(rect.Min, rect.Max, true);
    ImGui::RenderFrame(rect.Min, rect.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true,
                       ImGui::GetStyle().FrameRounding);
    float lifeEnd = strip.x(start + duration);
    drawList->AddRectFilled(ImVec2(strip.x(start), rect.Min.y), ImVec2(lifeEnd, rect.Max.y),
                            ImGui::GetColorU32(ImGuiCol_FrameBgActive));
    if (repeat) {
        drawList->AddRectFilled(ImVec2(lifeEnd, rect.Min.y), rect.Max, ImGui::GetColorU32(ImGuiCol_FrameBgActive, 0.5f));
    }
    drawSecondTicks(drawList, strip, rect, scale);
    ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);
    ImU32 repeatColor = ImGui::GetColorU32(ImGuiCol_Text, 0.5f);
    for (std::size_t i = 0; i < points.size(); ++i) {
        double t = keyframeTime(points[i].position);
        if (strip.visible(t)) {
            // i counts in the order after a move, which matches selection because it was set to
            // the new index above.
            diamond(drawList, ImVec2(strip.x(t), middle), static_cast<int>(i) == selection ? 4.5f : 3.0f, textColor);
        }
        if (!repeat || !lifeUsable || duration < minRepeatedLife) {
            continue;
        }
        for (long long k = 1; k <= maxMarks; ++k) {
            double copy = t + static_cast<double>(k) * duration;
            // Copies move right as k grows, so the first one past the scale or the strip ends the
            // loop. A keyframe at 1 s in a life of 2 s on a 6 s scale is repeated at 3 and 5 s and
            // stops at 7.
            if (copy > scale || strip.x(copy) > rect.Max.x) {
                break;
            }
            // A copy left of the view is skipped rather than ending the loop, since later ones may
            // still come into view.
            if (copy < 0.0 || !strip.visible(copy)) {
                continue;
            }
            diamond(drawList, ImVec2(strip.x(copy), middle), 3.0f, repeatColor);
        }
    }
    if (marker >= 0.0) {
        verticalLine(drawList, strip.x(marker), rect, textColor);
    }
    // An absent time, as for particle types, becomes -1 and fails the same test that hides a
    // negative one.
    if (const double shownTime = time.value_or(-1.0); shownTime >= 0.0) {
        verticalLine(drawList, strip.x(shownTime), rect, red);
    }
    drawList->PopClipRect();
    return changed;
}

}
