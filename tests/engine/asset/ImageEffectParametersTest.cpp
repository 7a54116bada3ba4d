/*
 * Checks how a list of effect values is packed into a block with a fixed number of float and
 * integer vector slots. Most tests start from a block filled with a marker, so that a slot the
 * packing left alone can be told from one it set to zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/asset/ImageEffectParameters.h"

using emberlume::Curve;
using emberlume::CurveInterpolation;
using emberlume::ImageEffectParameters;
using Value = emberlume::VariantParameter::Value;

namespace {

// A block whose every slot holds a marker, to show which slots packing wrote.
ImageEffectParameters markedBlock() {
    ImageEffectParameters block;
    block.floats.fill(glm::vec4(-7.0f));
    block.ints.fill(glm::ivec4(-7));
    return block;
}

}

// The bool and the enum count as integers, so 5, true and 3 land in integer slots 0, 1 and 2,
// copied to all four components. The float, the colour and the three-component vector take float
// slots 0, 1 and 2, padded with zeros. The image resource takes no slot, which the markers in both
// slots 3 show.
TEST(ImageEffectParameters, IntAndFloatKindsAreCountedSeparatelyByPosition) {
    auto block = markedBlock();
    packImageEffectParameters({Value::IntValue(5), Value::FloatValue(0.25), Value::BoolValue(true),
                               Value::ColorValue({0.1, 0.2, 0.3, 0.4}), Value::EnumValue(3),
                               Value::Float3Value({1.0, 2.0, 3.0}), Value::ImageResourceValue("texture")},
                              block);
    EXPECT_EQ(block.ints[0], glm::ivec4(5));
    EXPECT_EQ(block.ints[1], glm::ivec4(1));
    EXPECT_EQ(block.ints[2], glm::ivec4(3));
    EXPECT_EQ(block.ints[3], glm::ivec4(-7));
    EXPECT_EQ(block.floats[0], glm::vec4(0.25f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(block.floats[1], glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(block.floats[2], glm::vec4(1.0f, 2.0f, 3.0f, 0.0f));
    EXPECT_EQ(block.floats[3], glm::vec4(-7.0f));
}

// Curve number i goes to component i % 4 of all 256 slots. The fifth, flat at 0.5, replaces the
// first in x, so slot 0 holds 0.5 there instead of 0. The fourth stays in w and rises from 0 in
// slot 0 to 1 in slot 255.
TEST(ImageEffectParameters, CurvesFillOneComponentEachOfAllFloatSlots) {
    Curve<double> rising({{0.0, 0.0}, {1.0, 1.0}}, {}, CurveInterpolation::linear);
    Curve<double> flat({{0.0, 0.5}, {1.0, 0.5}}, {}, CurveInterpolation::linear);
    auto block = markedBlock();
    packImageEffectParameters({Value::CurveValue(rising), Value::CurveValue(flat), Value::CurveValue(flat),
                               Value::CurveValue(rising), Value::CurveValue(flat)},
                              block);
    // The fifth curve wraps around to component x.
    EXPECT_EQ(block.floats[0], glm::vec4(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(block.floats[255], glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_NEAR(block.floats[128].w, 128.0f / 255.0f, 0.01f);
}

// There are 64 integer and 256 float slots. Of 70 integers and 300 colours, the last slots keep
// numbers 63 and 255, so the surplus values did not overwrite them.
TEST(ImageEffectParameters, ValuesBeyondTheBlockAreNotPassed) {
    std::vector<Value> values;
    for (int i = 0; i < 70; ++i) {
        values.push_back(Value::IntValue(i));
    }
    for (int i = 0; i < 300; ++i) {
        values.push_back(Value::ColorValue({i, i, i, 1.0}));
    }
    auto block = markedBlock();
    packImageEffectParameters(values, block);
    EXPECT_EQ(block.ints[63], glm::ivec4(63));
    EXPECT_EQ(block.floats[255], glm::vec4(255.0f, 255.0f, 255.0f, 1.0f));
}

TEST(ImageEffectParameters, OutOfRangeValuesAreClampedNotWrapped) {
    auto block = markedBlock();
    packImageEffectParameters({Value::IntValue(std::int64_t(1) << 40), Value::IntValue(-(std::int64_t(1) << 40)),
                               Value::FloatValue(1e300), Value::FloatValue(-1e300)},
                              block);
    // Cutting 2^40 to its low 32 bits would give 0, so the limit shows that the value was clamped.
    EXPECT_EQ(block.ints[0].x, std::numeric_limits<int>::max());
    EXPECT_EQ(block.ints[1].x, std::numeric_limits<int>::min());
    EXPECT_EQ(block.floats[0].x, std::numeric_limits<float>::max());
    // The lowest float is the negated maximum; numeric_limits<float>::min() is the smallest
    // positive normal value.
    EXPECT_EQ(block.floats[1].x, -std::numeric_limits<float>::max());
}
