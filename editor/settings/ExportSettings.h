#pragma once

namespace lumeditor::settings {

// Export preferences. The time step is enforced to [0.01, 1] where the settings are applied.
struct ExportSettings {
    bool operator==(const ExportSettings& other) const = default;

    double simulationTimeStep = 0.01;
};

}
