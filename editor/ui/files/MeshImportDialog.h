#pragma once

#include "editor/assets/MeshNormalsAutoGeneration.h"
#include "editor/events/ResourceEvents.h"
#include "editor/ui/files/ImportDialog.h"

namespace lumeditor::ui {

// Chooses a mesh to import, how its normals are generated and whether they are reversed.
class MeshImportDialog final : public ImportDialog {
public:
    explicit MeshImportDialog(FilePreviewCache& previewCache);

    assets::MeshNormalsAutoGeneration autoGenerateNormals() const { return normals; }
    void autoGenerateNormals(assets::MeshNormalsAutoGeneration mode) { normals = mode; }
    bool reverseNormals() const { return reverse; }
    void reverseNormals(bool value) { reverse = value; }

    // The load request for the chosen file, named as the project names imported meshes.
    MeshResourceLoadEvent loadEvent() const;

protected:
    void resetOptions() override;
    void displayOptions() override;

private:
    assets::MeshNormalsAutoGeneration normals = assets::MeshNormalsAutoGeneration::smooth;
    bool reverse = false;
};

}
