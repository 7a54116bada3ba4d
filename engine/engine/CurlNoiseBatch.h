#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <glm/vec3.hpp>

namespace emberlume {

// The directions of a noise field for a block of particles at once, bit for bit those of
// `ForceModifier`'s one-point functions (compute{Static,Animated}CurlNoise{2d,3d}): every
// fractal noise sample of the whole block (four per particle in 2D, twelve in 3D) goes through
// the batched noise in one call, and each particle's differences, normalisations and cross
// product take the one-point functions' own steps.
class CurlNoiseBatch {
public:
    // Particles per call.
    static constexpr std::size_t maxPoints = 16;

    // What a field's noise takes once per pass: its octaves, the frequency, persistence and
    // lacunarity at the field's age, and for animated noise the time coordinate.
    struct Settings {
        std::uint32_t octaves = 0;
        double frequency = 0.0;
        double persistence = 0.0;
        double lacunarity = 0.0;
        bool animated = false;
        double time = 0.0;
    };

    CurlNoiseBatch(const Settings& settings, bool threeDimensional);

    // The direction at each offset in the field's frame (2D fields read x and y). Throws
    // std::invalid_argument for more than `maxPoints` offsets or arrays of different lengths.
    void directions(std::span<const glm::dvec3> offsets, std::span<glm::dvec3> out) const;

private:
    Settings settings;
    bool threeDimensional;
    std::size_t axes;
    std::size_t gradients;
};

}
