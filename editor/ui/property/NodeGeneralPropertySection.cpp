/*
 * Draws a node's common rows from local copies of its values, because the widgets need something
 * writable and the node is const. When a row reports a change, the edited copy goes out in an
 * event with the node's id, and the next display starts again from what the node then holds. The
 * path button is the exception: it broadcasts straight to the handlers instead of queueing.
 */
#include "editor/ui/property/NodeGeneralPropertySection.h"

#include <imgui.h>

#include "editor/events/EditorRequestEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/NodeEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/property/EffectPropertyRenderer.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/Node.h"

namespace lumeditor::ui {

using property::EffectPropertyId;

void NodeGeneralPropertySection::display(const emberlume::Node& node) {
    const emberlume::id_t id = node.id();
    double start = node.start();
    double duration = node.duration();
    bool repeat = node.repeat();
    emberlume::id_t startTrigger = node.startTrigger();
    emberlume::id_t stopTrigger = node.stopTrigger();
    auto position = node.position();
    auto rotation = node.rotation();
    auto scale = node.scale();

    // Start, duration and repeat share one event, so this row has to send the repeat flag along,
    // and the checkbox below sends both times along.
    if (renderer.TimePropertyTableRow(EffectPropertyId::nodeLifetime, start, duration)) {
        events::EventChannel::queue(NodeLifetimeEvent{id, start, duration, repeat});
    }
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    if (ImGui::Checkbox(localization::LocalizedString("label_repeat").c_str(), &repeat)) {
        events::EventChannel::queue(NodeLifetimeEvent{id, start, duration, repeat});
    }
    if (renderer.TriggerPropertyTableRow(EffectPropertyId::nodeStartTrigger, startTrigger)) {
        events::EventChannel::queue(NodeStartTriggerEvent{id, startTrigger});
    }
    if (renderer.TriggerPropertyTableRow(EffectPropertyId::nodeStopTrigger, stopTrigger)) {
        events::EventChannel::queue(NodeStopTriggerEvent{id, stopTrigger});
    }
    if (renderer.PropertyTableRow(EffectPropertyId::nodePosition, position)) {
        events::EventChannel::queue(NodePositionEvent{id, position});
    }
    const emberlume::EffectAsset* asset = renderer.effectAsset();
    // Without an asset, or in a 3D effect, the position row simply ends without the button.
    if (asset != nullptr && !asset->effect().is3d()) {
        ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
        // The last event field is true for a plain click and false while Shift is held.
        if (ImGui::Button(icons::brush)) {
            events::EventHandlerQueue<MotionPathDrawEvent>::instance().broadcast(
                MotionPathDrawEvent{property::EffectObjectType::node, id, !ImGui::GetIO().KeyShift});
        }
    }
    if (renderer.PropertyTableRow(EffectPropertyId::nodeScale, scale)) {
        events::EventChannel::queue(NodeScaleEvent{id, scale});
    }
    if (renderer.PropertyTableRow(EffectPropertyId::nodeRotation, rotation)) {
        events::EventChannel::queue(NodeRotationEvent{id, rotation});
    }
}

}
