#pragma once

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport1p6.h"
#include "editor/assets/EffectAssetImport1p7.h"
#include "editor/assets/MaterialImport.h"
#include "editor/assets/MeshImport.h"
#include "editor/assets/PaletteImport.h"
#include "editor/assets/VectorFieldImport.h"
#include "editor/localization/LanguageLoader.h"
#include "editor/localization/LocalizedString.h"
#include "editor/settings/UserSettingsFile.h"
#include "engine/shadergraph/ShaderGraph.h"
#include "engine/shadergraph/ShaderLanguageJson.h"
#include "tests/support/AssetRoundTripCheck.h"

// What any bytes given to a reader of files from outside (meshes, vector fields, palettes,
// effect files of the earlier layouts, material files, the languages table, the preferences
// file) must lead to: a refusal by a standard exception other than running out of memory, or
// a result that holds what its users rely on. Anything else (a ReaderFault, another kind of
// exception, a crash, a sanitizer report) is a fault. Shared by the fuzz targets under fuzz/
// and by the suite that replays what they found.
namespace emberlume::test {

class ReaderFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What the program does at start-up before it reads files, the shader node language included:
// the earlier effect layouts carry shader graphs of their own.
inline void prepareOutsideFileReaders() {
    prepareAssetReaders();
    if (ShaderGraph::graphLanguage.nodes.empty()) {
        ShaderGraph::graphLanguage = nlohmann::ordered_json::parse(ShaderLanguage_json).get<ShaderGraphLanguage>();
    }
}

inline void require(bool condition, const char* what) {
    if (!condition) {
        throw ReaderFault(what);
    }
}

// Runs `read`; a standard exception is the reader's refusal, except std::bad_alloc: a file
// that makes a reader allocate without bound is a fault. Returns whether it read.
inline bool readOrRefuse(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const ReaderFault&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ReaderFault("a reader ran out of memory");
    } catch (const std::exception&) {
        return false;
    }
}

// The bytes as a file of this process with the reader's extension, for the readers that take
// paths.
inline std::filesystem::path writeInputFile(std::string_view bytes, const std::string& extension) {
    const auto path =
        std::filesystem::temp_directory_path() / ("emberlume-reader-input-" + std::to_string(::getpid()) + extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

template <typename Vector>
bool allFinite(const std::vector<Vector>& values) {
    for (const auto& value : values) {
        for (glm::length_t i = 0; i < Vector::length(); ++i) {
            if (!std::isfinite(value[i])) {
                return false;
            }
        }
    }
    return true;
}

// A mesh that the renderer can take as it is.
inline bool checkMeshBytes(std::string_view bytes, const std::string& extension) {
    const auto path = writeInputFile(bytes, extension);
    return readOrRefuse([&] {
        const auto mesh = lumeditor::assets::loadMesh(path, lumeditor::assets::MeshNormalsAutoGeneration::smooth, false);
        require(!mesh.faces().empty() && mesh.faces().size() % 3 == 0, "no whole triangles");
        for (std::uint32_t index : mesh.faces()) {
            require(index < mesh.positions().size(), "a face index past the vertices");
        }
        require(mesh.normals().size() == mesh.positions().size() &&
                    mesh.textureCoords().size() == mesh.positions().size(),
                "vertex arrays of different lengths");
        require(allFinite(mesh.positions()) && allFinite(mesh.normals()) && allFinite(mesh.textureCoords()),
                "a value that is not finite");
    });
}

// A grid of finite vectors no larger than the file can hold.
inline bool checkVectorFieldBytes(std::string_view bytes) {
    const auto path = writeInputFile(bytes, ".fga");
    return readOrRefuse([&] {
        const auto resource = lumeditor::assets::loadVectorField(path);
        const auto& field = resource.field();
        require(field.size() == field.width() * field.height() * field.depth(), "cells and sizes disagree");
        require(field.size() <= VectorFieldResource::maxCellsForText(bytes.size()), "more cells than the file holds");
        for (const auto& cell : field.cells()) {
            require(std::isfinite(cell.x) && std::isfinite(cell.y) && std::isfinite(cell.z), "a cell not finite");
        }
    });
}

// At most Palette::maxColors colours, every channel within [0, 1]. The first line decides the
// format, so one extension serves all three.
inline bool checkPaletteBytes(std::string_view bytes) {
    const auto path = writeInputFile(bytes, ".gpl");
    return readOrRefuse([&] {
        std::vector<std::string> warnings;
        const auto palette = lumeditor::assets::loadPalette(path, warnings);
        require(palette.colors().size() <= lumeditor::assets::Palette::maxColors, "too many colours");
        for (const auto& color : palette.colors()) {
            for (glm::length_t i = 0; i < 4; ++i) {
                require(color[i] >= 0.0 && color[i] <= 1.0, "a channel outside [0, 1]");
            }
        }
    });
}

// An asset that the current writer saves and the current reader reads back to the same text.
inline void requireSavable(const EffectAsset& asset) {
    const std::string saved = serializeEffectAsset(asset, -1);
    require(checkEffectText(saved.data(), saved.size()) == AssetTextOutcome::roundTripped,
            "the saved asset does not read back");
}

inline bool checkEffect1p6Bytes(std::string_view bytes) {
    EffectAsset asset;
    const bool read = readOrRefuse([&] { asset = lumeditor::assets::loadEffectAsset1p6(std::string(bytes)); });
    if (read) {
        requireSavable(asset);
    }
    return read;
}

inline bool checkEffect1p7Bytes(std::string_view bytes) {
    EffectAsset asset;
    const bool read = readOrRefuse([&] { asset = lumeditor::assets::loadEffectAsset1p7(std::string(bytes)); });
    if (read) {
        requireSavable(asset);
    }
    return read;
}

// Either layout of material files; what is read must save and read back.
inline bool checkMaterialFileBytes(std::string_view bytes) {
    const auto path = writeInputFile(bytes, ".emmt");
    MaterialAsset asset;
    const bool read = readOrRefuse([&] {
        std::vector<std::string> warnings;
        asset = lumeditor::assets::loadMaterial(path, warnings);
    });
    if (read) {
        const std::string saved = serializeMaterialAsset(asset, -1);
        require(checkMaterialText(saved.data(), saved.size()) == AssetTextOutcome::roundTripped,
                "the saved material does not read back");
    }
    return read;
}

// Languages that answer every key, each becoming active without an error.
inline bool checkLanguagesTableBytes(std::string_view bytes) {
    using lumeditor::localization::LocalizedString;
    LocalizedString::reset();
    const bool read = readOrRefuse([&] {
        lumeditor::localization::loadLanguages(bytes);
        for (const auto& id : LocalizedString::languageIds()) {
            LocalizedString::activeLanguage(id);
            require(LocalizedString("label_ok").c_str() != nullptr, "no text for a key");
        }
    });
    LocalizedString::reset();
    return read;
}

// Settings that save and read back to the same settings.
inline bool checkPreferencesBytes(std::string_view bytes) {
    const auto path = writeInputFile(bytes, ".json");
    return readOrRefuse([&] {
        const auto settings = lumeditor::settings::loadUserSettings(path);
        lumeditor::settings::saveUserSettings(settings, path);
        const auto again = lumeditor::settings::loadUserSettings(path);
        lumeditor::settings::saveUserSettings(again, path);
        require(lumeditor::settings::loadUserSettings(path) == again, "saved settings read back otherwise");
    });
}

// The checks by the name of their fuzz target and of the folder of tests/data/fuzz that
// keeps their findings.
inline const std::map<std::string, std::function<bool(std::string_view)>>& outsideFileChecks() {
    static const std::map<std::string, std::function<bool(std::string_view)>> checks = {
        {"ply", [](std::string_view bytes) { return checkMeshBytes(bytes, ".ply"); }},
        {"obj", [](std::string_view bytes) { return checkMeshBytes(bytes, ".obj"); }},
        {"fga", checkVectorFieldBytes},
        {"palette", checkPaletteBytes},
        {"effect1p6", checkEffect1p6Bytes},
        {"effect1p7", checkEffect1p7Bytes},
        {"materialfile", checkMaterialFileBytes},
        {"languages", checkLanguagesTableBytes},
        {"preferences", checkPreferencesBytes},
    };
    return checks;
}

}
