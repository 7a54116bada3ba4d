/*
 * Combines a boolean base value with a computed one, and converts the operations to and from their
 * JSON names. Both conversions use one table, so a new operation needs an entry there as well as a
 * case in the switch.
 */
#include "engine/computegraph/ComputeOutputOperation.h"

#include <array>

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

struct OperationName {
    ComputeOutputOperation operation;
    const char* name;
};

// "set" must stay first: both conversions start from the front entry and keep it when nothing
// matches.
constexpr std::array<OperationName, 3> operationNames = {{
    {ComputeOutputOperation::set, "set"},
    {ComputeOutputOperation::add, "add"},
    {ComputeOutputOperation::multiply, "multiply"},
}};

}

// With base true and computed false, add gives true, while multiply and set give false.
bool applyComputeOutputOperation(bool base, bool computed, ComputeOutputOperation operation) {
    switch (operation) {
    case ComputeOutputOperation::add:
        return base || computed;
    case ComputeOutputOperation::multiply:
        return base && computed;
    case ComputeOutputOperation::set:
    default:
        return computed;
    }
}

void to_json(nlohmann::ordered_json& j, const ComputeOutputOperation& operation) {
    j = operationNames.front().name;
    for (const auto& entry : operationNames) {
        if (entry.operation == operation) {
            j = entry.name;
        }
    }
}

void from_json(const nlohmann::ordered_json& j, ComputeOutputOperation& operation) {
    operation = operationNames.front().operation;
    for (const auto& entry : operationNames) {
        if (j == entry.name) {
            operation = entry.operation;
        }
    }
}

}
