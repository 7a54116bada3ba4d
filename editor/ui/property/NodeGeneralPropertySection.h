#pragma once

#include "editor/ui/property/NodePropertySection.h"

namespace lumeditor::ui {

class EffectPropertyRenderer;

// The rows every node has, at the top of each node kind's general page: lifetime with its
// repeat flag, start and stop trigger, position (with the path drawing button in 2D), scale
// and rotation. Each edit queues one node event; the drawing button asks the user interface at
// once to draw the node's path in the scene view.
class NodeGeneralPropertySection final : public NodePropertySection {
public:
    explicit NodeGeneralPropertySection(const EffectPropertyRenderer& renderer) : renderer(renderer) {}

    void display(const emberlume::Node& node) override;

private:
    const EffectPropertyRenderer& renderer;
};

}
