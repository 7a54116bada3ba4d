/*
 * Fills a table from node type to the way its node is drawn, and looks types up in it. One fixed
 * list of unprefixed keys serves each kind of node: the caller passes the kind's prefix, and the
 * rows are stored under prefix plus key. The lookup takes the full, prefixed type and answers with
 * a default for types that have no row.
 */
#include "editor/ui/graph/NodeDisplayRows.h"

#include "editor/ui/Icons.h"

namespace lumeditor::ui {

// With the prefix "shader_node_" the row "add" is stored as "shader_node_add". The prefix is
// joined as it stands, so it has to bring its own trailing underscore.
void addCommonNodeDisplayRows(NodeDisplayTable& table, const std::string& prefix) {
    using Method = NodeDisplayMetadata::DisplayMethod;
    namespace i = icons;
    struct Row {
        const char* key;
        Method method;
        const char* icon;
    };
    // A `compact` row needs an icon, since nothing else between the pins tells the node apart; a
    // `compactWithName` row can leave it null because the name is drawn.
    static constexpr Row rows[] = {
        {"integer", Method::titled, i::numeric},
        {"number", Method::titled, i::decimal},
        {"vector2", Method::titled, i::decimal},
        {"vector3", Method::titled, i::decimal},
        {"vector4", Method::titled, i::decimal},
        {"color", Method::titled, i::palette},
        {"add", Method::compact, i::plusThick},
        {"subtract", Method::compact, i::minusThick},
        {"multiply", Method::compact, i::multiplication},
        {"divide", Method::compact, i::division},
        {"mod", Method::compactWithName, nullptr},
        {"pow", Method::compact, i::exponent},
        {"exp", Method::compactWithName, nullptr},
        {"log", Method::compactWithName, nullptr},
        {"sign", Method::compactWithName, i::plusMinusVariant},
        {"abs", Method::compactWithName, i::tallyMark1},
        {"min", Method::compactWithName, nullptr},
        {"max", Method::compactWithName, nullptr},
        {"floor", Method::compactWithName, nullptr},
        {"ceil", Method::compactWithName, nullptr},
        {"round", Method::compactWithName, nullptr},
        {"sqrt", Method::compact, i::squareRoot},
        {"sin", Method::compactWithName, nullptr},
        {"cos", Method::compactWithName, nullptr},
        {"asin", Method::compactWithName, nullptr},
        {"acos", Method::compactWithName, nullptr},
        {"dot", Method::compactWithName, i::circleSmall},
        {"cross", Method::compactWithName, i::closeThick},
        {"normalize", Method::compactWithName, i::mathNorm},
        {"equal", Method::compact, i::equal},
        {"notequal", Method::compact, i::notEqualVariant},
        {"approxequal", Method::titled, i::approximatelyEqual},
        {"less", Method::compact, i::lessThan},
        {"lessorequal", Method::compact, i::lessThanOrEqual},
        {"greater", Method::compact, i::greaterThan},
        {"greaterorequal", Method::compact, i::greaterThanOrEqual},
        {"negate", Method::compact, i::gateNot},
        {"and", Method::compact, i::gateAnd},
        {"or", Method::compact, i::gateOr},
        {"xor", Method::compact, i::gateXor},
        {"branch", Method::titled, i::callSplit},
        {"blend", Method::titled, i::water},
        {"colorramp", Method::titled, i::gradientHorizontal},
        {"brightness", Method::titled, i::brightness7},
        {"exposure", Method::titled, i::numeric1Box},
        {"contrast", Method::titled, i::contrast},
        {"saturation", Method::titled, i::tuneVariant},
        {"posterize", Method::titled, i::paletteSwatch},
        {"curve", Method::titled, i::chartBellCurve},
        {"split2", Method::titled, i::setSplit},
        {"split3", Method::titled, i::setSplit},
        {"split4", Method::titled, i::setSplit},
        {"merge2", Method::titled, i::merge},
        {"merge3", Method::titled, i::merge},
        {"merge4", Method::titled, i::merge},
    };
    // Assigning replaces a row already stored under the same key, so a caller that wants its own
    // look for one of these types must add that row after this call. Rows under other keys stay,
    // and a repeated call with the same prefix changes nothing.
    for (const Row& row : rows) {
        table.insert_or_assign(prefix + row.key, NodeDisplayMetadata(row.method, row.icon));
    }
}

NodeDisplayMetadata findNodeDisplay(const NodeDisplayTable& table, const std::string& type) {
    const auto it = table.find(type);
    // The default is `titled` with a null icon. The lookup does not add the missing type to the
    // table.
    return it == table.end() ? NodeDisplayMetadata() : it->second;
}

}
