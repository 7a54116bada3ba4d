/*
 * Shows the selected object of the effect as one page, chosen from a table of pages by object kind
 * and tab. Each frame handles a pending refresh, draws the tab buttons and then the page, which
 * receives the object already looked up. The asset, palette and other shared resources are
 * forwarded to every page when they are set. The object drawn last is remembered, because a number
 * still being typed can keep it on display after the selection has moved on. Separately from
 * drawing, the window answers refresh requests by broadcasting a copy of the selected property.
 */
#include "editor/ui/property/PropertyWindow.h"

#include <cstdint>
#include <variant>

#include <imgui.h>

#include "editor/controller/EffectPropertyTable.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertySelectionEvents.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/TypedNumberGuard.h"
#include "editor/ui/property/ColliderGeneralPropertyPage.h"
#include "editor/ui/property/ColliderPhysicsPropertyPage.h"
#include "editor/ui/property/ForceFieldGeneralPropertyPage.h"
#include "editor/ui/property/ForceFieldPhysicsPropertyPage.h"
#include "editor/ui/property/GroupNodeGeneralPropertyPage.h"
#include "editor/ui/property/LightSourceGeneralPropertyPage.h"
#include "editor/ui/property/LightSourceVisualPropertyPage.h"
#include "editor/ui/property/ParticleEmitterGeneralPropertyPage.h"
#include "editor/ui/property/ParticleTypeGeneralPropertyPage.h"
#include "editor/ui/property/ParticleTypeMotionPropertyPage.h"
#include "editor/ui/property/ParticleTypeVisualPropertyPage.h"
#include "editor/ui/property/ParticleTypePhysicsPropertyPage.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/Collider.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::ui {

namespace {

// Indexed by the tab number, so the order has to match the values of `Tab`.
constexpr const char* tabIcons[PropertyWindow::tabCount] = {icons::tune, icons::palette, icons::motion,
                                                           icons::windPower};

// Skips the empty cells, so callers may use the page without a null check.
template <typename F>
void forEachPage(const std::array<std::array<std::unique_ptr<PropertyPage>, PropertyWindow::tabCount>,
                                  PropertyWindow::objectKindCount>& pages,
                 F f) {
    for (const auto& row : pages) {
        for (const auto& cell : row) {
            if (cell) {
                f(*cell);
            }
        }
    }
}

}

// The first matching cast decides, and classes derived from a tested one match as well. A node
// that matches none of them is shown as a group node.
PropertyWindow::ObjectKind propertyPageKind(const emberlume::Node& node) {
    if (dynamic_cast<const emberlume::ParticleEmitter*>(&node) != nullptr) {
        return PropertyWindow::ObjectKind::particleEmitter;
    }
    if (dynamic_cast<const emberlume::ForceField*>(&node) != nullptr) {
        return PropertyWindow::ObjectKind::forceField;
    }
    if (dynamic_cast<const emberlume::Collider*>(&node) != nullptr) {
        return PropertyWindow::ObjectKind::collider;
    }
    if (dynamic_cast<const emberlume::LightSource*>(&node) != nullptr) {
        return PropertyWindow::ObjectKind::lightSource;
    }
    return PropertyWindow::ObjectKind::groupNode;
}

PropertyWindow::PropertyWindow(SelectionState& selection, const settings::UserSettings& settings,
                               FilePreviewCache& filePreviewCache)
    : Window("property_window", "title_properties", icons::tools, 0, false), selection(selection) {
    // The pages of the table; a cell without a page leaves its tab disabled for that kind.
    page(ObjectKind::groupNode, Tab::general, std::make_unique<GroupNodeGeneralPropertyPage>(selection, settings));
    page(ObjectKind::forceField, Tab::general, std::make_unique<ForceFieldGeneralPropertyPage>(selection, settings));
    page(ObjectKind::forceField, Tab::physics,
         std::make_unique<ForceFieldPhysicsPropertyPage>(selection, settings, filePreviewCache));
    page(ObjectKind::lightSource, Tab::general, std::make_unique<LightSourceGeneralPropertyPage>(selection, settings));
    page(ObjectKind::lightSource, Tab::visual,
         std::make_unique<LightSourceVisualPropertyPage>(selection, settings, filePreviewCache));
    page(ObjectKind::particleType, Tab::visual,
         std::make_unique<ParticleTypeVisualPropertyPage>(selection, settings, filePreviewCache));
    page(ObjectKind::particleEmitter, Tab::general,
         std::make_unique<ParticleEmitterGeneralPropertyPage>(selection, settings));
    page(ObjectKind::collider, Tab::general, std::make_unique<ColliderGeneralPropertyPage>(selection, settings));
    page(ObjectKind::collider, Tab::physics, std::make_unique<ColliderPhysicsPropertyPage>(selection, settings));
    page(ObjectKind::particleType, Tab::general,
         std::make_unique<ParticleTypeGeneralPropertyPage>(selection, settings));
    page(ObjectKind::particleType, Tab::motion, std::make_unique<ParticleTypeMotionPropertyPage>(selection, settings));
    page(ObjectKind::particleType, Tab::physics,
         std::make_unique<ParticleTypePhysicsPropertyPage>(selection, settings));
    // The two events differ in timing: the keyframe event only marks a refresh for the next frame,
    // the other one refreshes at once.
    events::EventChannel::subscribe<KeyframesUpdatedEvent>(this);
    events::EventChannel::subscribe<PropertyRefreshEvent>(this);
}

// Both subscriptions were made with this window's address, so they are withdrawn before it becomes
// invalid.
PropertyWindow::~PropertyWindow() {
    events::EventChannel::withdraw<KeyframesUpdatedEvent>(this);
    events::EventChannel::withdraw<PropertyRefreshEvent>(this);
}

// Gives the page the current asset before storing it, and replaces any page already in that cell.
// The palette, preset repository and pipeline are not passed on here; pages get them from the
// setters, which reach only pages already registered.
void PropertyWindow::page(ObjectKind kind, Tab tab, std::unique_ptr<PropertyPage> page) {
    page->effectAsset(asset);
    pages[static_cast<std::size_t>(kind)][static_cast<std::size_t>(tab)] = std::move(page);
}

// Returns null for a combination without a page. The indices are not checked, so the caller must
// pass a tab within the table.
PropertyPage* PropertyWindow::pageAt(ObjectKind kind, Tab tab) const {
    return pages[static_cast<std::size_t>(kind)][static_cast<std::size_t>(tab)].get();
}

void PropertyWindow::effectAsset(const emberlume::EffectAsset* effectAsset) {
    asset = effectAsset;
    // Numbers typed into the fields of the previous asset's objects are never applied to this one.
    ++assetGeneration;
    // An id from the previous asset may name a different object in the new one, so the remembered
    // object is dropped.
    shownObject = property::EffectObjectId();
    forEachPage(pages, [&](PropertyPage& page) { page.effectAsset(effectAsset); });
}

void PropertyWindow::effectRenderingPipeline(const rendering::EffectRenderingPipeline* pipeline) {
    forEachPage(pages, [&](PropertyPage& page) { page.effectRenderingPipeline(pipeline); });
}

void PropertyWindow::palette(const std::shared_ptr<assets::Palette>& palette) {
    forEachPage(pages, [&](PropertyPage& page) { page.palette(palette); });
}

void PropertyWindow::palettePresetRepository(const assets::AssetRepository<assets::Palette>* repository) {
    forEachPage(pages, [&](PropertyPage& page) { page.palettePresetRepository(repository); });
}

// Empty when the selection names no node or names one that the effect no longer holds.
std::optional<PropertyWindow::ObjectKind> PropertyWindow::selectedNodeKind() const {
    if (asset == nullptr || !asset->effect().sceneGraph().contains(selection.selectedNode())) {
        return std::nullopt;
    }
    return propertyPageKind(asset->effect().sceneGraph().at(selection.selectedNode()));
}

// A selected node takes precedence; the particle type is looked at only when no node kind was
// found.
std::optional<PropertyWindow::ObjectKind> PropertyWindow::selectedObjectKind() const {
    if (auto kind = selectedNodeKind()) {
        return kind;
    }
    if (asset != nullptr && asset->effect().particleTypes().contains(selection.selectedParticleType())) {
        return ObjectKind::particleType;
    }
    return std::nullopt;
}

// The range check comes first because the page lookup indexes the table directly. After that a tab
// is available exactly when the selected object's kind has a page for it.
bool PropertyWindow::tabAvailable(Tab tabToTest) const {
    const int index = static_cast<int>(tabToTest);
    if (asset == nullptr || index < 0 || index >= tabCount) {
        return false;
    }
    std::optional<ObjectKind> kind = selectedObjectKind();
    return kind && pageAt(*kind, tabToTest) != nullptr;
}

// A negative tab number means that no tab is chosen.
std::optional<PropertyWindow::Tab> PropertyWindow::currentTab() const {
    if (tab < 0) {
        return std::nullopt;
    }
    return static_cast<Tab>(tab);
}

// Reads the selected property through its row of the access table and broadcasts the copy. Nothing
// is sent when the asset, the selection or the row is missing, or when the row has no value for
// this object.
void PropertyWindow::refreshProperty() {
    const property::EffectObjectId& object = selection.selectedObject();
    if (asset == nullptr || !selection.selectedProperty() || !object) {
        return;
    }
    const controller::EffectPropertyAccess* row =
        controller::findEffectPropertyAccess(*object.type, *selection.selectedProperty());
    if (row == nullptr) {
        return;
    }
    std::optional<controller::PropertyCopy> current = row->read(asset->effect(), object.id);
    if (!current) {
        return;
    }
    // The copy's type picks the event. Whatever is not animated must be a static property, since
    // `std::get` throws for anything else.
    if (const auto* animated = std::get_if<property::AnimatedPropertyVariant>(&*current)) {
        events::EventHandlerQueue<AnimatedPropertyUpdateEvent>::instance().broadcast(
            AnimatedPropertyUpdateEvent{*animated});
    } else {
        events::EventHandlerQueue<StaticPropertyUpdateEvent>::instance().broadcast(
            StaticPropertyUpdateEvent{std::get<property::StaticPropertyVariant>(*current)});
    }
}

// Only sets a flag, so several keyframe updates arriving between two frames lead to a single
// broadcast.
void PropertyWindow::onEvent(const KeyframesUpdatedEvent& event) {
    if (event.refreshProperty) {
        refreshPending = true;
    }
}

void PropertyWindow::onEvent(const PropertyRefreshEvent&) { refreshProperty(); }

void PropertyWindow::displayContent() {
    // One refresh per request: the flag is cleared here, or every later frame would copy and
    // broadcast the selected property again.
    if (refreshPending) {
        refreshPending = false;
        refreshProperty();
    }
    drawTabButtons();
    if (asset == nullptr) {
        return;
    }
    // Places the page to the right of the buttons; this works because they were closed as one
    // group, which ImGui treats as a single item.
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    drawPage();
}

// Stacks the buttons vertically with square padding, for example 8 pixels on each side at a font
// size of 16.
void PropertyWindow::drawTabButtons() {
    const float padding = 0.5f * ImGui::GetFontSize();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padding, padding));
    ImGui::BeginGroup();
    for (int index = 0; index < tabCount; ++index) {
        // Availability follows the selection, while the highlight follows the stored tab number.
        if (ImGui::ToggleButton(tabIcons[index], index == tab, tabAvailable(static_cast<Tab>(index)))) {
            tab = index;
        }
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

// The number under which typed input is stored and later looked up; both sides must compute it
// here to match.
std::uint64_t PropertyWindow::typedNumberOwner(const property::EffectObjectId& object) const {
    // Distinct for every object of every asset handed over: generation, kind, id.
    const auto type = static_cast<std::uint64_t>(object.type.value_or(property::EffectObjectType::node));
    // The id takes the low 32 bits, the type bit 32 and the generation the bits above. Generation
    // 2, type value 1 and id 5 give 17179869184 + 4294967296 + 5 = 21474836485. A type value above
    // 1 or a wider id would run into the neighbouring field.
    return (assetGeneration << 33) | (type << 32) | static_cast<std::uint64_t>(object.id.value());
}

// Usually the selection itself. If a number is being typed for object 4 and object 9 is clicked, 4
// is returned until its number is no longer held, then 9. If 4 is deleted or the asset changes, 9
// is returned at once.
property::EffectObjectId PropertyWindow::objectToShow() const {
    const property::EffectObjectId& selected = selection.selectedObject();
    // A number typed for the object shown last belongs to it: while a field of it holds one (its
    // edit still open, or ended by the very click that changed the selection), that object
    // stays, so the field applies the number to it when the edit ends, never to another.
    if (shownObject && shownObject != selected && holds(shownObject) &&
        ImGui::IsTypedNumberHeld(typedNumberOwner(shownObject))) {
        return shownObject;
    }
    return selected;
}

// Also covers an empty object and a missing asset, so callers may dereference the asset and the
// type after a true result.
bool PropertyWindow::holds(const property::EffectObjectId& object) const {
    if (asset == nullptr || !object) {
        return false;
    }
    if (*object.type == property::EffectObjectType::node) {
        return asset->effect().sceneGraph().contains(object.id);
    }
    return asset->effect().particleTypes().contains(object.id);
}

void PropertyWindow::drawPage() {
    // With no tab chosen, an empty selection draws nothing, and the first selected object opens
    // tab 0.
    if (tab < 0) {
        if (!selection.selectedObject()) {
            return;
        }
        tab = 0;
    }
    const float fontSize = ImGui::GetFontSize();
    const Tab shownTab = static_cast<Tab>(tab);
    // Taken once per frame, so the lookup, the remembered object and the owner number below all
    // refer to the same object.
    const property::EffectObjectId object = objectToShow();
    if (holds(object) && *object.type == property::EffectObjectType::node) {
        const emberlume::Node& node = asset->effect().sceneGraph().at(object.id);
        PropertyPage* shown = pageAt(propertyPageKind(node), shownTab);
        if (shown == nullptr) {
            shown = pageAt(ObjectKind::groupNode, shownTab);
        }
        // The chosen tab may come from an object of another kind. Coming from a particle type's
        // motion tab to a light source finds no page, so tab 0 is stored, this frame stays empty
        // and the next one draws that tab.
        if (shown == nullptr) {
            tab = 0;
            return;
        }
        // Recorded only when a page is really drawn, since only then can its fields hold a typed
        // number.
        shownObject = object;
        // Stays alive through the call below, so the fields drawn there belong to this object.
        TypedNumberOwnerScope owner(typedNumberOwner(object));
        // All sizes scale with the font: at 16 pixels the cell padding is 8 by 4, the label column
        // 160 and the width unit 48.
        shown->showObject(node, 0.5f * fontSize, 0.25f * fontSize, 10.0f * fontSize, 3.0f * fontSize);
        return;
    }
    // Reached only for particle types, because held nodes have returned above.
    if (holds(object)) {
        const emberlume::ParticleType& particleType = asset->effect().particleTypes().at(object.id);
        PropertyPage* shown = pageAt(ObjectKind::particleType, shownTab);
        if (shown == nullptr) {
            tab = 0;
            return;
        }
        shownObject = object;
        TypedNumberOwnerScope owner(typedNumberOwner(object));
        shown->showObject(particleType, 0.5f * fontSize, 0.25f * fontSize, 10.0f * fontSize, 3.0f * fontSize);
        return;
    }
    // No page was drawn, so there is no object left whose typed number could hold back a new
    // selection.
    shownObject = property::EffectObjectId();
    // A selection that the effect no longer holds draws nothing until the root drops it.
    if (!selection.selectedObject()) {
        // Reset only for an empty selection, so the next object starts at tab 0; a selection that
        // is merely stale keeps its tab.
        tab = -1;
    }
}

}
