#pragma once

namespace emberlume {
class Node;
}

namespace lumeditor::ui {

// Rows that several pages draw into their table for a node. Held by value by the pages that
// use them, never deleted through this base.
class NodePropertySection {
public:
    virtual void display(const emberlume::Node& node) = 0;

protected:
    NodePropertySection() = default;
    NodePropertySection(const NodePropertySection&) = default;
    NodePropertySection& operator=(const NodePropertySection&) = default;
    ~NodePropertySection() = default;
};

}
