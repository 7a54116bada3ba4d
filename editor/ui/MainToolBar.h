#pragma once

#include <memory>
#include <string>

#include "editor/commands/CommandStack.h"
#include "editor/ui/MainBarCommands.h"
#include "editor/ui/ObjectMenus.h"
#include "editor/ui/ResolutionDialog.h"
#include "editor/ui/SideBar.h"

namespace emberlume {
class EffectAsset;
}

namespace lumeditor::ui {

class SceneCameraController;
class SelectionState;

// The bar of icon buttons below the title bar for the most frequent commands: new, open,
// save, render, undo, redo, the add and edit entries of the selected object, the preview
// resolution, zoom and fit. It never changes the project: every button sends an event or
// steps the editor camera through the camera controller.
class MainToolBar final : public SideBar, public ObjectMenuHost {
public:
    // The device, resources and loader are those of the node add menu's preset previews;
    // `makeObjectMenus` builds the bar's add and edit menus from them (none: those places stay empty).
    MainToolBar(SelectionState& selection, SceneCameraController& cameraController, graphics::GraphicsDevice& device,
                rendering::GraphicsResourceCollection& resources,
                assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader,
                const ObjectMenus::Factory& makeObjectMenus = {});

    // Both null while no project is open.
    void effectAsset(const emberlume::EffectAsset* asset, const commands::CommandStack<emberlume::EffectAsset>* history);

    ResolutionDialog& resolutionDialog() { return resolutionPopup; }

    // The 2D zoom shown between the zoom buttons, such as "100%"; empty for a 3D effect.
    static std::string zoomText(const emberlume::EffectAsset& asset);

protected:
    void displayContent() override;
    void pushStyle() override;
    void popStyle() override;

private:
    void displayButtons();

    const emberlume::EffectAsset* asset = nullptr;
    const commands::CommandStack<emberlume::EffectAsset>* commandStack = nullptr;
    SelectionState& selection;
    SceneCameraController& cameraController;
    ResolutionDialog resolutionPopup;
};

}
