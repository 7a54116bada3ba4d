#pragma once

#include <cstdint>
#include <string>

#include <imgui.h>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/assets/EffectPresetPathRepository.h"
#include "editor/ui/NodeAddMenu.h"
#include "editor/ui/NodeEditMenu.h"
#include "editor/ui/ParticleTypeAddMenu.h"
#include "editor/ui/ParticleTypeEditMenu.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/Window.h"
#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {

// The scene's nodes and the particle types as two filtered trees. Rows are selected with a
// click, renamed in place, re-parented by drag and drop (a particle type dropped on an emitter
// is attached to it), and edited through their context menus and the keys Delete, Ctrl+D and
// Ctrl+I while the list has the focus. The window never changes the effect: every change is
// queued for the controllers.
class ObjectBrowserWindow final : public Window {
public:
    // Trees deeper than this show their deeper levels collapsed into nothing rather than
    // recursing without bound over a file's parent links.
    static constexpr std::size_t maxShownDepth = 128;

    ObjectBrowserWindow(SelectionState& selectionState, graphics::GraphicsDevice& device,
                        rendering::GraphicsResourceCollection& resources,
                        assets::CachedAssetLoader<emberlume::EffectAsset>& loader);

    // Null while no project is open.
    void effectAsset(const emberlume::EffectAsset* asset);
    void effectPreset2dRepository(const assets::EffectPresetPathRepository* repository);
    void effectPreset3dRepository(const assets::EffectPresetPathRepository* repository);
    void emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository);
    void emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository);

    // Whether the object or one of its descendants passes the name filter, so the ancestors of
    // every match stay visible.
    bool passFilter(const emberlume::Node& node) const;
    bool passFilter(const emberlume::ParticleType& type) const;

    // What a row shows after the node's name: for an emitter the names of its particle types
    // that still exist, in its order; nothing for other nodes.
    std::string secondaryText(const emberlume::Node& node) const;

protected:
    void displayContent() override;

private:
    void displayNode(const emberlume::Node& node, bool& hovered, std::size_t depth = 0);
    void displayParticleType(const emberlume::ParticleType& type, bool& hovered, std::size_t depth = 0);

    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    SelectionState& selection;
    NodeAddMenu nodeAddMenu;
    NodeEditMenu nodeEditMenu;
    ParticleTypeAddMenu particleTypeAddMenu;
    ParticleTypeEditMenu particleTypeEditMenu;
    ImGuiTextFilter filter;
};

}
