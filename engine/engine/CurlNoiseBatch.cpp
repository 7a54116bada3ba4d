/*
 * Computes noise field directions for a batch of points by sampling fractal noise on both sides of
 * each point. `directions` lays out the sample coordinates, evaluates them all in one batched
 * noise call, turns pairs of values into gradient components and combines those per point. The
 * stages share one flat sample layout, defined by `sampleIndex`, so a change to that order affects
 * placing and differencing alike. Working storage is local to the call, and the object holds just
 * the settings and the sizes derived from the dimension.
 */
#include "engine/engine/CurlNoiseBatch.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "engine/engine/CurlNoise.h"
#include "engine/engine/NoiseBatch.h"

namespace emberlume {

namespace {

// Two gradients (3D) of three axes, each from a sample above and one below the point.
constexpr std::size_t maxSamples = CurlNoiseBatch::maxPoints * 2 * 3 * 2;

// Sample `side` (0 above, 1 below) of the difference along `axis` of gradient `gradient`,
// for the particle in `lane` of `lanes`.
std::size_t sampleIndex(std::size_t gradient, std::size_t axis, std::size_t side, std::size_t lane,
                        std::size_t axes, std::size_t lanes) {
    // The lane varies fastest, so the samples of one gradient, axis and side are contiguous and
    // the loops can walk them by pointer from lane 0. With 3 axes and 4 lanes, gradient 1, axis 2,
    // side 1, lane 3 gives ((3 + 2) * 2 + 1) * 4 + 3 = 47, the last of 48 samples.
    return ((gradient * axes + axis) * 2 + side) * lanes + lane;
}

using SampleCoordinates = std::array<std::array<double, maxSamples>, 4>;

// The points of every central difference: for each gradient (the second one taken
// `secondGradientOffset` further along every axis) and axis, the point moved along the axis by
// epsilon up and down.
void placeSamples(std::span<const glm::dvec3> offsets, std::size_t gradients, std::size_t axes,
                  SampleCoordinates& coordinates) {
    const std::size_t lanes = offsets.size();
    for (std::size_t gradient = 0; gradient < gradients; ++gradient) {
        const double shift = gradient == 1 ? curlnoise::secondGradientOffset : 0.0;
        for (std::size_t axis = 0; axis < axes; ++axis) {
            const std::size_t above = sampleIndex(gradient, axis, 0, 0, axes, lanes);
            const std::size_t below = sampleIndex(gradient, axis, 1, 0, axes, lanes);
            for (std::size_t c = 0; c < axes; ++c) {
                double* up = coordinates[c].data() + above;
                double* down = coordinates[c].data() + below;
                const auto component = static_cast<glm::length_t>(c);
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    // The second gradient's point is the offset plus a vector of the shift.
                    const double v = gradient == 1 ? offsets[lane][component] + shift : offsets[lane][component];
                    // Only the component along the differenced axis moves; the others must be
                    // equal on both sides, or the difference would mix in their slopes.
                    up[lane] = c == axis ? v + curlnoise::epsilon : v;
                    down[lane] = c == axis ? v - curlnoise::epsilon : v;
                }
            }
        }
    }
}

// The length of `values` sets how many samples are read from each coordinate array. Three
// dimensions can mean x, y, z or, for an animated 2D field, x, y and time.
void fractalSamples(const CurlNoiseBatch::Settings& s, std::size_t dimensions, const SampleCoordinates& coordinates,
                    std::span<double> values) {
    const auto coordinate = [&](std::size_t c) {
        return std::span<const double>(coordinates[c].data(), values.size());
    };
    switch (dimensions) {
    case 2:
        noise::simplexFBMBatch(s.octaves, s.frequency, s.persistence, s.lacunarity, coordinate(0), coordinate(1),
                               values);
        break;
    case 3:
        noise::simplexFBMBatch(s.octaves, s.frequency, s.persistence, s.lacunarity, coordinate(0), coordinate(1),
                               coordinate(2), values);
        break;
    default:
        noise::simplexFBMBatch(s.octaves, s.frequency, s.persistence, s.lacunarity, coordinate(0), coordinate(1),
                               coordinate(2), coordinate(3), values);
        break;
    }
}

// The central differences of each gradient (first all axes of the first gradient, then of the
// second), lane by lane.
using Differences = std::array<std::array<double, CurlNoiseBatch::maxPoints>, 6>;

void takeDifferences(const std::array<double, maxSamples>& values, std::size_t gradients, std::size_t axes,
                     std::size_t lanes, Differences& differences) {
    for (std::size_t g = 0; g < gradients; ++g) {
        for (std::size_t axis = 0; axis < axes; ++axis) {
            const double* above = values.data() + sampleIndex(g, axis, 0, 0, axes, lanes);
            const double* below = values.data() + sampleIndex(g, axis, 1, 0, axes, lanes);
            // With 3 axes the second gradient lands in slots 3 to 5; a 2D field fills just slots 0
            // and 1.
            std::array<double, CurlNoiseBatch::maxPoints>& difference = differences[g * axes + axis];
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                difference[lane] = curlnoise::centralDifference(above[lane], below[lane]);
            }
        }
    }
}

}

// The counts fix the work per point: 1 * 2 * 2 = 4 noise samples in 2D and 2 * 3 * 2 = 12 in 3D.
CurlNoiseBatch::CurlNoiseBatch(const Settings& settings, bool threeDimensional)
    : settings(settings),
      threeDimensional(threeDimensional),
      axes(threeDimensional ? 3 : 2),
      gradients(threeDimensional ? 2 : 1) {}

void CurlNoiseBatch::directions(std::span<const glm::dvec3> offsets, std::span<glm::dvec3> out) const {
    // The fixed-size arrays below hold at most `maxPoints` lanes, so a larger batch has to be
    // rejected before anything is written.
    if (offsets.size() > maxPoints || out.size() != offsets.size()) {
        throw std::invalid_argument("noise directions: " + std::to_string(offsets.size()) + " offsets for " +
                                    std::to_string(out.size()) + " results (at most " +
                                    std::to_string(maxPoints) + ")");
    }
    const std::size_t lanes = offsets.size();
    const std::size_t samples = gradients * axes * 2 * lanes;
    // Left uninitialised: just the first `samples` entries of the coordinates in use are filled,
    // and later steps read no further.
    SampleCoordinates coordinates;
    placeSamples(offsets, gradients, axes, coordinates);
    if (settings.animated) {
        // Time takes the slot after the spatial axes, index 2 in 2D and 3 in 3D. It is the same
        // for every sample, so it selects a slice of the noise and adds no gradient component.
        std::fill_n(coordinates[axes].begin(), samples, settings.time);
    }

    std::array<double, maxSamples> values;
    fractalSamples(settings, axes + (settings.animated ? 1 : 0), coordinates,
                   std::span<double>(values.data(), samples));

    Differences differences;
    takeDifferences(values, gradients, axes, lanes, differences);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        if (threeDimensional) {
            out[lane] = curlnoise::curl(glm::dvec3(differences[0][lane], differences[1][lane], differences[2][lane]),
                                        glm::dvec3(differences[3][lane], differences[4][lane], differences[5][lane]));
        } else {
            // In 2D the result is the plain gradient, not normalised, so its length follows the
            // steepness of the noise; the 3D branch gives unit length or zero.
            out[lane] = glm::dvec3(differences[0][lane], differences[1][lane], 0.0);
        }
    }
}

}
