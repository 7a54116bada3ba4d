#pragma once

#include <cstdint>
#include <memory>

#include "editor/commands/CommandStack.h"
#include "editor/ui/MainBarCommands.h"
#include "editor/ui/ObjectMenus.h"
#include "editor/ui/SideBar.h"
#include "editor/ui/property/ColorPickerDialog.h"

namespace emberlume {
class EffectAsset;
}

namespace lumeditor::platform {
class Window;
}

namespace lumeditor::settings {
struct UserSettings;
}

namespace lumeditor::ui {

class FilePreviewCache;
class SceneCameraController;
class SceneWindow;
class SelectionState;

// The menu bar at the top of the editor: File, Edit, Simulation, View and Help. It never
// changes the project: every item sends an editor event or calls an interface object (the
// camera controller, the scene window's debug overlay, its colour dialog). The shortcuts it
// prints are labels only; the keys are handled by the interface's frame. For a window without
// system decorations it can draw the window title and the window buttons itself.
class MainTitleBar final : public SideBar, public ObjectMenuHost {
public:
    // The device, resources and loader are those of the node add menu's preset previews;
    // `makeObjectMenus` builds the Edit menu's add and edit entries from them (none: they stay empty).
    MainTitleBar(const settings::UserSettings& settings, platform::Window& window, SelectionState& selection,
                 SceneCameraController& cameraController, FilePreviewCache& previewCache, SceneWindow& sceneWindow,
                 graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                 assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader,
                 const ObjectMenus::Factory& makeObjectMenus = {});

    // Both null while no project is open.
    void effectAsset(const emberlume::EffectAsset* asset, const commands::CommandStack<emberlume::EffectAsset>* history);
    void palettePresetRepository(const PaletteRepository* repository);
    void palette(std::shared_ptr<assets::Palette> shared);

    void enableWindowTitle(bool enabled) { windowTitleShown = enabled; }
    void enableWindowButtons(bool enabled) { windowButtonsShown = enabled; }
    // x: the screen x at which the menus end; the title is centred on the display regardless.
    void displayWindowTitle(float x);
    void displayWindowButtons(float x);

    ColorPickerDialog& backgroundColorDialog() { return backgroundDialog; }

protected:
    void displayContent() override;
    void pushStyle() override;
    void popStyle() override;

private:
    void displayFileMenu();
    void displayEditMenu();
    void displaySimulationMenu(float fieldWidth);
    void displayTriggerMenu();
    void displayViewMenu(float fieldWidth);
    void displayCameraMenu(float fieldWidth);
    void displayResolutionMenu(float fieldWidth);
    void displayBackgroundMenu(float fieldWidth);
    void displayShowMenu();
    void displayHelpMenu();

    const settings::UserSettings& settings;
    const emberlume::EffectAsset* asset = nullptr;
    const commands::CommandStack<emberlume::EffectAsset>* commandStack = nullptr;
    platform::Window& window;
    bool windowTitleShown = false;
    bool windowButtonsShown = false;
    SelectionState& selection;
    SceneCameraController& cameraController;
    SceneWindow& sceneWindow;
    ColorPickerDialog backgroundDialog;
    // The Resolution submenu's edits, taken over from the preview while the submenu is closed.
    std::uint32_t resolutionWidth = 0;
    std::uint32_t resolutionHeight = 0;
    bool resolutionMenuOpen = false;
};

}
