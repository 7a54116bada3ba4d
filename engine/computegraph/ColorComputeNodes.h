/*
 * Declares the node types that compute on colours, each a separate class that passes itself to
 * ComputeNodeBase as the template argument. Each type pairs a static type name with a default
 * constructor and an evaluate override that takes the gathered inputs as one list and returns its
 * outputs as another. Since evaluate is const, a result has to leave through the returned list and
 * not through ordinary members of the node.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/computegraph/ComputeNodeBase.h"

namespace emberlume {

// The colour node types. Colours are float4 values (red, green, blue, alpha) with no
// range imposed.

class BlendComputeNode : public ComputeNodeBase<BlendComputeNode> {
public:
    // Static and not inline, so exactly one source file must define it, and the same holds for the
    // other type names here.
    static const std::string typeName;

    BlendComputeNode();

    // Values go in and out by position, so the order of the slots is part of the contract with
    // linked nodes.
    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class ColorRampComputeNode : public ComputeNodeBase<ColorRampComputeNode> {
public:
    static const std::string typeName;

    ColorRampComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class BrightnessComputeNode : public ComputeNodeBase<BrightnessComputeNode> {
public:
    static const std::string typeName;

    BrightnessComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class ExposureComputeNode : public ComputeNodeBase<ExposureComputeNode> {
public:
    static const std::string typeName;

    ExposureComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class ContrastComputeNode : public ComputeNodeBase<ContrastComputeNode> {
public:
    static const std::string typeName;

    ContrastComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class SaturationComputeNode : public ComputeNodeBase<SaturationComputeNode> {
public:
    static const std::string typeName;

    SaturationComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class PosterizeComputeNode : public ComputeNodeBase<PosterizeComputeNode> {
public:
    static const std::string typeName;

    PosterizeComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

}
