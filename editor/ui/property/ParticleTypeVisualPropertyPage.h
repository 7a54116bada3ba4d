#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/ui/files/MeshImportDialog.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "editor/ui/property/MaterialParameterPanel.h"
#include "editor/ui/property/PropertyPage.h"
#include "engine/effect/MaterialInstance.h"
#include "engine/effect/ParticleRendererSettings.h"
#include "engine/effect/ParticleType.h"

namespace emberlume {
class Effect;
class ParticleType;
}

namespace lumeditor::ui {

class FilePreviewCache;

// The visual page of a particle type: its material and the material's parameter values (in a
// popup), the renderer with its settings (in a popup; a mesh comes only from an imported file),
// the render layer, the colour over the particle's life with its variance, and the opacity and
// size rows.
class ParticleTypeVisualPropertyPage final : public PropertyPage {
public:
    ParticleTypeVisualPropertyPage(SelectionState& selection, const settings::UserSettings& settings,
                                   FilePreviewCache& previewCache);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;

    // The materials a particle type of this renderer can choose, in the combo's order: the
    // built-in ones made for the renderer, the effect's own, and last (label only) the entry
    // that asks for a new material.
    struct MaterialChoice {
        std::vector<std::string> ids;
        std::vector<bool> builtIn;
        std::vector<std::string> labels;

        // The entry of the instance's material; -1 when the choice does not offer it.
        int indexOf(const emberlume::MaterialInstance& instance) const;
    };
    static MaterialChoice materialChoice(const emberlume::Effect& effect, emberlume::ParticleRendererType renderer);
    // Sorting only works with the normal blend mode; a material that can not be found warns of
    // nothing.
    static bool sortingWarning(const emberlume::Effect& effect, const emberlume::MaterialInstance& instance,
                               emberlume::ParticleSortCriterion criterion);

    const MaterialParameterPanel& materialPanel() const { return materialParameterPanel; }
    MeshImportDialog& meshDialog() { return meshImportDialog; }

private:
    void typeRows(const emberlume::ParticleType& type, ImVec2 cellPadding, float widthUnit);
    void materialRow(const emberlume::ParticleType& type);
    void materialPopup(const emberlume::ParticleType& type);
    void rendererRow(const emberlume::ParticleType& type, ImVec2 cellPadding, float widthUnit);
    void rendererSettings(const emberlume::ParticleType& type);
    static bool trailSettings(emberlume::ParticleTrailRendererSettings& settings);
    static bool sortSettings(emberlume::ParticleSortCriterion& criterion);
    void layerRow(const emberlume::ParticleType& type);
    void colorRows(const emberlume::ParticleType& type, ImVec2 cellPadding);
    void propertyRows(const emberlume::ParticleType& type);
    void meshImport(const emberlume::ParticleType& type);

    MaterialParameterPanel materialParameterPanel;
    ColorGradientEditor colorGradientEditor;
    MeshImportDialog meshImportDialog;
    // A mesh file asked for whose load has not been seen yet: the particle type names the mesh
    // only once the load has added it, so that a file that fails to load changes nothing.
    struct PendingMesh {
        emberlume::id_t typeId;
        std::string resourceId;
    };
    std::optional<PendingMesh> pendingMesh;
};

}
