/*
 * Implements what the property pages share: holding the asset, lending a page the object to draw,
 * and framing its two-column table. An object is lent only for the duration of one `show` call,
 * while the asset stays until it is replaced. The table steps are split so that the style pushed
 * at the start is popped whether or not the table is visible.
 */
#include "editor/ui/property/PropertyPage.h"

#include <imgui.h>

#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {

namespace {

// Clears the handed-over object when `show` ends, also by an exception.
template <typename T>
class Handover {
public:
    Handover(const T*& slot, const T& object) : slot(slot) { slot = &object; }
    ~Handover() { slot = nullptr; }
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

private:
    const T*& slot;
};

}

PropertyPage::PropertyPage(SelectionState& selection, const settings::UserSettings& settings)
    : selection(selection), settings(settings), renderer(selection, settings) {}

PropertyPage::~PropertyPage() = default;

// The page and its renderer each keep the pointer, so both are set together and cannot refer to
// different assets.
void PropertyPage::effectAsset(const emberlume::EffectAsset* effectAsset) {
    asset = effectAsset;
    renderer.effectAsset(effectAsset);
}

void PropertyPage::showObject(const emberlume::Node& shown, float cellPaddingX, float cellPaddingY, float labelWidth,
                              float widthUnit) {
    // A named local, so it lives until `show` has returned; an unnamed temporary would clear the
    // pointer before the call.
    Handover<emberlume::Node> handover(node, shown);
    show(cellPaddingX, cellPaddingY, labelWidth, widthUnit);
}

void PropertyPage::showObject(const emberlume::ParticleType& shown, float cellPaddingX, float cellPaddingY,
                              float labelWidth, float widthUnit) {
    Handover<emberlume::ParticleType> handover(particleType, shown);
    show(cellPaddingX, cellPaddingY, labelWidth, widthUnit);
}

const emberlume::Node* PropertyPage::findNode(emberlume::id_t id) const {
    if (asset == nullptr || !asset->effect().sceneGraph().contains(id)) {
        return nullptr;
    }
    return &asset->effect().sceneGraph().at(id);
}

// The padding is pushed even when this returns false, so the caller pops it on both paths but ends
// the table only after true.
bool PropertyPage::beginTable(const char* id, float cellPaddingX, float cellPaddingY, float labelWidth) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(cellPaddingX, cellPaddingY));
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_Borders, ImVec2(0.0f, 0.0f))) {
        return false;
    }
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, labelWidth);
    ImGui::TableSetupColumn("property", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    return true;
}

void PropertyPage::endTable() { ImGui::EndTable(); }

void PropertyPage::popCellPadding() { ImGui::PopStyleVar(); }

}
