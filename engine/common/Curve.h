#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace emberlume {

enum class CurveInterpolation : std::int32_t {
    none = 0,
    linear = 1,
    spline = 2,
    bezier = 3,
};

// Keyframe curve over normalised time [0, 1]. Everything that evaluates a curve reads its
// cache, a table of evenly spaced samples rebuilt by `updateCache` after every change, so
// sampling is one clamp, one multiplication and one table read, and several threads may
// sample a curve at once while nobody changes it.
//
// The cache is derived from the points, so copies of a curve share one cache table until one
// of them changes (the project's undo history holds many copies of every curve); a change
// that finds the table shared builds its own.
//
// Control values come two per point (left, then right) and are offsets from the point's
// value used by Bezier interpolation.
template <typename T>
class Curve {
public:
    struct Point {
        double position = 0.0;
        T value = T(0);

        bool operator==(const Point& other) const = default;
    };

    static constexpr std::size_t defaultCacheSize = 256;

    Curve();
    explicit Curve(CurveInterpolation interpolation);
    Curve(const std::vector<Point>& points, const std::vector<T>& controlPoints, CurveInterpolation interpolation);

    Curve(const Curve&) = default;
    Curve(Curve&&) noexcept = default;
    Curve& operator=(const Curve&) = default;
    Curve& operator=(Curve&&) noexcept = default;

    CurveInterpolation interpolation() const { return curveInterpolation; }
    void interpolation(CurveInterpolation interpolation);

    bool adaptiveCache() const { return adaptive; }
    void adaptiveCache(bool adaptive) { this->adaptive = adaptive; }

    const std::vector<Point>& points() const { return curvePoints; }
    std::vector<Point>& points() { return curvePoints; }
    void points(const std::vector<Point>& points);

    const std::vector<T>& controlPoints() const { return curveControlPoints; }
    std::vector<T>& controlPoints() { return curveControlPoints; }

    const std::vector<T>& cache() const { return cacheValues ? *cacheValues : noCache(); }

    // The cache entry at the truncated index of the clamped position; no interpolation
    // between entries. A NaN position reads entry 0; a curve without cache (moved from)
    // reads as zero.
    T at(double position) const {
        if (!cacheValues || cacheValues->empty()) {
            return T(0);
        }
        if (!(position > 0.0)) {
            position = 0.0;
        } else if (position > 1.0) {
            position = 1.0;
        }
        const std::vector<T>& values = *cacheValues;
        auto index = static_cast<std::size_t>(position * static_cast<double>(values.size() - 1));
        return values[index];
    }

    void resizeCache(std::size_t size);
    void addPoint(double position, const T& value);
    void removePoint(std::size_t index);
    void setPointValue(std::size_t index, const T& value);
    void setControlPointValue(std::size_t index, const T& value);
    void clear();

    void updateCache();
    void fillCacheNone();
    void fillCacheLinear();
    void fillCacheSpline();
    void fillCacheBezier();

    // Equal caches compare by content, shared or not.
    bool operator==(const Curve& other) const;

private:
    static const std::vector<T>& noCache();
    // The cache table, made this curve's own first when another copy shares it; its entries
    // are unspecified then, as every caller refills them all.
    std::vector<T>& ownCache();
    void sortPoints();
    void adaptCacheSize();
    template <typename Segment>
    void fillCache(Segment segment);

    CurveInterpolation curveInterpolation = CurveInterpolation::linear;
    bool adaptive = true;
    std::vector<Point> curvePoints;
    std::vector<T> curveControlPoints;
    std::shared_ptr<std::vector<T>> cacheValues;
};

// Each returns a new curve built by the three-argument constructor from modified points,
// the source's control values and interpolation (adaptive cache, freshly built).
template <typename T>
Curve<T> flattenCurve(const Curve<T>& curve, const T& value);
template <typename T>
Curve<T> moveCurve(const Curve<T>& curve, const T& offset);
template <typename T>
Curve<T> scaleCurve(const Curve<T>& curve, const T& factor);
template <typename T>
Curve<T> scaleShiftCurve(const Curve<T>& curve, double factor);

extern template class Curve<double>;
extern template class Curve<glm::dvec2>;
extern template class Curve<glm::dvec3>;
extern template class Curve<glm::dvec4>;

}
