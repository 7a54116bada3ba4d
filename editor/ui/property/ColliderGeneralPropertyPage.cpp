/*
 * Draws the general page of a collider as a table and turns each edit into a queued event. The
 * page reads the collider through const access, so widgets work on local copies and the events
 * carry the new values; nothing here writes to the effect. Node rows and the exclusion list come
 * from two helper members, and vertex rows appear only when the collider is a line. The vertex
 * menu spans several frames: a click on the list stores which vertex it concerns, and later frames
 * read that stored index while the popup is open.
 */
#include "editor/ui/property/ColliderGeneralPropertyPage.h"

#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <imgui.h>

#include "editor/events/ColliderEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/property/PropertyListBox.h"
#include "editor/util/Constants.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/Collider.h"
#include "engine/effect/LineCollider.h"

namespace lumeditor::ui {

using emberlume::Collider;
using emberlume::LineCollider;
using property::EffectPropertyId;

namespace {

using constants::largestFloat;

// A vertex added at the end lands this far from the last one, so the two do not coincide: after
// (1, 2, 0) comes (1.25, 2, 0).
const glm::dvec3 appendOffset(0.25, 0.0, 0.0);

}

ColliderGeneralPropertyPage::ColliderGeneralPropertyPage(SelectionState& selection,
                                                         const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void ColliderGeneralPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    const auto* collider = shownNodeAs<Collider>();
    // The rows below dereference both the collider and the asset, so the page stays empty unless
    // both are present.
    if (collider == nullptr || asset == nullptr) {
        return;
    }
    table("##general", cellPaddingX, cellPaddingY, labelWidth, [&] {
        section.display(*collider);
        ImGui::TableNextColumn();
        renderer.PropertyName(EffectPropertyId::colliderExclusionList);
        ImGui::TableNextColumn();
        if (auto excluded = exclusionList.display(asset->effect(), collider->exclusionSet())) {
            events::EventChannel::queue(ColliderExclusionListEvent{collider->id(), *excluded});
        }
        if (const auto* line = dynamic_cast<const LineCollider*>(collider)) {
            vertexRow(*line);
        }
        auto killOnContact = collider->killOnContact();
        if (renderer.PropertyTableRow(EffectPropertyId::colliderKillOnContact, killOnContact)) {
            events::EventChannel::queue(ColliderKillOnContactEvent{collider->id(), killOnContact});
        }
    });
}

void ColliderGeneralPropertyPage::vertexRow(const LineCollider& collider) {
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::colliderVertices);
    ImGui::TableNextColumn();
    // Drags, removal and adding all change this copy, which is then queued whole. It is read again
    // from the collider on each call, so an edit that leads to no change there is gone in the next
    // frame.
    std::vector<glm::dvec3> points = collider.points();
    // A 2D effect edits x and y only; z keeps its value in the copy and is sent along unchanged.
    const int components = asset->effect().is3d() ? 3 : 2;
    const long request = PropertyListBox::display("##collider_vertices", points.size(), [&](std::size_t index) {
        // Each row uses the same "##vertex" label, so the index is pushed to give each its own
        // ImGui id.
        ImGui::PushID(static_cast<int>(index));
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        if (ImGui::DragDoubleN("##vertex", glm::value_ptr(points[index]), components, 0.002, -largestFloat,
                               largestFloat, "%.2f", ImGuiSliderFlags_AlwaysClamp)) {
            events::EventChannel::queue(ColliderVerticesEvent{collider.id(), points});
        }
        const bool asks = PropertyListBox::contextClickedItem();
        ImGui::PopID();
        return asks;
    });
    if (request != PropertyListBox::noRequest) {
        // An empty index means the list itself was clicked rather than a vertex, and the menu then
        // offers only adding.
        contextVertexIndex = request == PropertyListBox::listRequest
                                 ? std::nullopt
                                 : std::optional<std::size_t>(static_cast<std::size_t>(request));
        ImGui::OpenPopup("collider_vertex_menu");
    }
    if (!ImGui::BeginPopup("collider_vertex_menu")) {
        return;
    }
    // The list may have become shorter while the menu was open (an undo).
    if (contextVertexIndex && *contextVertexIndex < points.size()) {
        const std::string label = std::string(icons::minusThick) + " " +
                                  localization::LocalizedString("label_remove").value() + " " +
                                  localization::LocalizedString("label_vertex").value() + " " +
                                  std::to_string(*contextVertexIndex);
        // Removal is disabled at two points, so this menu cannot leave the line with fewer than
        // two.
        if (ImGui::MenuItem(label.c_str(), nullptr, false, points.size() > 2)) {
            points.erase(points.begin() + static_cast<long>(*contextVertexIndex));
            events::EventChannel::queue(ColliderVerticesEvent{collider.id(), points});
        }
        ImGui::Separator();
    }
    const std::string addLabel =
        std::string(icons::plusThick) + " " + localization::LocalizedString("label_add").value();
    if (ImGui::MenuItem(addLabel.c_str())) {
        // An empty list has no last vertex to offset from, so its first one goes to the origin.
        points.push_back(points.empty() ? glm::dvec3(0.0) : points.back() + appendOffset);
        events::EventChannel::queue(ColliderVerticesEvent{collider.id(), points});
    }
    ImGui::EndPopup();
}

}
