/*
 * Shows the scene's nodes and the particle types as two filtered trees, one above the other, where
 * rows can be selected, renamed, dragged and right-clicked. displayContent() starts at the objects
 * without a parent, and displayNode() and displayParticleType() descend from there. Edits leave as
 * queued events, so the effect stays unchanged while the trees are walked; only the selection
 * changes at once. All rows share the same menu objects, so each popup sets its id on them right
 * before drawing. Each row is a single ImGui item that several later calls ask about, which is why
 * its item data is saved and put back.
 */
#include "editor/ui/ObjectBrowserWindow.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "editor/events/EventChannel.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/platform/Glfw.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/NodeTypeEntries.h"
#include "editor/ui/Shortcut.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::ui {

namespace {

// ImGui compares these strings when a drop is accepted. Two names keep a particle type from being
// taken for a node, since both payloads are a bare 32-bit id.
constexpr const char* nodePayload = "node";
constexpr const char* particleTypePayload = "particle_type";

// ImGui ids of rows: the object id plus one, so the null id does not collide with id 0's row.
int rowId(emberlume::id_t id) { return static_cast<int>(id.value() + 1u); }

void setIdPayload(const char* type, emberlume::id_t id) {
    std::uint32_t value = id.value();
    // ImGui copies the bytes into its own storage, so the address of a local is enough.
    ImGui::SetDragDropPayload(type, &value, sizeof(value));
}

// The id a drop of this payload type delivers in this frame. A payload of any other size
// comes from elsewhere and is not read.
std::optional<emberlume::id_t> acceptIdPayload(const char* type) {
    // Must be called between BeginDragDropTarget() and EndDragDropTarget(). With the default flags
    // it returns a payload only in the frame in which the mouse button is released.
    const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(type);
    if (payload == nullptr || payload->Data == nullptr || payload->DataSize != static_cast<int>(sizeof(std::uint32_t))) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    // The payload is an untyped buffer, so the value is copied out rather than read through a cast
    // pointer.
    std::memcpy(&value, payload->Data, sizeof(value));
    return emberlume::id_t(value);
}

// Sub-emitters stand apart from the emitters that run by themselves.
const char* nodeIcon(const emberlume::Node& node) {
    const auto* emitter = dynamic_cast<const emberlume::ParticleEmitter*>(&node);
    // Only an emitter that is not primary gets the network icon; all other nodes, primary emitters
    // included, use the icon of their kind.
    return emitter != nullptr && !emitter->primary() ? icons::accessPointNetwork : nodeKindIcon(node);
}

ImGuiTreeNodeFlags rowFlags(bool selected, bool leaf) {
    // Opening by the arrow leaves a click on the rest of the row free for selecting. Rows start
    // open, so a newly shown tree is fully visible.
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_FramePadding |
                               ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_DefaultOpen;
    if (selected) {
        flags |= ImGuiTreeNodeFlags_Selected;
    }
    if (leaf) {
        flags |= ImGuiTreeNodeFlags_Leaf;
    }
    return flags;
}

// The drag preview: the row's icon, then its name.
void dragSource(const char* type, emberlume::id_t id, const char* icon, const std::string& name) {
    if (ImGui::BeginDragDropSource()) {
        setIdPayload(type, id);
        ImGui::TextUnformatted(icon);
        ImGui::SameLine();
        // Names are the user's text: TextUnformatted() does not read a percent sign in them as a
        // format.
        ImGui::TextUnformatted(name.c_str());
        ImGui::EndDragDropSource();
    }
}

// Whether a name passes the filter itself or through one of its descendants; walked with a
// stack of its own, so deep trees cost no recursion.
template <typename Collection, typename Passes>
bool passesWithDescendants(const Collection& collection, emberlume::id_t id, Passes passes) {
    std::vector<emberlume::id_t> pending{id};
    std::size_t visited = 0;
    // The count bounds the walk even if parent links form a loop. With two objects that are each
    // other's parent, it visits the first, the second and the first again, then stops with visited
    // at 3.
    while (!pending.empty() && visited <= collection.count()) {
        emberlume::id_t current = pending.back();
        pending.pop_back();
        ++visited;
        if (passes(collection.at(current).name())) {
            return true;
        }
        for (emberlume::id_t child : collection.childIds(current)) {
            pending.push_back(child);
        }
    }
    return false;
}

// A click on the row itself: the eye button drawn over a particle type row takes its clicks.
bool rowClicked(const ImGuiLastItemData& row) {
    // IsItemClicked() looks at the last item, so the row must still be that item when this is
    // called. An id of 0 means nothing was hovered a frame ago, so a click that arrives together
    // with the mouse still counts.
    const ImGuiContext& g = *GImGui;
    return ImGui::IsItemClicked(ImGuiMouseButton_Left) &&
           (g.HoveredIdPreviousFrame == row.ID || g.HoveredIdPreviousFrame == 0);
}

// Whether the target is the object itself or lies beneath it. Such a drop would hang the
// object under its own subtree: the drag most likely slipped, so it is not sent. The walk up
// takes at most as many steps as there are objects.
template <typename Collection>
bool withinSubtree(const Collection& collection, emberlume::id_t target, emberlume::id_t root) {
    // Walks from the target up to its root. If group 1 holds node 2, dragging 1 onto 2 goes from 2
    // to 1 and is refused; dragging 2 onto 1 ends above 1 without a match and is allowed. A drop
    // on the object itself matches at the first step.
    emberlume::id_t current = target;
    for (std::size_t step = 0; current.valid() && step <= collection.count(); ++step) {
        if (current == root) {
            return true;
        }
        // A parent id that names no object ends the walk before its own parent is asked for.
        if (!collection.contains(current)) {
            return false;
        }
        current = collection.parentId(current);
    }
    return false;
}

}

ObjectBrowserWindow::ObjectBrowserWindow(SelectionState& selectionState, graphics::GraphicsDevice& device,
                                         rendering::GraphicsResourceCollection& resources,
                                         assets::CachedAssetLoader<emberlume::EffectAsset>& loader)
    : Window("object_browser", "title_objectbrowser", icons::shape, 0, false), selection(selectionState),
      nodeAddMenu(device, resources, loader) {
    // NodeEditMenu leaves the name field off by default; the row popups here want it.
    nodeEditMenu.enableNameInput(true);
    particleTypeEditMenu.enableNameInput(true);
}

// The menus keep pointers of their own, so all four must change together with the window's.
// Otherwise a popup would act on another effect than the one listed.
void ObjectBrowserWindow::effectAsset(const emberlume::EffectAsset* asset) {
    effectAssetPointer = asset;
    nodeAddMenu.effectAsset(asset);
    nodeEditMenu.effectAsset(asset);
    particleTypeAddMenu.effectAsset(asset);
    particleTypeEditMenu.effectAsset(asset);
}

// The window keeps none of the four repositories; the add menu holds them and chooses by the
// effect's dimension.
void ObjectBrowserWindow::effectPreset2dRepository(const assets::EffectPresetPathRepository* repository) {
    nodeAddMenu.effectPreset2dRepository(repository);
}

void ObjectBrowserWindow::effectPreset3dRepository(const assets::EffectPresetPathRepository* repository) {
    nodeAddMenu.effectPreset3dRepository(repository);
}

void ObjectBrowserWindow::emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository) {
    nodeAddMenu.emitterPreset2dRepository(repository);
}

void ObjectBrowserWindow::emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository) {
    nodeAddMenu.emitterPreset3dRepository(repository);
}

// A row stays while anything beneath it matches, so the path to a hit remains visible: the filter
// "spark" keeps a group "Fire" that holds "Sparks". Children are tested again for themselves, so a
// matching parent does not bring in children that fail.
bool ObjectBrowserWindow::passFilter(const emberlume::Node& node) const {
    if (effectAssetPointer == nullptr) {
        return filter.PassFilter(node.name().c_str());
    }
    return passesWithDescendants(effectAssetPointer->effect().sceneGraph(), node.id(),
                                 [this](const std::string& name) { return filter.PassFilter(name.c_str()); });
}

bool ObjectBrowserWindow::passFilter(const emberlume::ParticleType& type) const {
    if (effectAssetPointer == nullptr) {
        return filter.PassFilter(type.name().c_str());
    }
    return passesWithDescendants(effectAssetPointer->effect().particleTypes(), type.id(),
                                 [this](const std::string& name) { return filter.PassFilter(name.c_str()); });
}

// Lists the names of an emitter's particle types for display beside its name; empty for other
// nodes.
std::string ObjectBrowserWindow::secondaryText(const emberlume::Node& node) const {
    const auto* emitter = dynamic_cast<const emberlume::ParticleEmitter*>(&node);
    if (emitter == nullptr || effectAssetPointer == nullptr) {
        return {};
    }
    // A file may name types that are gone (the reader keeps the ids): those are left out.
    const emberlume::ParticleTypeCollection& types = effectAssetPointer->effect().particleTypes();
    std::string names;
    for (emberlume::id_t id : emitter->particleTypes()) {
        if (!types.contains(id)) {
            continue;
        }
        // Added only once a name is there, so skipped ids leave no stray comma: with the second of
        // three types gone, the text is still "Smoke, Sparks".
        if (!names.empty()) {
            names += ", ";
        }
        names += types.at(id).name();
    }
    return names;
}

void ObjectBrowserWindow::displayContent() {
    if (effectAssetPointer == nullptr) {
        return;
    }
    const emberlume::Effect& effect = effectAssetPointer->effect();
    const ImGuiStyle& style = ImGui::GetStyle();

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(icons::filter);
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    // A width of -FLT_MIN stretches the field to the right edge, and the "##" keeps its label
    // hidden.
    filter.Draw("##object_filter", -FLT_MIN);

    // The child window takes its padding when it begins. Popping the style right after that leaves
    // its rows flush with the border while popups inside keep the normal padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // The nodes get 60% of the height left under the filter, 300 of 500 pixels for example; the
    // particle list takes what remains.
    bool nodeListShown = ImGui::BeginChild("node_list", ImVec2(0.0f, 0.6f * ImGui::GetContentRegionAvail().y), true);
    ImGui::PopStyleVar();
    if (nodeListShown) {
        bool rowHovered = false;
        for (const auto& node : effect.sceneGraph().nodes()) {
            // Only roots start here; displayNode() reaches the others through their parents.
            if (!node->parentId().valid()) {
                displayNode(*node, rowHovered);
            }
        }
        // rowHovered gathers the hover state of all rows drawn above, so this popup opens only
        // over empty space and does not compete with a row's own menu.
        if (!rowHovered && ImGui::IsWindowHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
            ImGui::OpenPopup("node_list_menu");
        }
        if (ImGui::BeginPopup("node_list_menu")) {
            // The row popups leave their own id in the shared menu, so it is cleared here; the add
            // menu then falls back to the first root node.
            nodeAddMenu.node(emberlume::id_t());
            nodeAddMenu.display();
            ImGui::EndPopup();
        }
    }
    // ImGui requires EndChild() even when BeginChild() returned false, so it stands outside the
    // condition.
    ImGui::EndChild();
    // After EndChild() the whole list is the last item and thus the drop target. A drop here,
    // rather than on a row, sends an invalid parent id, which is what marks a root.
    if (ImGui::BeginDragDropTarget()) {
        if (auto dropped = acceptIdPayload(nodePayload)) {
            events::EventChannel::queue(NodeParentEvent{*dropped, emberlume::id_t()});
        }
        ImGui::EndDragDropTarget();
    }

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // A size of zero in both directions fills the space that is left.
    bool particleListShown = ImGui::BeginChild("particle_list", ImVec2(0.0f, 0.0f), true);
    ImGui::PopStyleVar();
    if (particleListShown) {
        bool rowHovered = false;
        for (const emberlume::ParticleType& type : effect.particleTypes()) {
            if (!type.parentId().valid()) {
                displayParticleType(type, rowHovered);
            }
        }
        if (!rowHovered && ImGui::IsWindowHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
            ImGui::OpenPopup("particle_list_menu");
        }
        if (ImGui::BeginPopup("particle_list_menu")) {
            // Clears the id that a row popup may have set on the shared menu.
            particleTypeAddMenu.particleType(emberlume::id_t());
            particleTypeAddMenu.display();
            ImGui::EndPopup();
        }
    }
    ImGui::EndChild();
    if (ImGui::BeginDragDropTarget()) {
        if (auto dropped = acceptIdPayload(particleTypePayload)) {
            events::EventChannel::queue(ParticleTypeParentEvent{*dropped, emberlume::id_t()});
        }
        ImGui::EndDragDropTarget();
    }
}

// Draws one row and then, if it is open, its children. Needs a non-null effect asset, which
// displayContent() has checked. Rows at maxShownDepth or deeper are not drawn, which bounds the
// recursion, and hovered is only ever raised, so it sums up the whole subtree.
void ObjectBrowserWindow::displayNode(const emberlume::Node& node, bool& hovered, std::size_t depth) {
    if (depth >= maxShownDepth || !passFilter(node)) {
        return;
    }
    const emberlume::SceneGraph& sceneGraph = effectAssetPointer->effect().sceneGraph();
    const emberlume::id_t id = node.id();
    const std::vector<emberlume::id_t> children = sceneGraph.childIds(id);
    const bool selected = selection.selectedNode() == id;
    const char* icon = nodeIcon(node);
    const std::string suffix = secondaryText(node);
    // Events below are queued, so the node stays as it is for the rest of this frame.
    std::string name = node.name();

    // Stays pushed until the children are drawn. It gives the row's popup an id of its own, though
    // all rows and the list use the name "node_list_menu".
    ImGui::PushID(rowId(id));
    // Without item spacing the rows touch, leaving no gaps between them.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    bool renamed = false;
    bool open = ImGui::TreeNodeInput(rowFlags(selected, children.empty()), icon, suffix.c_str(), name, renamed);
    // Saved because the hover, click, drag and popup calls below all refer to the last item, and
    // some of them submit items of their own.
    const ImGuiLastItemData row = GImGui->LastItemData;
    hovered |= ImGui::IsItemHovered();
    ImGui::PopStyleVar();

    // While text is being typed, Delete and Ctrl+D belong to the text field and must not remove or
    // duplicate the node.
    if (selected && !ImGui::GetIO().WantTextInput) {
        if (shortcut(KeyChord{GLFW_KEY_DELETE, modifierNone}, ShortcutRoute::focused)) {
            events::EventChannel::queue(NodeRemoveEvent{id});
            // The queued event carries the id itself, so the selection can be cleared at once.
            selection.deselectObject();
        } else if (shortcut(KeyChord{GLFW_KEY_D, modifierCtrl}, ShortcutRoute::focused)) {
            events::EventChannel::queue(NodeDuplicateEvent{id});
        }
    }
    // An empty name is dropped without an event, so the node keeps the name it had.
    if (renamed && !name.empty()) {
        events::EventChannel::queue(NodeNameEvent{id, name});
    }
    if (rowClicked(row)) {
        selection.selectNode(id);
    }

    // Puts the row back as the last item, so that the drag starts from the row. It is restored
    // again after the preview, whose texts would otherwise be the last item.
    GImGui->LastItemData = row;
    dragSource(nodePayload, id, icon, node.name());
    GImGui->LastItemData = row;
    if (ImGui::BeginDragDropTarget()) {
        // Refuses the node itself and anything beneath it as the new parent.
        if (auto dropped = acceptIdPayload(nodePayload); dropped && !withinSubtree(sceneGraph, id, *dropped)) {
            events::EventChannel::queue(NodeParentEvent{*dropped, id});
        }
        // Particle types can be dropped on emitters only. Other rows do not ask for that payload,
        // so they do not react to it.
        if (dynamic_cast<const emberlume::ParticleEmitter*>(&node) != nullptr) {
            if (auto dropped = acceptIdPayload(particleTypePayload)) {
                events::EventChannel::queue(ParticleEmitterAddParticleTypeEvent{id, *dropped});
            }
        }
        ImGui::EndDragDropTarget();
    }
    GImGui->LastItemData = row;
    if (ImGui::BeginPopupContextItem("node_list_menu")) {
        // Both menus are pointed at this row just before they draw. New objects from the add menu
        // thus become children of this node.
        nodeEditMenu.node(id);
        nodeEditMenu.display();
        ImGui::Separator();
        nodeAddMenu.node(id);
        nodeAddMenu.display();
        ImGui::EndPopup();
    }

    if (open) {
        for (emberlume::id_t child : children) {
            // The child ids were read at the top of this call and are still valid, because
            // removals are only queued.
            displayNode(sceneGraph.at(child), hovered, depth + 1);
        }
        // TreePop() belongs to an open row only; a closed one has pushed nothing.
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void ObjectBrowserWindow::displayParticleType(const emberlume::ParticleType& type, bool& hovered, std::size_t depth) {
    if (depth >= maxShownDepth || !passFilter(type)) {
        return;
    }
    const emberlume::ParticleTypeCollection& types = effectAssetPointer->effect().particleTypes();
    const emberlume::id_t id = type.id();
    const std::vector<emberlume::id_t> children = types.childIds(id);
    const bool selected = selection.selectedParticleType() == id;
    const bool visible = type.visible();
    std::string name = type.name();

    ImGui::PushID(rowId(id));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    bool renamed = false;
    bool open = ImGui::TreeNodeInput(rowFlags(selected, children.empty()), icons::shimmer, "", name, renamed);
    const ImGuiLastItemData row = GImGui->LastItemData;
    hovered |= ImGui::IsItemHovered();
    ImGui::PopStyleVar();

    if (selected && !ImGui::GetIO().WantTextInput) {
        if (shortcut(KeyChord{GLFW_KEY_DELETE, modifierNone}, ShortcutRoute::focused)) {
            events::EventChannel::queue(ParticleTypeRemoveEvent{id});
            selection.deselectObject();
        } else if (shortcut(KeyChord{GLFW_KEY_D, modifierCtrl}, ShortcutRoute::focused)) {
            events::EventChannel::queue(ParticleTypeDuplicateEvent{id});
        } else if (shortcut(KeyChord{GLFW_KEY_I, modifierCtrl}, ShortcutRoute::focused)) {
            // Sends the wanted state rather than a request to toggle: a visible type sends false.
            events::EventChannel::queue(ParticleTypeVisibilityEvent{id, !visible});
        }
    }
    if (renamed && !name.empty()) {
        events::EventChannel::queue(ParticleTypeNameEvent{id, name});
    }
    if (rowClicked(row)) {
        selection.selectParticleType(id);
    }

    GImGui->LastItemData = row;
    dragSource(particleTypePayload, id, icons::shimmer, type.name());
    GImGui->LastItemData = row;
    if (ImGui::BeginDragDropTarget()) {
        // Only particle types are accepted here, and not onto themselves or their own descendants.
        if (auto dropped = acceptIdPayload(particleTypePayload); dropped && !withinSubtree(types, id, *dropped)) {
            events::EventChannel::queue(ParticleTypeParentEvent{*dropped, id});
        }
        ImGui::EndDragDropTarget();
    }
    GImGui->LastItemData = row;
    if (ImGui::BeginPopupContextItem("particletype_list_menu")) {
        // Set on each display, since all type rows draw with the same two menu objects.
        particleTypeEditMenu.particleType(id);
        particleTypeEditMenu.display();
        ImGui::Separator();
        particleTypeAddMenu.particleType(id);
        particleTypeAddMenu.display();
        ImGui::EndPopup();
    }

    // Transparent button and border colours leave a bare icon, drawn in the muted text colour. The
    // six pushes must match the PopStyleColor(6) below.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_BorderShadow, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::SameLine();
    // Moves the button to two font sizes before the right edge: at x 120 with 180 left and a font
    // size of 13, it lands at 274.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 2.0f * ImGui::GetFontSize());
    // The icon shows the present state and a click asks for the opposite one. The button overlaps
    // the row submitted before it, which is why rowClicked() checks what was hovered.
    if (ImGui::SmallButton(visible ? icons::eye : icons::eyeOff)) {
        events::EventChannel::queue(ParticleTypeVisibilityEvent{id, !visible});
    }
    ImGui::PopStyleColor(6);

    // open was taken when the row was drawn, so the popup and the button in between do not affect
    // it.
    if (open) {
        for (emberlume::id_t child : children) {
            displayParticleType(types.at(child), hovered, depth + 1);
        }
        ImGui::TreePop();
    }
    ImGui::PopID();
}

}
