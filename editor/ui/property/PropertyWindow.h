#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "editor/assets/AssetRepository.h"
#include "editor/assets/Palette.h"
#include "editor/events/ApplicationEvents.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/property/EffectObjectId.h"
#include "editor/ui/Window.h"
#include "editor/ui/property/PropertyPage.h"

namespace emberlume {
class EffectAsset;
class Node;
}

namespace lumeditor::ui {

class FilePreviewCache;

// The dockable window in which the selected node or particle type is edited: a column of four
// tab buttons and, beside it, the page of the selected object's kind for the chosen tab. It
// reads the effect only; the pages send the edits. On request it re-broadcasts the selected
// property's current value, so the curve and graph editors follow changes made elsewhere.
//
// Entry points for the user interface's root: the constructor, `effectAsset` (and the other
// setters) whenever they change, `refreshProperty` after undo and redo, and `display` once per
// frame.
class PropertyWindow final : public Window {
public:
    enum class Tab {
        general = 0,
        visual = 1,
        motion = 2,
        physics = 3,
    };
    static constexpr int tabCount = 4;

    // Rows of the page table: the kind of the selected object.
    enum class ObjectKind {
        groupNode = 0,
        particleEmitter = 1,
        forceField = 2,
        collider = 3,
        lightSource = 4,
        particleType = 5,
    };
    static constexpr int objectKindCount = 6;

    PropertyWindow(SelectionState& selection, const settings::UserSettings& settings,
                   FilePreviewCache& filePreviewCache);
    ~PropertyWindow() override;
    PropertyWindow(const PropertyWindow&) = delete;
    PropertyWindow& operator=(const PropertyWindow&) = delete;

    void effectAsset(const emberlume::EffectAsset* asset);
    void effectRenderingPipeline(const rendering::EffectRenderingPipeline* pipeline);
    void palette(const std::shared_ptr<assets::Palette>& palette);
    void palettePresetRepository(const assets::AssetRepository<assets::Palette>* repository);

    // Whether the tab has a page for the selected object.
    bool tabAvailable(Tab tab) const;
    // The tab shown; empty while nothing is selected.
    std::optional<Tab> currentTab() const;

    // Broadcasts the selected property's current value as an update event, once. Sends nothing
    // without a selected property, when the effect no longer holds the selected object (a node
    // converted to another type in the same frame has a new id) or when the object's kind has
    // no such property.
    void refreshProperty();

    void onEvent(const KeyframesUpdatedEvent& event);
    void onEvent(const PropertyRefreshEvent& event);

    // Places a page in the table, replacing the cell's page. The window creates its own pages;
    // this is how pages of further tabs join it, from the constructor's page list.
    void page(ObjectKind kind, Tab tab, std::unique_ptr<PropertyPage> page);

protected:
    void displayContent() override;

private:
    PropertyPage* pageAt(ObjectKind kind, Tab tab) const;
    // The selected node's row, or empty when no node of the effect is selected.
    std::optional<ObjectKind> selectedNodeKind() const;
    std::optional<ObjectKind> selectedObjectKind() const;
    void drawTabButtons();
    void drawPage();
    // The selected object, or the one shown last while a field of it holds a typed number.
    property::EffectObjectId objectToShow() const;
    bool holds(const property::EffectObjectId& object) const;
    std::uint64_t typedNumberOwner(const property::EffectObjectId& object) const;

    SelectionState& selection;
    const emberlume::EffectAsset* asset = nullptr;
    int tab = 0;
    std::array<std::array<std::unique_ptr<PropertyPage>, tabCount>, objectKindCount> pages;
    bool refreshPending = false;
    // The object whose page was drawn last, and the count of assets handed over: together they
    // name the owner of the numbers typed into the page's fields.
    property::EffectObjectId shownObject;
    std::uint64_t assetGeneration = 1;
};

// The row of the page table for a node of that class.
PropertyWindow::ObjectKind propertyPageKind(const emberlume::Node& node);

}
