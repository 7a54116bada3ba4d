#pragma once

#include <memory>

#include "editor/assets/AssetRepository.h"
#include "editor/assets/Palette.h"
#include "editor/ui/property/EffectPropertyRenderer.h"

namespace emberlume {
class EffectAsset;
class Node;
class ParticleType;
}

namespace lumeditor::rendering {
class EffectRenderingPipeline;
}

namespace lumeditor::ui {

// One page of the property window: the rows of one tab for one kind of object. Pages read the
// effect only and queue one event per edit; the window chooses the page and hands it the
// asset and the shared resources it shows.
//
// Every page draws a two-column table ("label", "property") between a pushed cell padding and
// its pop, and takes the object it shows as `show` hands it over: the window has looked the
// selected object up and checked its kind, so a page never looks the selection up itself.
class PropertyPage {
public:
    PropertyPage(SelectionState& selection, const settings::UserSettings& settings);
    virtual ~PropertyPage();
    PropertyPage(const PropertyPage&) = delete;
    PropertyPage& operator=(const PropertyPage&) = delete;

    void effectAsset(const emberlume::EffectAsset* asset);
    void effectRenderingPipeline(const rendering::EffectRenderingPipeline* pipeline) { renderingPipeline = pipeline; }
    void palette(std::shared_ptr<assets::Palette> shared) { sharedPalette = std::move(shared); }
    void palettePresetRepository(const assets::AssetRepository<assets::Palette>* repository) {
        palettePresets = repository;
    }

    // Arguments: horizontal and vertical cell padding, the width of the label column and a
    // width unit for inputs inside the page's pop-ups. Draws the object handed over by
    // `showObject`; called by it.
    virtual void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) = 0;

    // Hands the page the object to draw, which the window has looked up and whose kind it has
    // checked, and calls `show` for it.
    void showObject(const emberlume::Node& node, float cellPaddingX, float cellPaddingY, float labelWidth,
                    float widthUnit);
    void showObject(const emberlume::ParticleType& particleType, float cellPaddingX, float cellPaddingY,
                    float labelWidth, float widthUnit);

protected:
    // Begins the page's table (id "##general", "##visual", "##motion" or "##physics") with the
    // cell padding pushed, draws the rows while the table is shown and pops the padding in
    // every case.
    template <typename Rows>
    void table(const char* id, float cellPaddingX, float cellPaddingY, float labelWidth, Rows rows) {
        if (beginTable(id, cellPaddingX, cellPaddingY, labelWidth)) {
            rows();
            endTable();
        }
        popCellPadding();
    }

    // The object handed over for this `show`; null outside it or for the other kind.
    const emberlume::Node* shownNode() const { return node; }
    template <typename NodeClass>
    const NodeClass* shownNodeAs() const {
        return dynamic_cast<const NodeClass*>(node);
    }
    const emberlume::ParticleType* shownParticleType() const { return particleType; }

    // Looks a node up again after an event delivered at once has changed the project (which
    // may have replaced the whole asset): null when the effect no longer holds it.
    const emberlume::Node* findNode(emberlume::id_t id) const;

    SelectionState& selection;
    const settings::UserSettings& settings;
    const emberlume::EffectAsset* asset = nullptr;
    const rendering::EffectRenderingPipeline* renderingPipeline = nullptr;
    std::shared_ptr<assets::Palette> sharedPalette;
    const assets::AssetRepository<assets::Palette>* palettePresets = nullptr;
    EffectPropertyRenderer renderer;

private:
    const emberlume::Node* node = nullptr;
    const emberlume::ParticleType* particleType = nullptr;

    bool beginTable(const char* id, float cellPaddingX, float cellPaddingY, float labelWidth);
    void endTable();
    void popCellPadding();
};

}
