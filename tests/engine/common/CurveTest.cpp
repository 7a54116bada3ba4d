/*
 * Checks a curve that keeps a sorted list of points, two control values per point, and a table of
 * evenly spaced samples that `at` reads. Each test builds its own curve, through a constructor or
 * through `fixedCurve` when the table length must be chosen, edits it and compares the resulting
 * table with literal numbers or with `referenceValue`. The reference path recomputes a sample from
 * points and control values alone, so it shares no arithmetic with the table fill. Writing through
 * the mutable `points()` and `controlPoints()` leaves the table stale, so tests that do this call
 * `updateCache` before they read new samples. Table length is part of the tested behaviour,
 * because with the adaptive flag on a rebuild may double or halve it.
 */
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/common/Curve.h"
#include "tests/engine/common/GlmPrint.h"
#include "tests/support/NumberLimits.h"

using emberlume::Curve;
using emberlume::CurveInterpolation;

namespace {

using emberlume::test::nan;

// `Point` is nested in `Curve<T>`, so T cannot be deduced from an argument of this type. That is
// why callers spell it out, as in `fixedCurve<double>(...)`, which also lets them pass plain
// braced lists.
template <typename T>
using Points = std::vector<typename Curve<T>::Point>;

// A curve with exactly `size` evenly spaced samples, for the small-cache examples.
template <typename T>
Curve<T> fixedCurve(const Points<T>& points, const std::vector<T>& controls, CurveInterpolation interpolation,
                    std::size_t size) {
    // The order of the calls matters. The adaptive flag goes off first, so that neither the resize
    // nor the later rebuilds move the length away from `size`. The points come before the control
    // values because the points setter resets the control list to two zeros per point.
    Curve<T> curve(interpolation);
    curve.adaptiveCache(false);
    curve.resizeCache(size);
    curve.points(points);
    // Bounded by both lists: surplus control values are dropped, and points without given values
    // keep the zeros from the setter.
    for (std::size_t k = 0; k < controls.size() && k < curve.controlPoints().size(); ++k) {
        curve.controlPoints()[k] = controls[k];
    }
    // The loop above wrote straight into the control list, which does not refill the table, so
    // without this call a bezier curve would still show samples for zero control values.
    curve.updateCache();
    return curve;
}

// ---------------------------------------------------------------------------------------------
// An independent evaluation of the curve at one position, straight from the definitions of
// the four interpolations, to check every cache entry against.

double distance(double a, double b) { return std::abs(a - b); }
// Sums over all L components. The spline's knot spacing depends on this length, so leaving out a
// component would change the expected samples for points that differ only there.
template <int L>
double distance(const glm::vec<L, double>& a, const glm::vec<L, double>& b) {
    double sum = 0.0;
    for (int k = 0; k < L; ++k) {
        sum += (a[k] - b[k]) * (a[k] - b[k]);
    }
    return std::sqrt(sum);
}

// Cubic segment from p1 (u = 0) to p2 (u = 1), with p0 and p3 shaping only the tangents. Knots are
// spaced by the square root of the distance between neighbouring values. For values 0, 0, 1, 1 the
// knots are about 0, 0.0316, 1.0316 and 1.0632, both tangents are about 0.0307, and u = 0.25 gives
// about 0.15912.
template <typename T>
T referenceSpline(const T& p0, const T& p1, const T& p2, const T& p3, double u) {
    double t0 = 0.0;
    // The floor of 0.001 keeps the knots strictly increasing when neighbouring values are equal.
    // Without it the tangent formulas below would divide by zero.
    double t1 = t0 + std::sqrt(std::max(distance(p0, p1), 0.001));
    double t2 = t1 + std::sqrt(std::max(distance(p1, p2), 0.001));
    double t3 = t2 + std::sqrt(std::max(distance(p2, p3), 0.001));
    // The factor t2 - t1 converts the tangents from knot units to the 0 to 1 range of u, which the
    // polynomial below expects.
    T m1 = (t2 - t1) * ((p1 - p0) / (t1 - t0) - (p2 - p0) / (t2 - t0) + (p2 - p1) / (t2 - t1));
    T m2 = (t2 - t1) * ((p2 - p1) / (t2 - t1) - (p3 - p1) / (t3 - t1) + (p3 - p2) / (t3 - t2));
    // With these coefficients the sum at u = 1 collapses to p2 and the constant term gives p1 at u
    // = 0, so the tangents never move the curve off its points.
    T a = 2.0 * p1 - 2.0 * p2 + m1 + m2;
    T b = -3.0 * p1 + 3.0 * p2 - 2.0 * m1 - m2;
    return a * (u * u * u) + b * (u * u) + m1 * u + p1;
}

// Finds the segment that holds x and evaluates it. `sorted` must be in ascending order with NaN
// positions at the end, and `controls` needs two entries per point when the interpolation is
// bezier.
template <typename T>
T referenceValue(const Points<T>& sorted, const std::vector<T>& controls, CurveInterpolation interpolation,
                 double x) {
    if (sorted.empty()) {
        return T(0);
    }
    std::size_t j = 0;
    // Stops at the first point whose position is at or after x. The negated comparison is also
    // true for a NaN position, so such points are passed over. Where two points share a position
    // the earlier one ends the search: with points at 0.5 holding 1 and 3, x = 0.5 reads 1, while
    // x = 0.75 starts its segment from 3.
    while (j < sorted.size() && !(sorted[j].position >= x)) {
        ++j;
    }
    if (j == sorted.size()) {
        return sorted.back().value;
    }
    if (j == 0) {
        return sorted.front().value;
    }
    const auto& p1 = sorted[j - 1];
    const auto& p2 = sorted[j];
    // The search leaves p1 strictly before x and p2 at or after it, so the divisor is positive and
    // u lies above 0 and at most 1.
    double u = (x - p1.position) / (p2.position - p1.position);
    switch (interpolation) {
        case CurveInterpolation::none:
            // The strict comparison gives a tie to the later point: x = 0.5 between positions 0
            // and 1 is equally far from both and takes p2.
            return std::abs(x - p2.position) > std::abs(x - p1.position) ? p1.value : p2.value;
        case CurveInterpolation::linear: return p1.value * (1.0 - u) + p2.value * u;
        case CurveInterpolation::spline: {
            // At either end of the list the missing neighbour is replaced by the segment's own end
            // point. The distance there becomes 0, which the floor in `referenceSpline` turns into
            // a short but nonzero knot step.
            const T& p0 = j >= 2 ? sorted[j - 2].value : p1.value;
            const T& p3 = j + 1 < sorted.size() ? sorted[j + 1].value : p2.value;
            return referenceSpline(p0, p1.value, p2.value, p3, u);
        }
        case CurveInterpolation::bezier: {
            // Control values are offsets from their point's value, not absolute values. Point k
            // owns entries 2k and 2k + 1: the first shapes the segment arriving at it, the second
            // the segment leaving it. So the first entry of the first point and the last entry of
            // the last point have no effect.
            T c1 = p1.value + controls[2 * (j - 1) + 1];
            T c2 = p2.value + controls[2 * j];
            double v = 1.0 - u;
            return p1.value * (v * v * v) + 3.0 * c1 * (v * v * u) + 3.0 * c2 * (v * u * u) + p2.value * (u * u * u);
        }
    }
    return T(0);
}

// A NaN on either side makes the comparison false and therefore counts as a mismatch, so a table
// entry that turned into NaN cannot pass.
bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }
template <int L>
bool near(const glm::vec<L, double>& a, const glm::vec<L, double>& b, double tolerance) {
    for (int k = 0; k < L; ++k) {
        if (!near(a[k], b[k], tolerance)) {
            return false;
        }
    }
    return true;
}

// Entry i of n stands for position i / (n - 1), so the first entry is at 0 and the last at 1. The
// comparison reads the curve's own points and control values, which means it checks the fill and
// not whether those lists are right; tests check the lists separately.
template <typename T>
void expectCacheMatchesReference(const Curve<T>& curve, double tolerance = 1e-12) {
    const auto& cache = curve.cache();
    // With a single entry the division below would be 0 / 0, so short tables are refused here. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_GE(cache.size(), 2u);
    for (std::size_t i = 0; i < cache.size(); ++i) {
        double x = double(i) / double(cache.size() - 1);
        T expected = referenceValue<T>(curve.points(), curve.controlPoints(), curve.interpolation(), x);
        if (!near(cache[i], expected, tolerance)) {
            ADD_FAILURE() << "entry " << i << " of " << cache.size() << " at " << x << " differs";
            // Reports the first mismatch only, since one wrong segment would otherwise produce a
            // failure for a long run of entries.
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

TEST(CurveTest, DefaultIsLinearEmptyAndZero) {
    Curve<double> curve;
    EXPECT_EQ(curve.interpolation(), CurveInterpolation::linear);
    EXPECT_TRUE(curve.adaptiveCache());
    EXPECT_TRUE(curve.points().empty());
    EXPECT_TRUE(curve.controlPoints().empty());
    ASSERT_EQ(curve.cache().size(), 256u);
    for (double entry : curve.cache()) {
        EXPECT_EQ(entry, 0.0);
    }
    // Times outside 0 to 1 are included because `at` must accept them and must not index past the
    // table.
    for (double t : {-1.0, 0.0, 0.5, 1.0, 2.0}) {
        EXPECT_EQ(curve.at(t), 0.0);
    }
    Curve<glm::dvec4> spline(CurveInterpolation::spline);
    EXPECT_EQ(spline.interpolation(), CurveInterpolation::spline);
    EXPECT_EQ(spline.cache().size(), 256u);
    EXPECT_EQ(spline.at(0.3), glm::dvec4(0.0));
}

TEST(CurveTest, ConstructorSortsAndKeepsControlValuesWithTheirPoints) {
    // Control values are given in the order of the unsorted points: 31 and 32 belong to the point
    // at 0.9, 11 and 12 to the one at 0.1. Sorting has to carry each pair along, or bezier
    // segments would use another point's offsets.
    Curve<double> curve({{0.9, 3.0}, {0.1, 1.0}, {0.5, 2.0}}, {31, 32, 11, 12, 21, 22}, CurveInterpolation::bezier);
    ASSERT_EQ(curve.points().size(), 3u);
    EXPECT_EQ(curve.points()[0], (Curve<double>::Point{0.1, 1.0}));
    EXPECT_EQ(curve.points()[1], (Curve<double>::Point{0.5, 2.0}));
    EXPECT_EQ(curve.points()[2], (Curve<double>::Point{0.9, 3.0}));
    EXPECT_EQ(curve.controlPoints(), (std::vector<double>{11, 12, 21, 22, 31, 32}));
    EXPECT_EQ(curve.interpolation(), CurveInterpolation::bezier);
    EXPECT_TRUE(curve.adaptiveCache());
    EXPECT_EQ(curve.cache().size(), 256u);
}

TEST(CurveTest, ConstructorKeepsTheOrderOfEqualPositions) {
    // Three points share position 0.5. Their input order 1, 3, 4 must survive the sort, since the
    // order of equal positions decides which value lies before a step and which after it.
    Curve<double> curve({{0.5, 1.0}, {0.2, 2.0}, {0.5, 3.0}, {0.5, 4.0}}, {1, 1, 2, 2, 3, 3, 4, 4},
                        CurveInterpolation::linear);
    std::vector<double> values;
    for (const auto& point : curve.points()) {
        values.push_back(point.value);
    }
    EXPECT_EQ(values, (std::vector<double>{2, 1, 3, 4}));
    EXPECT_EQ(curve.controlPoints(), (std::vector<double>{2, 2, 1, 1, 3, 3, 4, 4}));
}

TEST(CurveTest, ConstructorBringsControlValuesToTwoPerPoint) {
    // Two points need four control values. A short list is filled up with zeros behind the given
    // ones, and a long list loses its tail.
    Curve<double> padded({{0, 0}, {1, 1}}, {5}, CurveInterpolation::linear);
    EXPECT_EQ(padded.controlPoints(), (std::vector<double>{5, 0, 0, 0}));
    Curve<double> cut({{0, 0}, {1, 1}}, {1, 2, 3, 4, 5, 6}, CurveInterpolation::linear);
    EXPECT_EQ(cut.controlPoints(), (std::vector<double>{1, 2, 3, 4}));
    Curve<glm::dvec2> none({{0, {1, 1}}}, {}, CurveInterpolation::linear);
    EXPECT_EQ(none.controlPoints(), (std::vector<glm::dvec2>{glm::dvec2(0), glm::dvec2(0)}));
}

TEST(CurveTest, ConstructorTakesOneAdaptiveStep) {
    Points<double> points;
    for (int k = 0; k < 40; ++k) {
        points.push_back({k / 39.0, double(k)});
    }
    // Forty points would justify 1024 entries in the end, as 512 entries allow for 32 points. The
    // constructor rebuilds once from 256, so it stops at 512.
    Curve<double> many(points, {}, CurveInterpolation::linear);
    EXPECT_EQ(many.cache().size(), 512u);
    // Brackets the growth limit of a 256-entry table: 256 / 16 = 16 points still fit, the
    // seventeenth doubles it.
    points.resize(16);
    EXPECT_EQ(Curve<double>(points, {}, CurveInterpolation::linear).cache().size(), 256u);
    points.resize(17);
    EXPECT_EQ(Curve<double>(points, {}, CurveInterpolation::linear).cache().size(), 512u);
}

TEST(CurveTest, CopiesCarryCacheAndFlag) {
    // Length 40 and a cleared flag both differ from the defaults of 256 and adaptive, so a copy
    // that rebuilt its table from the points would show up here.
    Curve<double> source = fixedCurve<double>({{0, 0}, {1, 1}}, {}, CurveInterpolation::linear, 40);
    Curve<double> copy(source);
    EXPECT_EQ(copy.cache().size(), 40u);
    EXPECT_FALSE(copy.adaptiveCache());
    EXPECT_EQ(copy.cache(), source.cache());
    EXPECT_EQ(copy.points(), source.points());

    Curve<double> assigned;
    assigned = source;
    EXPECT_EQ(assigned.cache().size(), 40u);
    EXPECT_FALSE(assigned.adaptiveCache());
    EXPECT_EQ(assigned.cache(), source.cache());
}

TEST(CurveTest, MovedFromCurveIsEmptyAndReadsZero) {
    Curve<glm::dvec3> source({{0, {1, 2, 3}}, {1, {4, 5, 6}}}, {}, CurveInterpolation::spline);
    source.adaptiveCache(false);
    // Taken by value, because the move below empties the source's table.
    const auto cache = source.cache();
    Curve<glm::dvec3> target(std::move(source));
    EXPECT_EQ(target.cache(), cache);
    EXPECT_EQ(target.points().size(), 2u);
    // A move empties the lists and the table, but the interpolation and the adaptive flag stay
    // behind in the source.
    EXPECT_EQ(source.interpolation(), CurveInterpolation::spline);  // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(source.adaptiveCache());
    EXPECT_TRUE(source.points().empty());
    EXPECT_TRUE(source.controlPoints().empty());
    EXPECT_TRUE(source.cache().empty());
    // With an empty table there is no entry to index, so `at` has to answer zero before it
    // computes one, for a NaN time too.
    for (double t : {0.0, 0.5, 1.0, nan}) {
        EXPECT_EQ(source.at(t), glm::dvec3(0.0));
    }

    Curve<glm::dvec3> assigned;
    assigned = std::move(target);
    EXPECT_EQ(assigned.cache(), cache);
    EXPECT_TRUE(target.cache().empty());  // NOLINT(bugprone-use-after-move)
    // A moved-from curve works again once assigned.
    target = assigned;
    EXPECT_EQ(target.cache(), cache);
    EXPECT_EQ(target.at(0.0), glm::dvec3(1, 2, 3));
}

// Copies share one cache table until one of them changes; a change made to either copy leaves
// the other's table, and its samples, as they were.
TEST(CurveTest, CopiesShareTheCacheUntilEitherChanges) {
    // One way to change a curve. `edit` must alter the samples or the table length, otherwise the
    // comparison of the two tables below proves nothing.
    struct Row {
        const char* name;
        std::function<void(Curve<double>&)> edit;
    };
    const std::vector<Row> rows = {
        {"add point", [](Curve<double>& c) { c.addPoint(0.5, 9.0); }},
        {"remove point", [](Curve<double>& c) { c.removePoint(0); }},
        {"set point value", [](Curve<double>& c) { c.setPointValue(1, -4.0); }},
        {"set control value", [](Curve<double>& c) {
             // Control values count only in bezier mode, so the mode is switched first to let the
             // new value reach the samples.
             c.interpolation(CurveInterpolation::bezier);
             c.setControlPointValue(1, 3.0);
         }},
        {"interpolation", [](Curve<double>& c) { c.interpolation(CurveInterpolation::none); }},
        {"points setter", [](Curve<double>& c) { c.points({{0.2, 7.0}}); }},
        {"resize", [](Curve<double>& c) { c.resizeCache(64); }},
        {"clear", [](Curve<double>& c) { c.clear(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Runs the edit once on the copy and once on its source, since a table shared by two
        // curves must be detached whichever side changes.
        for (bool editSource : {false, true}) {
            Curve<double> original({{0.0, 1.0}, {0.6, 3.0}, {1.0, 2.0}}, {}, CurveInterpolation::spline);
            // Copied by value before sharing begins, so it stays valid as a record even if an edit
            // wrote into the shared table.
            const std::vector<double> before = original.cache();
            Curve<double> copy = original;
            // Equal data pointers prove that the table itself is shared. Comparing contents would
            // also pass for a deep copy.
            ASSERT_EQ(copy.cache().data(), original.cache().data());

            Curve<double>& edited = editSource ? original : copy;
            const Curve<double>& kept = editSource ? copy : original;
            row.edit(edited);
            EXPECT_NE(edited.cache().data(), kept.cache().data());
            EXPECT_EQ(kept.cache(), before);
            // Time 0.5 maps to 0.5 * 255 = 127.5, which truncates to entry 127.
            EXPECT_EQ(kept.at(0.5), before[127]);
            // Builds the same state from nothing to get the table the edit should have produced.
            // The adaptive flag goes off before the resize so that the length matches exactly, for
            // example 64 after the resize row.
            Curve<double> rebuilt(edited.points(), edited.controlPoints(), edited.interpolation());
            rebuilt.adaptiveCache(false);
            rebuilt.resizeCache(edited.cache().size());
            EXPECT_EQ(edited.cache(), rebuilt.cache());
        }
    }
}

TEST(CurveTest, EqualityComparesCacheContentsNotTables) {
    Curve<glm::dvec2> first({{0.0, {1, 2}}, {1.0, {3, 4}}}, {}, CurveInterpolation::linear);
    Curve<glm::dvec2> second({{0.0, {1, 2}}, {1.0, {3, 4}}}, {}, CurveInterpolation::linear);
    // Two separately built curves own different tables, which rules out that the equality below
    // holds merely because the pointers match.
    ASSERT_NE(first.cache().data(), second.cache().data());
    EXPECT_TRUE(first == second);
    Curve<glm::dvec2> copy = first;
    EXPECT_TRUE(copy == first);
    copy.setPointValue(1, {3, 5});
    EXPECT_FALSE(copy == first);
    // Restoring the old value makes the contents equal again although `copy` gave up the shared
    // table at the first edit.
    copy.setPointValue(1, {3, 4});
    EXPECT_TRUE(copy == first);
    Curve<glm::dvec2> moved = std::move(copy);
    EXPECT_FALSE(copy == first);  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(moved == first);
}

// ---------------------------------------------------------------------------------------------
// Cache fill: the numeric examples

struct FillCase {
    const char* name;
    Points<double> points;
    std::vector<double> controls;
    CurveInterpolation interpolation;
    // Expected samples. Their number is also the table length, so five values stand for positions
    // 0, 0.25, 0.5, 0.75 and 1.
    std::vector<double> cache;
    // Largest allowed difference per entry. Zero demands the exact value, and 5e-6 suits
    // expectations written with five decimals.
    double tolerance;
};

TEST(CurveFillTest, SmallCachesHoldTheExpectedSamples) {
    // Two rows worked through: between (-1, 0) and (2, 3), position 0 lies a third of the way
    // along and gives 1. In the last row the inner control values 1 and -1 put both handles at 1,
    // so position 0.25 gives 0.421875 + 0.140625 + 0.03125 = 0.59375; the two 100s would show at
    // once if the wrong entries were used.
    const std::vector<FillCase> cases = {
        {"linear with a step", {{0, 0}, {0.5, 1}, {0.5, 3}, {1, 3}}, {}, CurveInterpolation::linear,
         {0, 0.5, 1, 3, 3}, 0.0},
        {"none, equal distance takes the later point", {{0, 0}, {1, 1}}, {}, CurveInterpolation::none, {0, 1, 1}, 0.0},
        {"none, nearer point", {{0, 0}, {1, 1}}, {}, CurveInterpolation::none, {0, 0, 1, 1, 1}, 0.0},
        {"bezier with zero control values eases", {{0, 0}, {1, 1}}, {}, CurveInterpolation::bezier,
         {0, 0.15625, 0.5, 0.84375, 1}, 1e-15},
        {"spline through two points", {{0, 0}, {1, 1}}, {}, CurveInterpolation::spline,
         {0, 0.15912, 0.5, 0.84088, 1}, 5e-6},
        {"linear between points outside [0, 1]", {{-1, 0}, {2, 3}}, {}, CurveInterpolation::linear, {1, 1.5, 2},
         1e-15},
        {"before the first and after the last point", {{0.3, 2}, {0.5, 4}}, {}, CurveInterpolation::linear,
         {2, 2, 4, 4, 4}, 1e-15},
        {"bezier uses the inner control values only", {{0, 0}, {1, 2}}, {100, 1, -1, 100},
         CurveInterpolation::bezier, {0, 0.59375, 1, 1.40625, 2}, 1e-15},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Curve<double> curve = fixedCurve<double>(row.points, row.controls, row.interpolation, row.cache.size());
        ASSERT_EQ(curve.cache().size(), row.cache.size());
        for (std::size_t k = 0; k < row.cache.size(); ++k) {
            EXPECT_NEAR(curve.cache()[k], row.cache[k], row.tolerance) << "entry " << k;
        }
    }
}

TEST(CurveFillTest, LinearDiagonalSamplesByTruncation) {
    Curve<double> curve({{0, 0}, {1, 1}}, {}, CurveInterpolation::linear);
    ASSERT_EQ(curve.cache().size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        ASSERT_DOUBLE_EQ(curve.cache()[i], double(i) / 255.0) << "entry " << i;
    }
    struct Sample {
        double time;
        std::size_t entry;
    };
    // Reading takes the entry at time * 255 cut down to an integer, with no rounding and no
    // blending: 0.999 gives 254.745 and entry 254, 0.25 gives 63.75 and entry 63. Rounding would
    // pick 255 and 64. Times outside the range go to the nearest end, and NaN goes to entry 0.
    for (auto [time, entry] : {Sample{0.5, 127}, Sample{-0.2, 0}, Sample{1.3, 255}, Sample{0.0, 0}, Sample{1.0, 255},
                               Sample{0.999, 254}, Sample{0.25, 63}, Sample{nan, 0}}) {
        SCOPED_TRACE(time);
        EXPECT_EQ(curve.at(time), curve.cache()[entry]);
    }
}

TEST(CurveFillTest, OnePointFillsEverythingWhateverTheInterpolation) {
    for (auto interpolation : {CurveInterpolation::none, CurveInterpolation::linear, CurveInterpolation::spline,
                               CurveInterpolation::bezier}) {
        SCOPED_TRACE(static_cast<int>(interpolation));
        // The control values are far from zero on purpose. One point forms no segment, so they
        // must not leak into the samples even in bezier mode.
        Curve<glm::dvec2> curve({{0.3, {2, -1}}}, {{5, 5}, {7, 7}}, interpolation);
        for (const auto& entry : curve.cache()) {
            ASSERT_EQ(entry, glm::dvec2(2, -1));
        }
    }
}

TEST(CurveFillTest, SplineEndTangentsFollowTheClosedForm) {
    // With two points both tangents are (P2 - P1) * sqrt(0.001) / (sqrt(0.001) + sqrt(max(d, 0.001))).
    for (double end : {1.0, 4.0, -2.5, 0.0005}) {
        SCOPED_TRACE(end);
        Curve<double> curve = fixedCurve<double>({{0, 0}, {1, end}}, {}, CurveInterpolation::spline, 9);
        double s = std::sqrt(0.001);
        // The end value 0.0005 lies below the floor of 0.001, so both roots are equal and the
        // tangent is exactly half the end value. For 4 the root is 2 and the tangent is about
        // 0.0623.
        double m = end * s / (s + std::sqrt(std::max(std::abs(end), 0.001)));
        for (std::size_t i = 0; i < 9; ++i) {
            double u = i / 8.0;
            double expected = (2 * 0 - 2 * end + 2 * m) * u * u * u + (3 * end - 3 * m) * u * u + m * u;
            EXPECT_NEAR(curve.cache()[i], expected, 1e-12) << "entry " << i;
        }
    }
}

TEST(CurveFillTest, SplinePassesThroughEveryPoint) {
    // Five entries fall exactly on the five point positions, so each sample must be a point's own
    // value whatever the tangents are.
    Curve<double> curve = fixedCurve<double>({{0, 0}, {0.25, 2}, {0.5, -1}, {0.75, 3}, {1, 1}}, {},
                                             CurveInterpolation::spline, 5);
    const std::vector<double> expected = {0, 2, -1, 3, 1};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(curve.cache()[k], expected[k], 1e-12) << "entry " << k;
    }
}

// Every entry of larger caches against the independent evaluation.
TEST(CurveFillTest, CachesMatchTheDefinitionForEveryInterpolationAndType) {
    // Holds two points at the same position, which make a step, and two neighbours with the same
    // value 4, which drive the spline's distance to its floor.
    const Points<double> scalar = {{0.0, 1.0}, {0.1, -2.0}, {0.35, 0.5}, {0.35, 4.0}, {0.6, 4.0}, {0.9, -1.0}};
    const std::vector<double> scalarControls = {9, 0.5, -1, 2, 0.25, -3, 1, 1, 0, -2, 4, 9};
    const Points<glm::dvec2> planar = {{0.05, {0, 0}}, {0.4, {1, 3}}, {0.7, {-2, 0.5}}, {1.0, {0, 0}}};
    const std::vector<glm::dvec2> planarControls = {{9, 9}, {1, 0}, {0, -1}, {1, 1}, {0.5, 2}, {-1, -1}, {2, 0}, {9, 9}};
    // Points that differ in w only: the spline's knot spacing must measure all four components.
    const Points<glm::dvec4> alphaOnly = {{0.0, {1, 1, 1, 0}}, {0.3, {1, 1, 1, 4}}, {0.5, {1, 1, 1, 0.2}},
                                          {1.0, {1, 1, 1, 9}}};
    for (auto interpolation : {CurveInterpolation::none, CurveInterpolation::linear, CurveInterpolation::spline,
                               CurveInterpolation::bezier}) {
        SCOPED_TRACE(static_cast<int>(interpolation));
        expectCacheMatchesReference(Curve<double>(scalar, scalarControls, interpolation));
        // Seven entries for six points put sample positions at sixths, so the segments are hit at
        // other places than in the long table.
        expectCacheMatchesReference(fixedCurve<double>(scalar, scalarControls, interpolation, 7));
        expectCacheMatchesReference(Curve<glm::dvec2>(planar, planarControls, interpolation));
        expectCacheMatchesReference(Curve<glm::dvec4>(alphaOnly, {}, interpolation));
        Curve<glm::dvec3> spatial({{0.2, {1, 2, 3}}, {0.8, {-3, 0, 9}}}, {{0, 0, 0}, {1, 1, 1}, {-1, 0, 2}, {0, 0, 0}},
                                  interpolation);
        expectCacheMatchesReference(spatial);
    }
}

TEST(CurveFillTest, SplineKnotSpacingUsesTheFourthComponent) {
    // The x values are 0, 0, 1 in both curves. Here the first distance is 4, so the x tangent at
    // the middle point is 1 - 1/3, about 0.667. Without the w values that distance falls to the
    // floor and the tangent is only about 0.031, which is the gap the check below relies on.
    Curve<glm::dvec4> withAlpha({{0, {0, 0, 0, 0}}, {0.5, {0, 0, 0, 4}}, {1, {1, 0, 0, 4}}}, {},
                                CurveInterpolation::spline);
    Curve<glm::dvec4> withoutAlpha({{0, {0, 0, 0, 0}}, {0.5, {0, 0, 0, 0}}, {1, {1, 0, 0, 0}}}, {},
                                   CurveInterpolation::spline);
    // x follows the same points in both; only the spacing of the knots differs.
    double x1 = withAlpha.at(0.75).x;
    double x2 = withoutAlpha.at(0.75).x;
    EXPECT_GT(std::abs(x1 - x2), 1e-3);
    expectCacheMatchesReference(withAlpha);
}

TEST(CurveFillTest, FillStepsOverwriteTheCacheWithoutSorting) {
    Curve<double> curve = fixedCurve<double>({{0, 0}, {1, 1}}, {}, CurveInterpolation::linear, 3);
    // Calls a fill step directly, bypassing the choice that follows from the interpolation
    // setting.
    curve.fillCacheNone();
    EXPECT_EQ(curve.cache(), (std::vector<double>{0, 1, 1}));
    curve.fillCacheBezier();
    // With zero control values the bezier midpoint is 0.375 + 0.125 = 0.5, the same as the linear
    // one, so a three-entry table cannot tell these two apart.
    EXPECT_EQ(curve.cache(), (std::vector<double>{0, 0.5, 1}));
    curve.fillCacheLinear();
    EXPECT_EQ(curve.cache(), (std::vector<double>{0, 0.5, 1}));
    curve.fillCacheSpline();
    EXPECT_NEAR(curve.cache()[1], 0.5, 1e-12);
    // The fill steps write samples only; the setting still names the interpolation chosen at
    // construction.
    EXPECT_EQ(curve.interpolation(), CurveInterpolation::linear);
}

TEST(CurveFillTest, SingleEntryCacheTakesTheLastValue) {
    // A requested length of 0 ends up as one entry, so both sizes give the same table. A single
    // entry has no spacing to compute a position from, and it takes the last point's value, not
    // the first's.
    for (std::size_t size : {0u, 1u}) {
        SCOPED_TRACE(size);
        Curve<double> curve = fixedCurve<double>({{0.2, 5}, {0.7, 9}}, {}, CurveInterpolation::linear, size);
        EXPECT_EQ(curve.cache(), (std::vector<double>{9}));
        EXPECT_EQ(curve.at(0.0), 9.0);
        EXPECT_EQ(curve.at(1.0), 9.0);
        Curve<double> single = fixedCurve<double>({{0.2, 5}}, {}, CurveInterpolation::spline, size);
        EXPECT_EQ(single.cache(), (std::vector<double>{5}));
        Curve<double> empty = fixedCurve<double>({}, {}, CurveInterpolation::bezier, size);
        // Without points there is no last value, so the one entry is zero.
        EXPECT_EQ(empty.cache(), (std::vector<double>{0}));
    }
}

// ---------------------------------------------------------------------------------------------
// Adaptive cache size

struct AdaptCase {
    const char* name;
    // Length set with the flag off, then one adaptive rebuild with `points` points must lead to
    // `sizeAfter`.
    std::size_t sizeBefore;
    std::size_t points;
    std::size_t sizeAfter;
};

TEST(CurveCacheSizeTest, EachRebuildTakesAtMostOneStep) {
    // The rows fit one rule. Below 1024 entries the table doubles when 16 * points exceeds its
    // length: 100 with 7 gives 112 > 100 and 200 entries. Above 256 it halves, rounding down, when
    // 32 * points is below its length: 300 with 5 gives 160 < 300 and 150 entries. The gap between
    // the limits keeps a point count near one of them from flipping the length back and forth.
    const std::vector<AdaptCase> cases = {
        {"256 with 0", 256, 0, 256},      {"256 with 16", 256, 16, 256},    {"256 with 17", 256, 17, 512},
        {"512 with 15", 512, 15, 256},    {"512 with 16", 512, 16, 512},    {"512 with 32", 512, 32, 512},
        {"512 with 33", 512, 33, 1024},   {"1024 with 31", 1024, 31, 512},  {"1024 with 32", 1024, 32, 1024},
        {"1024 with 500", 1024, 500, 1024}, {"300 with 5", 300, 5, 150},   {"100 with 7", 100, 7, 200},
        {"100 with 6", 100, 6, 100},      {"2048 with 0", 2048, 0, 1024},   {"2048 with 64", 2048, 64, 2048},
        {"1 with 1", 1, 1, 2},            {"1 with 0", 1, 0, 1},            {"257 with 0", 257, 0, 128},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Curve<double> curve(CurveInterpolation::none);
        // Must precede the resize, whose own rebuild would otherwise already take a step, as 2048
        // would with no points.
        curve.adaptiveCache(false);
        curve.resizeCache(row.sizeBefore);
        ASSERT_EQ(curve.cache().size(), row.sizeBefore);
        for (std::size_t k = 0; k < row.points; ++k) {
            // Appends in place because `addPoint` would rebuild, and could change the length,
            // after each point. The control list then has to be kept at two per point by hand.
            curve.points().push_back({double(k) / double(row.points), 1.0});
            curve.controlPoints().resize(curve.controlPoints().size() + 2, 0.0);
        }
        // Switching the flag on does not rebuild, so the call that follows is the single rebuild
        // under test.
        curve.adaptiveCache(true);
        curve.updateCache();
        EXPECT_EQ(curve.cache().size(), row.sizeAfter);
        for (double entry : curve.cache()) {
            // The points share the value 1, so the expected entry is the same at any length and
            // shows that a resized table was refilled to its end.
            ASSERT_EQ(entry, row.points == 0 ? 0.0 : 1.0);
        }
    }
}

TEST(CurveCacheSizeTest, GrowsAndShrinksStepByStep) {
    Curve<double> curve;
    for (int k = 0; k < 16; ++k) {
        curve.addPoint(k / 40.0, k);
    }
    EXPECT_EQ(curve.cache().size(), 256u);
    // The seventeenth point passes the limit of 16 for 256 entries.
    curve.addPoint(0.5, 0.0);
    EXPECT_EQ(curve.cache().size(), 512u);
    while (curve.points().size() < 33) {
        curve.addPoint(0.9, 1.0);
    }
    EXPECT_EQ(curve.cache().size(), 1024u);
    // 33 points lie inside the range that 1024 entries accept, so a further rebuild must not move
    // the length.
    curve.updateCache();
    EXPECT_EQ(curve.cache().size(), 1024u);
    // Dropped in one edit, so the rebuilds that follow shrink one step each.
    curve.points().resize(15);
    // Kept in step with the 15 remaining points, as in-place edits do not adjust the control list.
    curve.controlPoints().resize(30);
    curve.updateCache();
    // 32 * 15 = 480 is below both 1024 and 512, so two rebuilds halve the table. The third finds
    // it at 256, where shrinking stops.
    EXPECT_EQ(curve.cache().size(), 512u);
    curve.updateCache();
    EXPECT_EQ(curve.cache().size(), 256u);
    curve.updateCache();
    EXPECT_EQ(curve.cache().size(), 256u);
}

TEST(CurveCacheSizeTest, FixedCacheKeepsItsSize) {
    Curve<double> curve;
    curve.adaptiveCache(false);
    curve.resizeCache(40);
    // Fifty points on 40 entries would make an adaptive table grow, so the unchanged length is due
    // to the flag alone.
    for (int k = 0; k < 50; ++k) {
        curve.addPoint(k / 50.0, k);
    }
    EXPECT_EQ(curve.cache().size(), 40u);
    curve.clear();
    EXPECT_EQ(curve.cache().size(), 40u);
}

TEST(CurveCacheSizeTest, ResizeWhileAdaptiveMovesAgain) {
    Curve<double> curve;
    curve.addPoint(0.5, 1.0);
    // One point calls for halving at 600 and again at 300, yet the length must stop at 300 because
    // a resize brings one rebuild.
    curve.resizeCache(600);
    // The rebuild after the resize already takes one step with one point.
    EXPECT_EQ(curve.cache().size(), 300u);
}

// ---------------------------------------------------------------------------------------------
// Editing

TEST(CurveEditTest, AddPointClampsAndPlacesAfterEqualPositions) {
    Curve<double> curve;
    curve.addPoint(-0.5, 1.0);
    curve.addPoint(1.7, 2.0);
    curve.addPoint(0.5, 3.0);
    curve.addPoint(0.5, 4.0);
    curve.addPoint(0.0, 5.0);
    // A NaN position becomes 0 and, like any other equal position, goes behind the points already
    // there.
    curve.addPoint(nan, 6.0);
    ASSERT_EQ(curve.points().size(), 6u);
    const std::vector<Curve<double>::Point> expected = {{0.0, 1.0}, {0.0, 5.0}, {0.0, 6.0},
                                                        {0.5, 3.0}, {0.5, 4.0}, {1.0, 2.0}};
    EXPECT_EQ(curve.points(), expected);
    // Each added point brings two zero control values, so six points have twelve.
    EXPECT_EQ(curve.controlPoints(), std::vector<double>(12, 0.0));
    EXPECT_EQ(curve.at(1.0), 2.0);
}

TEST(CurveEditTest, RemovePointTakesItsControlValues) {
    Curve<double> curve({{0, 0}, {0.5, 1}, {1, 0}}, {1, 2, 3, 4, 5, 6}, CurveInterpolation::bezier);
    // Entries 2 and 3 belong to point 1 and must go with it. Were they left, the last point would
    // take over the offset 3 instead of 5.
    curve.removePoint(1);
    EXPECT_EQ(curve.points(), (Points<double>{{0, 0}, {1, 0}}));
    EXPECT_EQ(curve.controlPoints(), (std::vector<double>{1, 2, 5, 6}));
    expectCacheMatchesReference(curve);
}

TEST(CurveEditTest, SettersRebuildTheCache) {
    Curve<double> curve = fixedCurve<double>({{0, 0}, {1, 1}}, {}, CurveInterpolation::linear, 5);
    // Works on five entries, so the new line from 0 to 2 can be written out in steps of 0.5.
    curve.setPointValue(1, 2.0);
    EXPECT_EQ(curve.cache(), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    curve.interpolation(CurveInterpolation::bezier);
    EXPECT_EQ(curve.cache()[2], 1.0);
    // The index counts entries of the flat control list, not points: entry 1 is the second value
    // of point 0 and shapes the only segment here.
    curve.setControlPointValue(1, 1.0);
    EXPECT_EQ(curve.controlPoints(), (std::vector<double>{0, 1, 0, 0}));
    expectCacheMatchesReference(curve);
    curve.interpolation(CurveInterpolation::none);
    // The middle entry lies equally far from both points and takes the later one, hence three
    // entries of 2.
    EXPECT_EQ(curve.cache(), (std::vector<double>{0, 0, 2, 2, 2}));
}

TEST(CurveEditTest, PointsSetterTakesTheListUncheckedAndResetsControlValues) {
    Curve<double> curve({{0, 0}, {1, 1}}, {7, 7, 7, 7}, CurveInterpolation::bezier);
    // Unlike `addPoint`, this setter leaves positions outside 0 to 1 as they are, though it still
    // sorts them. Position 0 is then halfway between the values 1 and 2, which gives 1.5.
    curve.points({{1.5, 3.0}, {-0.5, 1.0}, {0.5, 2.0}});
    EXPECT_EQ(curve.points(), (Points<double>{{-0.5, 1.0}, {0.5, 2.0}, {1.5, 3.0}}));
    EXPECT_EQ(curve.controlPoints(), std::vector<double>(6, 0.0));
    EXPECT_EQ(curve.at(0.0), 1.5);
}

TEST(CurveEditTest, ClearZeroesTheCache) {
    Curve<double> curve({{0, 3}, {1, 4}}, {}, CurveInterpolation::spline);
    curve.clear();
    EXPECT_TRUE(curve.points().empty());
    EXPECT_TRUE(curve.controlPoints().empty());
    // Clearing keeps the table's length and writes zeros, whereas a moved-from curve has no
    // entries at all.
    ASSERT_EQ(curve.cache().size(), 256u);
    for (double entry : curve.cache()) {
        ASSERT_EQ(entry, 0.0);
    }
}

// An in-place edit leaves the cache stale until updateCache; a no-op change must not rebuild.
TEST(CurveEditTest, NoOpChangesDoNotRebuild) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(Curve<double>&);
    };
    // The indexes are the first invalid ones: 2 for two points and 4 for four control values.
    const std::vector<Case> cases = {
        {"remove past the end", [](Curve<double>& c) { c.removePoint(2); }},
        {"set value past the end", [](Curve<double>& c) { c.setPointValue(2, 9.0); }},
        {"set control past the end", [](Curve<double>& c) { c.setControlPointValue(4, 9.0); }},
        {"same interpolation", [](Curve<double>& c) { c.interpolation(CurveInterpolation::linear); }},
        {"adaptive flag", [](Curve<double>& c) { c.adaptiveCache(false); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Curve<double> curve({{0, 0}, {1, 1}}, {}, CurveInterpolation::linear);
        const auto before = curve.cache();
        // Leaves a change that the table does not show yet. If `change` triggered a rebuild, the
        // last entry would become 5 and the comparison with `before` would fail.
        curve.points()[1].value = 5.0;
        row.change(curve);
        EXPECT_EQ(curve.points().size(), 2u);
        EXPECT_EQ(curve.controlPoints(), std::vector<double>(4, 0.0));
        EXPECT_EQ(curve.cache(), before);
        // Confirms that the pending edit was really there, since otherwise the unchanged table
        // above would mean nothing.
        curve.updateCache();
        EXPECT_EQ(curve.at(1.0), 5.0);
    }
}

TEST(CurveEditTest, UpdateCacheTwiceGivesTheSameCache) {
    Curve<double> curve({{0.1, 3}, {0.4, -1}, {0.8, 2}}, {0, 1, 2, 3, 4, 5}, CurveInterpolation::spline);
    const auto first = curve.cache();
    // The points fit the current length, so a second rebuild neither resizes nor reorders and must
    // repeat the samples bit for bit.
    curve.updateCache();
    EXPECT_EQ(curve.cache(), first);
}

// ---------------------------------------------------------------------------------------------
// NaN positions

TEST(CurveNaNTest, NaNPositionsSortLastAndNeverBreakTheFill) {
    // NaN compares false with everything, so a plain less-than is no valid sort order for these
    // positions. They have to go last, keep their input order 7 then 8, and bring their control
    // pairs with them.
    Curve<double> curve({{nan, 7.0}, {0.8, 2.0}, {nan, 8.0}, {0.2, 1.0}}, {70, 71, 20, 21, 80, 81, 10, 11},
                        CurveInterpolation::spline);
    ASSERT_EQ(curve.points().size(), 4u);
    EXPECT_EQ(curve.points()[0], (Curve<double>::Point{0.2, 1.0}));
    EXPECT_EQ(curve.points()[1], (Curve<double>::Point{0.8, 2.0}));
    EXPECT_TRUE(std::isnan(curve.points()[2].position));
    EXPECT_EQ(curve.points()[2].value, 7.0);
    EXPECT_TRUE(std::isnan(curve.points()[3].position));
    EXPECT_EQ(curve.points()[3].value, 8.0);
    EXPECT_EQ(curve.controlPoints(), (std::vector<double>{10, 11, 20, 21, 70, 71, 80, 81}));
    EXPECT_EQ(curve.at(0.0), 1.0);
}

TEST(CurveNaNTest, NaNTimeReadsTheFirstSample) {
    Curve<double> curve({{0, 3}, {1, 4}}, {}, CurveInterpolation::linear);
    EXPECT_EQ(curve.at(nan), 3.0);
    // Infinite times must be brought into range before they are turned into an index, as
    // converting infinity to an integer is undefined.
    EXPECT_EQ(curve.at(-std::numeric_limits<double>::infinity()), 3.0);
    EXPECT_EQ(curve.at(std::numeric_limits<double>::infinity()), 4.0);
}

// ---------------------------------------------------------------------------------------------
// Reshaping whole curves

TEST(CurveReshapeTest, FreeFunctionsBuildFreshAdaptiveCurves) {
    Points<double> points;
    for (int k = 0; k < 20; ++k) {
        points.push_back({k / 19.0, double(k)});
    }
    // The source has a fixed table of 40 entries so that the results can be told apart from it:
    // they must start anew at 256 with the flag on, and 20 points take them one step to 512.
    Curve<double> source = fixedCurve<double>(points, {}, CurveInterpolation::none, 40);
    // A nonzero entry makes the later comparison of control lists mean something, because fresh
    // curves would have zeros anyway.
    source.controlPoints()[3] = 0.5;
    source.updateCache();
    ASSERT_FALSE(source.adaptiveCache());
    ASSERT_EQ(source.cache().size(), 40u);
    const std::vector<Curve<double>> results = {
        emberlume::flattenCurve(source, 2.0), emberlume::moveCurve(source, 1.0), emberlume::scaleCurve(source, 2.0),
        emberlume::scaleShiftCurve(source, 0.5)};
    for (const auto& result : results) {
        EXPECT_TRUE(result.adaptiveCache());
        EXPECT_EQ(result.cache().size(), 512u);
        EXPECT_EQ(result.interpolation(), CurveInterpolation::none);
        EXPECT_EQ(result.controlPoints(), source.controlPoints());
    }

    Curve<double> small = fixedCurve<double>({{0, 1}, {1, 2}}, {}, CurveInterpolation::linear, 40);
    // Two points leave the starting length alone, so the 512 above comes from the point count and
    // not from the functions themselves.
    EXPECT_EQ(emberlume::moveCurve(small, 1.0).cache().size(), 256u);
}

TEST(CurveReshapeTest, FlattenMoveAndScaleChangeValuesOnly) {
    Curve<glm::dvec3> source({{0.2, {1, 2, 3}}, {0.6, {-1, 0, 4}}}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
                             CurveInterpolation::bezier);
    Curve<glm::dvec3> flat = emberlume::flattenCurve(source, glm::dvec3(5, 6, 7));
    EXPECT_EQ(flat.points(), (Points<glm::dvec3>{{0.2, {5, 6, 7}}, {0.6, {5, 6, 7}}}));
    // The inner offsets 1 and 2 lift the middle of the segment by 0.375 + 0.75 = 1.125 above the
    // flat value.
    EXPECT_EQ(flat.controlPoints(), source.controlPoints());
    // Control values stay, so a flattened bezier curve is not flat.
    EXPECT_NE(flat.at(0.4), glm::dvec3(5, 6, 7));

    Curve<glm::dvec3> moved = emberlume::moveCurve(source, glm::dvec3(1, -1, 0.5));
    EXPECT_EQ(moved.points(), (Points<glm::dvec3>{{0.2, {2, 1, 3.5}}, {0.6, {0, -1, 4.5}}}));

    // Scaling works component by component: (1, 2, 3) times (2, 0, -1) gives (2, 0, -3).
    Curve<glm::dvec3> scaled = emberlume::scaleCurve(source, glm::dvec3(2, 0, -1));
    EXPECT_EQ(scaled.points(), (Points<glm::dvec3>{{0.2, {2, 0, -3}}, {0.6, {-2, 0, -4}}}));
    // Offsets are not scaled with the points, so the y component still bulges between its two zero
    // points.
    EXPECT_EQ(scaled.controlPoints(), source.controlPoints());
    expectCacheMatchesReference(scaled);
}

TEST(CurveReshapeTest, ScaleShiftClampsPositionsAndKeepsOrder) {
    Curve<glm::dvec3> source({{0.2, {1, 0, 0}}, {0.6, {2, 0, 0}}, {0.8, {3, 0, 0}}}, {}, CurveInterpolation::linear);
    // Positions 0.6 and 0.8 become 1.2 and 1.6 and are both cut to 1, so they now coincide. Their
    // order must remain, as it decides which value comes last.
    Curve<glm::dvec3> doubled = emberlume::scaleShiftCurve(source, 2.0);
    EXPECT_EQ(doubled.points(),
              (Points<glm::dvec3>{{0.4, {1, 0, 0}}, {1.0, {2, 0, 0}}, {1.0, {3, 0, 0}}}));
    Curve<glm::dvec3> negative = emberlume::scaleShiftCurve(source, -1.0);
    // A negative factor takes the positions below 0, where they are all cut to 0 instead of being
    // mirrored, so the list keeps its order.
    for (const auto& point : negative.points()) {
        EXPECT_EQ(point.position, 0.0);
    }
    EXPECT_EQ(negative.points()[2].value, glm::dvec3(3, 0, 0));
    Curve<glm::dvec3> halved = emberlume::scaleShiftCurve(source, 0.5);
    EXPECT_EQ(halved.points()[2].position, 0.4);
}

}
