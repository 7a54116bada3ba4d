/*
 * Supplies the mesh parts of the shared import dialog: a combo for normal generation and a
 * checkbox for reversal. Both values enter the hash in the resource id as well as the load event.
 */
#include "editor/ui/files/MeshImportDialog.h"

#include <array>
#include <string>

#include <imgui.h>

#include "editor/assets/MeshImport.h"
#include "editor/localization/LocalizedString.h"
#include "editor/project/ResourceHash.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {
namespace {

using localization::LocalizedString;

struct NormalMode {
    const char* icon;
    const char* key;
};
// The position of an entry is the numeric value of the enum it stands for, because
// displayOptions() casts between the two; reordering one side alone would change what a choice
// means.
constexpr std::array<NormalMode, 3> normalModes = {{
    {icons::closeThick, "meshnormalgeneration_off"},
    {icons::squareOutline, "meshnormalgeneration_flat"},
    {icons::squareRoundedOutline, "meshnormalgeneration_smooth"},
}};

// A combo whose entries carry an icon; the texts are translated at every frame.
bool comboWithIcons(const char* id, int& index) {
    auto label = [](const NormalMode& mode) { return std::string(mode.icon) + " " + LocalizedString(mode.key).value(); };
    // An index outside 0 to 2 previews entry 0 but is left unchanged, and no entry is then marked
    // as selected.
    const int shown = index >= 0 && index < static_cast<int>(normalModes.size()) ? index : 0;
    bool changed = false;
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::BeginCombo(id, label(normalModes[static_cast<std::size_t>(shown)]).c_str())) {
        for (std::size_t entry = 0; entry < normalModes.size(); ++entry) {
            // Ids by position keep entries distinct even if two translations read the same.
            ImGui::PushID(static_cast<int>(entry));
            if (ImGui::Selectable(label(normalModes[entry]).c_str(), static_cast<int>(entry) == index)) {
                index = static_cast<int>(entry);
                // Picking the current entry again also reports a change.
                changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

}

MeshImportDialog::MeshImportDialog(FilePreviewCache& previewCache)
    : ImportDialog(previewCache, Settings{"label_mesh", icons::cubeOutline, "meshes/", "label_mesh",
                                     sortedExtensions(assets::supportedMeshImportTypes), "##mesh_import_properties", 18.0f}) {}

MeshResourceLoadEvent MeshImportDialog::loadEvent() const {
    const std::filesystem::path& path = filepath();
    return MeshResourceLoadEvent{resourceId(path, assets::ResourceHash(path, normals, reverse)()), path, normals, reverse};
}

void MeshImportDialog::resetOptions() {
    normals = assets::MeshNormalsAutoGeneration::smooth;
    reverse = false;
}

void MeshImportDialog::displayOptions() {
    optionLabel("label_autogeneratenormals");
    int mode = static_cast<int>(normals);
    if (comboWithIcons("##generate_normals", mode)) {
        normals = static_cast<assets::MeshNormalsAutoGeneration>(mode);
    }
    optionLabel("label_reversenormals");
    ImGui::Checkbox("##reverse_normals", &reverse);
}

}
