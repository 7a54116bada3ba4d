/*
 * Keeps a curve of positioned points together with a table of its values, sampled evenly over
 * positions 0 to 1. The editing methods change points or control values and end in updateCache,
 * which sorts the points, may resize the table and refills it with the chosen interpolation.
 * Copies can share one table through a shared pointer, and ownCache separates them before a write.
 * The free functions at the end leave their input alone and build a new curve from altered points.
 */
#include "engine/common/Curve.h"

#include <algorithm>
#include <numeric>

#include <glm/glm.hpp>

namespace emberlume {

namespace {

// Scalar counterpart of the vector overload below, so that the spline code can measure any
// supported value type.
double distance(double a, double b) { return std::abs(a - b); }

template <glm::length_t L>
double distance(const glm::vec<L, double>& a, const glm::vec<L, double>& b) {
    return glm::length(a - b);
}

double clampPosition(double position) {
    // Negated so that NaN, too, becomes 0.
    if (!(position > 0.0)) {
        return 0.0;
    }
    return position > 1.0 ? 1.0 : position;
}

// Strict weak order on positions that places NaN after every number, so sorting stays
// well defined whatever a caller stored.
bool positionLess(double a, double b) {
    bool aNan = std::isnan(a);
    bool bNan = std::isnan(b);
    if (aNan || bNan) {
        return !aNan && bNan;
    }
    return a < b;
}

}

template <typename T>
Curve<T>::Curve() : cacheValues(std::make_shared<std::vector<T>>(defaultCacheSize, T(0))) {}

template <typename T>
Curve<T>::Curve(CurveInterpolation interpolation)
    : curveInterpolation(interpolation), cacheValues(std::make_shared<std::vector<T>>(defaultCacheSize, T(0))) {}

// Positions are taken as given here, while addPoint clamps them. Missing control values are filled
// with zero and surplus ones are cut.
template <typename T>
Curve<T>::Curve(const std::vector<Point>& points, const std::vector<T>& controlPoints, CurveInterpolation interpolation)
    : curveInterpolation(interpolation),
      curvePoints(points),
      curveControlPoints(controlPoints),
      cacheValues(std::make_shared<std::vector<T>>(defaultCacheSize, T(0))) {
    curveControlPoints.resize(curvePoints.size() * 2, T(0));
    updateCache();
}

template <typename T>
const std::vector<T>& Curve<T>::noCache() {
    static const std::vector<T> empty;
    return empty;
}

// Makes the table exclusive to this curve before it is written. A shared table is replaced by a
// zeroed one of the same size rather than copied, so a caller must see to it that every entry is
// refilled afterwards.
template <typename T>
std::vector<T>& Curve<T>::ownCache() {
    if (!cacheValues) {
        cacheValues = std::make_shared<std::vector<T>>();
    } else if (cacheValues.use_count() > 1) {
        cacheValues = std::make_shared<std::vector<T>>(cacheValues->size(), T(0));
    }
    return *cacheValues;
}

// The table takes part in the comparison, so curves with the same points but different table sizes
// are unequal.
template <typename T>
bool Curve<T>::operator==(const Curve& other) const {
    return curveInterpolation == other.curveInterpolation && adaptive == other.adaptive &&
           curvePoints == other.curvePoints && curveControlPoints == other.curveControlPoints &&
           cache() == other.cache();
}

template <typename T>
void Curve<T>::interpolation(CurveInterpolation interpolation) {
    if (interpolation == curveInterpolation) {
        return;
    }
    curveInterpolation = interpolation;
    updateCache();
}

template <typename T>
void Curve<T>::points(const std::vector<Point>& points) {
    curvePoints = points;
    // New points start with zero control values; the earlier ones are dropped even if the number
    // of points stays the same.
    curveControlPoints.assign(curvePoints.size() * 2, T(0));
    updateCache();
}

template <typename T>
void Curve<T>::resizeCache(std::size_t size) {
    // At least one entry remains. For an adaptive curve, the updateCache that follows may at once
    // double or halve the requested size.
    ownCache().resize(std::max<std::size_t>(size, 1), T(0));
    updateCache();
}

// The point is appended with its two control values and then sorted into place by updateCache, so
// indices held by a caller may refer to other points afterwards.
template <typename T>
void Curve<T>::addPoint(double position, const T& value) {
    curvePoints.push_back(Point{clampPosition(position), value});
    curveControlPoints.push_back(T(0));
    curveControlPoints.push_back(T(0));
    updateCache();
}

template <typename T>
void Curve<T>::removePoint(std::size_t index) {
    if (index >= curvePoints.size()) {
        return;
    }
    curvePoints.erase(curvePoints.begin() + static_cast<std::ptrdiff_t>(index));
    // The control list may be shorter than two per point after direct edits, hence the test. Point
    // 1 owns the control values 2 and 3.
    if (2 * index + 1 < curveControlPoints.size()) {
        auto first = curveControlPoints.begin() + static_cast<std::ptrdiff_t>(2 * index);
        curveControlPoints.erase(first, first + 2);
    }
    updateCache();
}

template <typename T>
void Curve<T>::setPointValue(std::size_t index, const T& value) {
    if (index >= curvePoints.size()) {
        return;
    }
    curvePoints[index].value = value;
    updateCache();
}

// The index runs over the flat control list, not over points: for point i, 2 * i shapes the
// segment before it and 2 * i + 1 the segment after it.
template <typename T>
void Curve<T>::setControlPointValue(std::size_t index, const T& value) {
    if (index >= curveControlPoints.size()) {
        return;
    }
    curveControlPoints[index] = value;
    updateCache();
}

template <typename T>
void Curve<T>::clear() {
    curvePoints.clear();
    curveControlPoints.clear();
    updateCache();
}

template <typename T>
void Curve<T>::updateCache() {
    // Edits through the mutable getters may have broken the two-per-point invariant; the
    // fills below index control values by point.
    curveControlPoints.resize(curvePoints.size() * 2, T(0));
    // Sorting needs the two control values per point ensured above. The size is adapted before the
    // fill, because resizing leaves entries that do not match the curve.
    sortPoints();
    adaptCacheSize();
    switch (curveInterpolation) {
    case CurveInterpolation::none:
        fillCacheNone();
        break;
    case CurveInterpolation::spline:
        fillCacheSpline();
        break;
    case CurveInterpolation::bezier:
        fillCacheBezier();
        break;
    case CurveInterpolation::linear:
    default:
        fillCacheLinear();
        break;
    }
}

template <typename T>
void Curve<T>::sortPoints() {
    std::size_t count = curvePoints.size();
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return positionLess(curvePoints[a].position, curvePoints[b].position);
    });
    std::vector<Point> sortedPoints;
    std::vector<T> sortedControls;
    sortedPoints.reserve(count);
    sortedControls.reserve(count * 2);
    for (std::size_t from : order) {
        sortedPoints.push_back(curvePoints[from]);
        sortedControls.push_back(curveControlPoints[2 * from]);
        sortedControls.push_back(curveControlPoints[2 * from + 1]);
    }
    curvePoints = std::move(sortedPoints);
    curveControlPoints = std::move(sortedControls);
}

template <typename T>
void Curve<T>::adaptCacheSize() {
    if (!adaptive) {
        return;
    }
    std::vector<T>& values = ownCache();
    std::size_t size = values.size();
    std::size_t count = curvePoints.size();
    // Takes at most one step per update. A table of 256 doubles at 17 points, and one of 512
    // halves only below 16, so adding and removing a single point does not make the size swing
    // back and forth.
    if (size < 1024 && count > size / 16) {
        values.resize(size * 2, T(0));
    } else if (size > 256 && count < size / 32) {
        values.resize(size / 2, T(0));
    }
}

// Walks the cache entries and the sorted points once. Each entry at position x takes the
// first point when x lies at or before it, the last point when x lies after it, and
// otherwise the segment (P1, P2) with P1.position < x <= P2.position.
template <typename T>
template <typename Segment>
void Curve<T>::fillCache(Segment segment) {
    std::vector<T>& values = ownCache();
    std::size_t count = curvePoints.size();
    std::size_t size = values.size();
    if (count == 0) {
        std::fill(values.begin(), values.end(), T(0));
        return;
    }
    // A table of one entry would divide by zero below; it takes the last point's value.
    if (count == 1 || size == 1) {
        std::fill(values.begin(), values.end(), count == 1 ? curvePoints[0].value : curvePoints.back().value);
        return;
    }
    std::size_t j = 0;
    for (std::size_t i = 0; i < size; ++i) {
        double x = static_cast<double>(i) / static_cast<double>(size - 1);
        // x only rises, so j need not go back. The negated comparison also steps over NaN
        // positions, which are sorted last. With two points at 0.5, the entry at 0.5 takes the
        // first and later entries start from the second, which gives a sharp step.
        while (j < count && !(curvePoints[j].position >= x)) {
            ++j;
        }
        if (j == count) {
            values[i] = curvePoints.back().value;
        } else if (j == 0) {
            values[i] = curvePoints[0].value;
        } else {
            const Point& p1 = curvePoints[j - 1];
            const Point& p2 = curvePoints[j];
            // Cannot divide by zero, since p1 lies before x and p2 at or after it; u is therefore
            // above 0 and at most 1.
            double u = (x - p1.position) / (p2.position - p1.position);
            values[i] = segment(j, x, u);
        }
    }
}

// Takes the value of the nearer point; halfway between two points the later one wins.
template <typename T>
void Curve<T>::fillCacheNone() {
    fillCache([this](std::size_t j, double x, double) {
        const Point& p1 = curvePoints[j - 1];
        const Point& p2 = curvePoints[j];
        return std::abs(x - p2.position) > std::abs(x - p1.position) ? p1.value : p2.value;
    });
}

// Weights both ends by u: the values 2 and 6 at u = 0.25 give 1.5 + 1.5 = 3.
template <typename T>
void Curve<T>::fillCacheLinear() {
    fillCache([this](std::size_t j, double, double u) {
        return curvePoints[j - 1].value * (1.0 - u) + curvePoints[j].value * u;
    });
}

// Centripetal Catmull-Rom through P1 and P2 in Hermite form; the knot spacing uses only the
// values of the points, with a floor so that no spacing is zero.
template <typename T>
void Curve<T>::fillCacheSpline() {
    fillCache([this](std::size_t j, double, double u) {
        std::size_t count = curvePoints.size();
        const T& p1 = curvePoints[j - 1].value;
        const T& p2 = curvePoints[j].value;
        // At either end of the curve the missing neighbour is replaced by the segment's own end
        // point, whose zero distance the floor below raises to 0.001.
        const T& p0 = j - 1 == 0 ? p1 : curvePoints[j - 2].value;
        const T& p3 = j + 1 == count ? p2 : curvePoints[j + 1].value;
        double t0 = 0.0;
        double t1 = t0 + std::sqrt(std::max(distance(p0, p1), 0.001));
        double t2 = t1 + std::sqrt(std::max(distance(p1, p2), 0.001));
        double t3 = t2 + std::sqrt(std::max(distance(p2, p3), 0.001));
        // The tangents are scaled by t2 - t1 because u runs from 0 to 1 over the segment. For two
        // points with the values 0 and 1, t1 is about 0.032 and t2 about 1.032, so m1 is about
        // 0.031 and the curve starts almost flat.
        T m1 = (t2 - t1) * ((p1 - p0) / (t1 - t0) - (p2 - p0) / (t2 - t0) + (p2 - p1) / (t2 - t1));
        T m2 = (t2 - t1) * ((p2 - p1) / (t2 - t1) - (p3 - p1) / (t3 - t1) + (p3 - p2) / (t3 - t2));
        T a = 2.0 * p1 - 2.0 * p2 + m1 + m2;
        T b = -3.0 * p1 + 3.0 * p2 - 2.0 * m1 - m2;
        return a * (u * u * u) + b * (u * u) + m1 * u + p1;
    });
}

// Control values are offsets from their point's value, not absolute values. With zero offsets the
// segment eases in and out: from 0 to 1 at u = 0.25 it gives 0.141 + 0.016, about 0.156.
template <typename T>
void Curve<T>::fillCacheBezier() {
    fillCache([this](std::size_t j, double, double u) {
        const T& p1 = curvePoints[j - 1].value;
        const T& p2 = curvePoints[j].value;
        T c1 = p1 + curveControlPoints[2 * (j - 1) + 1];
        T c2 = p2 + curveControlPoints[2 * j];
        double v = 1.0 - u;
        return p1 * (v * v * v) + 3.0 * c1 * (v * v * u) + 3.0 * c2 * (v * u * u) + p2 * (u * u * u);
    });
}

template <typename T>
Curve<T> flattenCurve(const Curve<T>& curve, const T& value) {
    auto points = curve.points();
    for (auto& point : points) {
        point.value = value;
    }
    // The constructor builds a new table from the default size, not from the size of the source's
    // table.
    return Curve<T>(points, curve.controlPoints(), curve.interpolation());
}

// Control values pass through unchanged: being relative to their points, they move along with
// them.
template <typename T>
Curve<T> moveCurve(const Curve<T>& curve, const T& offset) {
    auto points = curve.points();
    for (auto& point : points) {
        point.value = point.value + offset;
    }
    return Curve<T>(points, curve.controlPoints(), curve.interpolation());
}

// For vector types the factor applies to each component separately.
template <typename T>
Curve<T> scaleCurve(const Curve<T>& curve, const T& factor) {
    auto points = curve.points();
    for (auto& point : points) {
        point.value = point.value * factor;
    }
    return Curve<T>(points, curve.controlPoints(), curve.interpolation());
}

template <typename T>
Curve<T> scaleShiftCurve(const Curve<T>& curve, double factor) {
    auto points = curve.points();
    for (auto& point : points) {
        point.position = clampPosition(point.position * factor);
    }
    return Curve<T>(points, curve.controlPoints(), curve.interpolation());
}

// The template bodies live in this source file, so other files can link only against the value
// types instantiated here; a new type needs a line of its own below.
#define EMBERLUME_INSTANTIATE_CURVE(T)                                   \
    template class Curve<T>;                                             \
    template Curve<T> flattenCurve<T>(const Curve<T>&, const T&);        \
    template Curve<T> moveCurve<T>(const Curve<T>&, const T&);           \
    template Curve<T> scaleCurve<T>(const Curve<T>&, const T&);          \
    template Curve<T> scaleShiftCurve<T>(const Curve<T>&, double);

EMBERLUME_INSTANTIATE_CURVE(double)
EMBERLUME_INSTANTIATE_CURVE(glm::dvec2)
EMBERLUME_INSTANTIATE_CURVE(glm::dvec3)
EMBERLUME_INSTANTIATE_CURVE(glm::dvec4)

#undef EMBERLUME_INSTANTIATE_CURVE

}
