#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/ui/Dialog.h"
#include "editor/ui/EffectPreviewTooltip.h"
#include "editor/util/Constants.h"

namespace lumeditor::assets {
class EffectPresetPathRepository;
}

namespace lumeditor::ui {

// The modal dialog in which a new effect is started: 2D or 3D, a preset to start from (each
// previewed when hovered) and the frame size. It creates nothing itself: its owner reads the
// choices after "Create", or lets queueResult send them.
class NewProjectDialog final : public ActionDialog {
public:
    // A preset's shown name (category, "/", file stem) and its file; an empty path is the
    // default effect.
    using Preset = std::pair<std::string, std::filesystem::path>;

    static constexpr char defaultPresetName2d[] = "Default";
    static constexpr char defaultPresetName3d[] = "Default";

    NewProjectDialog(graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                     assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader);

    // Rebuild the preset lists; a null repository leaves only the default entry.
    void effectPreset2dRepository(const assets::EffectPresetPathRepository* repository);
    void effectPreset3dRepository(const assets::EffectPresetPathRepository* repository);
    // Back to 2D, "Default" and 1024 x 1024.
    void reset();
    // Adds the dimension icons at twice the interface's font size to ImGui's atlas; the caller
    // rebuilds the atlas texture afterwards. A failure is raised as an error and leaves the
    // icons in the interface font.
    void reloadFont(float fontSize);

    bool is3d() const { return effect3d; }
    std::uint32_t frameWidth() const { return width; }
    std::uint32_t frameHeight() const { return height; }
    std::filesystem::path presetPath() const { return selectedPreset.second; }
    const std::string& presetName() const { return selectedPreset.first; }
    const std::vector<Preset>& presets2d() const { return presetList2d; }
    const std::vector<Preset>& presets3d() const { return presetList3d; }

    // After "Create": queues the new-project request with the four choices and clears the
    // result. Returns whether it queued; any other result is cleared as well.
    bool queueResult();

protected:
    void pushStyle() override;
    void displayInnerContent() override;

private:
    void displayDimensionButtons(float fontSize);
    void displayPresetCombo(float fontSize);

    ImFont* iconFont = nullptr;
    ImVector<ImWchar> iconGlyphRanges;
    std::vector<Preset> presetList2d;
    std::vector<Preset> presetList3d;
    bool effect3d = false;
    Preset selectedPreset;
    std::uint32_t width = constants::defaultFrameSize;
    std::uint32_t height = constants::defaultFrameSize;
    EffectPreviewTooltip previewTooltip;
};

}
