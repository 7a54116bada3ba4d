#pragma once

#include <filesystem>
#include <string>

#include "editor/filebrowser/FileDialog.h"
#include "editor/ui/property/PropertyPage.h"

namespace emberlume {
class AccelerationField;
class DragField;
class ForceField;
class NoiseField;
class VectorField;
}

namespace lumeditor::ui {

// The physics page of a force field: the strength of every field, then the rows of its type
// (acceleration, vector, noise or drag; an attraction field has the strength only). A vector
// field's file is imported through a file dialog that opens where the last file came from.
class ForceFieldPhysicsPropertyPage final : public PropertyPage {
public:
    ForceFieldPhysicsPropertyPage(SelectionState& selection, const settings::UserSettings& settings,
                                  FilePreviewCache& previewCache);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;

    const std::string& fileFilter() const { return vectorFieldFileFilter; }
    const std::filesystem::path& fileDirectory() const { return vectorFieldDirectory; }
    FileDialog& vectorFieldDialog() { return fileDialog; }

private:
    void fieldRows(const emberlume::ForceField& field);
    void accelerationRows(const emberlume::AccelerationField& field);
    void vectorRows(const emberlume::VectorField& field);
    void noiseRows(const emberlume::NoiseField& field);
    void dragRows(const emberlume::DragField& field);
    void vectorFieldImport();

    FileDialog fileDialog;
    std::string vectorFieldFileFilter;
    std::filesystem::path vectorFieldDirectory;
};

}
