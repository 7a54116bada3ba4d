#include "editor/ui/graph/NodeDisplayRows.h"

#include "editor/ui/Icons.h"

namespace lumeditor::ui {

void addCommonNodeDisplayRows(NodeDisplayTable& table, const std::string& prefix) {
    using Method = NodeDisplayMetadata::DisplayMethod;
    namespace i = icons;
    struct Row {
        const char* key;
        Method method;
        const char* icon;
    };
    static constexpr Row rows[] = {
        {"integer", Method::full, i::numeric},
        {"number", Method::full, i::decimal},
        {"vector2", Method::full, i::decimal},
        {"vector3", Method::full, i::decimal},
        {"vector4", Method::full, i::decimal},
        {"color", Method::full, i::palette},
        {"add", Method::iconOnly, i::plusThick},
        {"subtract", Method::iconOnly, i::minusThick},
        {"multiply", Method::iconOnly, i::multiplication},
        {"divide", Method::iconOnly, i::division},
        {"mod", Method::compact, nullptr},
        {"pow", Method::iconOnly, i::exponent},
        {"exp", Method::compact, nullptr},
        {"log", Method::compact, nullptr},
        {"sign", Method::compact, i::plusMinusVariant},
        {"abs", Method::compact, i::tallyMark1},
        {"min", Method::compact, nullptr},
        {"max", Method::compact, nullptr},
        {"floor", Method::compact, nullptr},
        {"ceil", Method::compact, nullptr},
        {"round", Method::compact, nullptr},
        {"sqrt", Method::iconOnly, i::squareRoot},
        {"sin", Method::compact, nullptr},
        {"cos", Method::compact, nullptr},
        {"asin", Method::compact, nullptr},
        {"acos", Method::compact, nullptr},
        {"dot", Method::compact, i::circleSmall},
        {"cross", Method::compact, i::closeThick},
        {"normalize", Method::compact, i::mathNorm},
        {"equal", Method::iconOnly, i::equal},
        {"notequal", Method::iconOnly, i::notEqualVariant},
        {"approxequal", Method::full, i::approximatelyEqual},
        {"less", Method::iconOnly, i::lessThan},
        {"lessorequal", Method::iconOnly, i::lessThanOrEqual},
        {"greater", Method::iconOnly, i::greaterThan},
        {"greaterorequal", Method::iconOnly, i::greaterThanOrEqual},
        {"negate", Method::iconOnly, i::gateNot},
        {"and", Method::iconOnly, i::gateAnd},
        {"or", Method::iconOnly, i::gateOr},
        {"xor", Method::iconOnly, i::gateXor},
        {"branch", Method::full, i::callSplit},
        {"blend", Method::full, i::water},
        {"colorramp", Method::full, i::gradientHorizontal},
        {"brightness", Method::full, i::brightness7},
        {"exposure", Method::full, i::numeric1Box},
        {"contrast", Method::full, i::contrast},
        {"saturation", Method::full, i::tuneVariant},
        {"posterize", Method::full, i::paletteSwatch},
        {"curve", Method::full, i::chartBellCurve},
        {"split2", Method::full, i::setSplit},
        {"split3", Method::full, i::setSplit},
        {"split4", Method::full, i::setSplit},
        {"merge2", Method::full, i::merge},
        {"merge3", Method::full, i::merge},
        {"merge4", Method::full, i::merge},
    };
    for (const Row& row : rows) {
        table.insert_or_assign(prefix + row.key, NodeDisplayMetadata(row.method, row.icon));
    }
}

NodeDisplayMetadata findNodeDisplay(const NodeDisplayTable& table, const std::string& type) {
    const auto it = table.find(type);
    return it == table.end() ? NodeDisplayMetadata() : it->second;
}

}
