/*
 * Draws the entries that add objects to a scene and turns each click into a queued event; the
 * scene itself is only read here. display() picks the preset repositories that fit the effect's
 * dimension and the parent for new objects, then draws the entries from top to bottom. Presets go
 * through displayPresets(), which hands each category to displayPresetItems(); the clicked path
 * travels back up through the chosen argument, and the caller decides which event it becomes.
 * Without an effect asset nothing is drawn, whereas a null repository only drops the entries that
 * need it.
 */
#include "editor/ui/NodeAddMenu.h"

#include <algorithm>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/ColliderEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ProjectEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/NodeTypeEntries.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::ui {

namespace {

using localization::LocalizedString;

// The category that holds the presets lying directly in the preset folder.
constexpr const char* folderCategory = ".";

// The repository's map keeps no order of its own: categories are offered by name, so the menu
// stays the same from frame to frame.
std::vector<std::string> sortedCategories(const assets::EffectPresetPathRepository& repository) {
    std::vector<std::string> names;
    for (const auto& [name, paths] : repository.presetPaths()) {
        // Left out because displayPresets() draws these presets below the separator instead of in
        // a submenu.
        if (name != folderCategory) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}

// The three references serve only the tooltip that previews a hovered preset.
NodeAddMenu::NodeAddMenu(graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                         assets::CachedAssetLoader<emberlume::EffectAsset>& loader)
    : tooltip(device, resources, loader) {}

// Writes chosen only on a click, so callers read it only after a true result.
bool NodeAddMenu::displayPresetItems(const std::vector<std::filesystem::path>& paths, std::filesystem::path& chosen) {
    bool clicked = false;
    int index = 0;
    for (const auto& path : paths) {
        // File names may repeat across folders or hold "##": the index keeps the entries apart.
        ImGui::PushID(index++);
        // The label drops the folder and the extension: "smoke/puff.json" is shown as "puff".
        std::string stem = path.stem().string();
        if (ImGui::MenuItem(stem.c_str())) {
            chosen = path;
            clicked = true;
        }
        // Asks about the last submitted item, so it has to follow the MenuItem call directly.
        if (ImGui::IsItemHovered()) {
            tooltip.display(path);
        }
        ImGui::PopID();
    }
    return clicked;
}

bool NodeAddMenu::displayPresets(const assets::EffectPresetPathRepository& repository, std::filesystem::path& chosen) {
    bool clicked = false;
    const auto& presets = repository.presetPaths();
    int index = 0;
    for (const std::string& category : sortedCategories(repository)) {
        ImGui::PushID(index++);
        if (ImGui::BeginMenu(category.c_str())) {
            // The |= calls the function even when clicked is already true, so no entries go
            // missing in the frame of a click. at() finds the category because the names were
            // taken from this same map.
            clicked |= displayPresetItems(presets.at(category), chosen);
            ImGui::EndMenu();
        }
        ImGui::PopID();
    }
    // Looked up with find() because a repository may have no presets directly in its folder; the
    // separator is then dropped too.
    auto folder = presets.find(folderCategory);
    if (folder != presets.end()) {
        ImGui::Separator();
        // These items count from 0 just as the submenus above do. Without an id scope of their
        // own, a first preset "fire" would share its id with a first category "fire".
        ImGui::PushID(folderCategory);
        clicked |= displayPresetItems(folder->second, chosen);
        ImGui::PopID();
    }
    return clicked;
}

void NodeAddMenu::display() {
    if (effectAssetPointer == nullptr) {
        return;
    }
    const emberlume::Effect& effect = effectAssetPointer->effect();
    const emberlume::SceneGraph& sceneGraph = effect.sceneGraph();
    const bool is3d = effect.is3d();
    const assets::EffectPresetPathRepository* effectPresets = is3d ? effectPresets3d : effectPresets2d;
    const assets::EffectPresetPathRepository* emitterPresets = is3d ? emitterPresets3d : emitterPresets2d;

    emberlume::id_t parentId;
    // The first node without a parent, in the graph's order, is the default parent.
    for (const auto& node : sceneGraph.nodes()) {
        if (!node->parentId().valid()) {
            parentId = node->id();
            break;
        }
    }
    const emberlume::ParticleEmitter* selectedEmitter = nullptr;
    // An id whose node has left the graph keeps the default parent, and at() is reached only for a
    // node that exists.
    if (nodeId.valid() && sceneGraph.contains(nodeId)) {
        parentId = nodeId;
        // Null for every other kind of node, which hides the sub-emitter entry below.
        selectedEmitter = dynamic_cast<const emberlume::ParticleEmitter*>(&sceneGraph.at(nodeId));
    }

    if (effectPresets != nullptr) {
        // The temporary LocalizedString lives until the end of the full expression, so its text
        // stays valid during the call.
        if (ImGui::BeginMenuEx(LocalizedString("label_addeffectpreset").c_str(), icons::plusThick)) {
            std::filesystem::path chosen;
            if (displayPresets(*effectPresets, chosen)) {
                // Not opened in place of the project: the preset's content joins it.
                events::EventChannel::queue(ProjectOpenEvent{chosen, false});
            }
            ImGui::EndMenu();
        }
        // Inside the condition, so the menu does not start with a separator when there are no
        // effect presets.
        ImGui::Separator();
    }

    if (ImGui::MenuItemEx(LocalizedString("label_addgroupnode").c_str(), icons::plusThick)) {
        events::EventChannel::queue(NodeAddEvent{parentId});
    }

    if (emitterPresets != nullptr) {
        if (ImGui::BeginMenuEx(LocalizedString("label_addemitter").c_str(), icons::plusThick)) {
            displayParticleEmitterAddMenu(parentId, *emitterPresets, false);
            ImGui::EndMenu();
        }
        // A sub-emitter is offered only for an emitter that has at least one particle type.
        // selectedEmitter is set together with parentId, so parentId is that emitter's id here.
        if (selectedEmitter != nullptr && !selectedEmitter->particleTypes().empty()) {
            if (ImGui::BeginMenuEx(LocalizedString("label_addsubemitter").c_str(), icons::plusThick)) {
                displayParticleEmitterAddMenu(parentId, *emitterPresets, true);
                ImGui::EndMenu();
            }
        }
    }

    if (ImGui::BeginMenuEx(LocalizedString("label_addforcefield").c_str(), icons::plusThick)) {
        for (const NodeTypeEntry<emberlume::ForceFieldType>& entry : forceFieldTypeEntries()) {
            if (ImGui::MenuItemEx(LocalizedString(entry.key).c_str(), entry.icon)) {
                events::EventChannel::queue(ForceFieldAddEvent{entry.type, glm::dvec3(0.0), parentId});
            }
        }
        ImGui::EndMenu();
    }

    if (ImGui::BeginMenuEx(LocalizedString("label_addcollider").c_str(), icons::plusThick)) {
        for (const NodeTypeEntry<emberlume::ColliderType>& entry : colliderTypeEntries(is3d)) {
            if (ImGui::MenuItemEx(LocalizedString(entry.key).c_str(), entry.icon)) {
                std::vector<glm::dvec3> points;
                // Only a line starts with points: a segment of length 1 along x, centred on the
                // origin, from -0.5 to 0.5. Other types send an empty list.
                if (entry.type == emberlume::ColliderType::line) {
                    points = {glm::dvec3(-0.5, 0.0, 0.0), glm::dvec3(0.5, 0.0, 0.0)};
                }
                events::EventChannel::queue(ColliderAddEvent{entry.type, points, parentId});
            }
        }
        ImGui::EndMenu();
    }

    // is3d comes first, so in a 2D effect the submenu is not even submitted.
    if (is3d && ImGui::BeginMenuEx(LocalizedString("label_addlightsource").c_str(), icons::plusThick)) {
        for (const NodeTypeEntry<emberlume::LightSourceType>& entry : lightSourceTypeEntries()) {
            if (ImGui::MenuItemEx(LocalizedString(entry.key).c_str(), entry.icon)) {
                events::EventChannel::queue(LightSourceAddEvent{entry.type, parentId});
            }
        }
        ImGui::EndMenu();
    }
}

// Fills a menu that the caller has already opened. Both ways of adding send the same event: a
// preset carries its path, the empty emitter std::nullopt, and subEmitter is passed on unchanged.
void NodeAddMenu::displayParticleEmitterAddMenu(emberlume::id_t parentId,
                                                const assets::EffectPresetPathRepository& repository,
                                                bool subEmitter) {
    std::filesystem::path chosen;
    if (displayPresets(repository, chosen)) {
        events::EventChannel::queue(ParticleEmitterAddEvent{chosen, parentId, subEmitter});
    }
    ImGui::Separator();
    if (ImGui::MenuItem(LocalizedString("label_emptyemitter").c_str())) {
        events::EventChannel::queue(ParticleEmitterAddEvent{std::nullopt, parentId, subEmitter});
    }
}

}
