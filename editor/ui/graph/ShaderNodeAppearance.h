#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "editor/ui/graph/NodeDisplayMetadata.h"
#include "editor/ui/graph/PinAppearance.h"

namespace emberlume {
struct ShaderNodeType;
}

namespace lumeditor::ui {

// How the material editor draws each shader node type and each of its pins.
class ShaderNodeAppearance {
public:
    // Display method and icon by node type; types without a row are drawn `full` without icon.
    static const std::unordered_map<std::string, NodeDisplayMetadata>& nodeDisplayMetadata();
    static NodeDisplayMetadata displayMetadata(const std::string& type);

    // From the types at the slot over all the node type's signatures.
    static PinAppearance inputPinAppearance(const emberlume::ShaderNodeType& type, std::uint32_t slot);
    static PinAppearance outputPinAppearance(const emberlume::ShaderNodeType& type, std::uint32_t slot);
};

}
