#pragma once

#include <cstdint>

#include "editor/project/EffectProject.h"

namespace lumeditor::project {

// Builds the projects that the editor opens or creates. Every project comes back with an empty,
// saved history and every refresh flag raised; nothing it holds is an undoable command.
class EffectProjectFactory {
public:
    // Long side of the render (export) frame of a new project.
    static constexpr std::uint32_t maxRenderFrameSize = 512;

    // A project holding a copy of an opened file's asset, with the default resources. Default
    // resources that fail to load are only logged ("Failed to load default resources" and the
    // reason, error level), here and in the two below, so that a damaged installation still
    // opens the user's files and starts new ones; the project then holds none of them.
    EffectProject createProjectFromEffectAsset(const emberlume::EffectAsset& asset) const;
    // An empty effect of the chosen frame size and dimension with its default resources.
    EffectProject createEmptyProject(std::uint32_t width, std::uint32_t height, bool is3d) const;
    // The empty project with a group "Root", an emitter below it and one sprite particle type.
    EffectProject createDefaultProject(std::uint32_t width, std::uint32_t height, bool is3d) const;

    // The data folder the projects load their default files from; the folder of the executable
    // unless set.
    void applicationDirectory(const std::filesystem::path& directory) { dataDirectory = directory; }

private:
    void prepare(EffectProject& project) const;

    std::filesystem::path dataDirectory;
};

}
