/*
 * Turns the set of value types a pin can carry into its shape and colour. The size of the set
 * decides first; the colour table is consulted only when at most one type is left.
 */
#include "editor/ui/graph/PinAppearance.h"

namespace lumeditor::ui {

namespace {

constexpr ImU32 mixedTypesColor = IM_COL32(153, 153, 153, 255);
constexpr ImU32 noTypeColor = IM_COL32(0, 0, 0, 255);

ImU32 typeColor(const SlotTypeSet& types) {
    using Type = emberlume::VariantValue::Type;
    struct Entry {
        Type type;
        ImU32 color;
    };
    static constexpr Entry entries[] = {
        {Type::type_bool, IM_COL32(229, 76, 229, 255)},
        {Type::type_int, IM_COL32(76, 76, 229, 255)},
        {Type::type_float, IM_COL32(76, 229, 229, 255)},
        {Type::type_float2, IM_COL32(76, 229, 76, 255)},
        {Type::type_float3, IM_COL32(229, 229, 76, 255)},
        {Type::type_float4, IM_COL32(229, 76, 76, 255)},
    };
    // With at most one type in the set, the order of the entries does not matter.
    for (const Entry& entry : entries) {
        if (types.contains(entry.type)) {
            return entry.color;
        }
    }
    return noTypeColor;
}

}

PinAppearance pinAppearance(const SlotTypeSet& types) {
    // The larger bound is tested first, because six types also pass the test below.
    if (types.size() > 5) {
        return {nodeeditor::PinShape::quadFilled, mixedTypesColor};
    }
    if (types.size() > 1) {
        return {nodeeditor::PinShape::circleFilled, mixedTypesColor};
    }
    return {nodeeditor::PinShape::circleFilled, typeColor(types)};
}

}
