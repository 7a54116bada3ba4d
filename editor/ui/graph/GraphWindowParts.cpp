/*
 * Holds the logic and drawing shared by node graph windows: pin id decoding, a cycle test for new
 * links, the pin layout of a node and the add-node menu. Pin ids carry node, side and slot in one
 * number, so a pin drawn here can later be taken apart by `decodePin` and its node checked by
 * `graphId`. Popups are requested by name through `MenuRequests`, and `drawAddNodeMenu` draws the
 * one named "graph_menu".
 */
#include "editor/ui/graph/GraphWindowParts.h"

#include <algorithm>
#include <unordered_set>

#include <imgui_internal.h>

#include "editor/localization/LocalizedString.h"
#include "editor/platform/Glfw.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui::graphwindow {

using localization::LocalizedString;

// Depth-first search along the inputs. If 3 reads from 2 and 2 from 1, asking for 3 and 1 visits
// 3, 2, 1 and returns true. Equal arguments return true at once, so linking a node to itself
// counts as a cycle.
bool readsFrom(unsigned int from, unsigned int target,
               const std::function<void(unsigned int node, std::vector<unsigned int>& sources)>& sources) {
    std::vector<unsigned int> pending{from};
    std::unordered_set<unsigned int> visited;
    while (!pending.empty()) {
        const unsigned int current = pending.back();
        pending.pop_back();
        if (current == target) {
            return true;
        }
        // Each node is expanded once, which ends the walk even if the graph already has a cycle.
        // `sources` appends straight onto the stack.
        if (visited.insert(current).second) {
            sources(current, pending);
        }
    }
    return false;
}

bool widgetUnderPointer() {
    return GImGui->HoveredId != 0;
}

// Pin 87 is node 4 with remainder 7, so input 7; pin 97 is node 4 with remainder 17, so output 7.
GraphPin decodePin(nodeeditor::PinId pin) {
    const auto slot = static_cast<std::uint32_t>(pin % 20);
    return {pin / 20, slot >= 10 ? slot - 10 : slot, slot >= 10};
}

std::optional<emberlume::id_t> graphId(std::int64_t value) {
    // Checked before narrowing, as a larger number cut to 32 bits could name another node:
    // 4294967301 would become 5. The null value itself is refused too.
    if (value < 0 || value >= static_cast<std::int64_t>(emberlume::id_t::nullValue)) {
        return std::nullopt;
    }
    return emberlume::id_t(static_cast<unsigned int>(value));
}

std::string toolLabel(const char* icon, const char* key) {
    return localization::LSPrefix(icon, key, " ");
}

std::string typeForHeldKey(const std::string& type, const ShortcutTypes& types) {
    // Parallel to `types`, entry by entry. With 2 and B both held, the lower index wins and
    // types[1] is returned.
    static constexpr int keys[] = {GLFW_KEY_1, GLFW_KEY_2, GLFW_KEY_3, GLFW_KEY_4, GLFW_KEY_B, GLFW_KEY_I, GLFW_KEY_C};
    const ImGuiIO& io = ImGui::GetIO();
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (io.KeysDown[keys[i]]) {
            return types[i];
        }
    }
    return type;
}

namespace {

void drawPinGroup(nodeeditor::NodeEditor& editor, std::int64_t node, const PinSide& side, bool input, bool labelled) {
    ImGui::BeginGroup();
    // A slot number of 10 or more would run into the next range of ids: input 10 would equal
    // output 0 of the same node.
    for (std::uint32_t s = 0; s < std::min(side.count, maxSlotsPerSide); ++s) {
        const PinAppearance appearance = side.appearance(s);
        if (input) {
            editor.beginInputPin(inputPinId(node, s), appearance.shape, appearance.color);
        } else {
            editor.beginOutputPin(outputPinId(node, s), appearance.shape, appearance.color);
        }
        if (labelled) {
            ImGui::TextUnformatted(LocalizedString(side.labelKey(s)).c_str());
        } else {
            // Gives an unlabelled pin the height of a text line, so pins stay evenly spaced.
            ImGui::Dummy(ImVec2(1.0f, ImGui::GetTextLineHeight()));
        }
        if (input) {
            editor.endInputPin();
        } else {
            editor.endOutputPin();
        }
    }
    ImGui::EndGroup();
}

}

void drawNodePins(nodeeditor::NodeEditor& editor, std::int64_t node, const NodeDisplayMetadata& display,
                  const std::string& name, const PinSide& inputs, const PinSide& outputs) {
    const bool full = display.displayMethod == NodeDisplayMetadata::DisplayMethod::titled;
    // The dimmed text colour covers the pin labels only; it is popped before the icon and name are
    // drawn.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
    drawPinGroup(editor, node, inputs, true, full);
    ImGui::PopStyleColor();
    // Each SameLine keeps the next piece, and at last the outputs, on the row of the inputs.
    // Titled nodes skip this, so their outputs start below the inputs.
    if (!full) {
        ImGui::SameLine();
        if (display.icon != nullptr) {
            ImGui::TextUnformatted(display.icon);
            ImGui::SameLine();
        }
        if (display.displayMethod == NodeDisplayMetadata::DisplayMethod::compactWithName) {
            ImGui::TextUnformatted(name.c_str());
            ImGui::SameLine();
        }
    }
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
    drawPinGroup(editor, node, outputs, false, full);
    ImGui::PopStyleColor();
}

void MenuRequests::open() const {
    if (addNode) {
        ImGui::OpenPopup("graph_menu");
    }
    if (node) {
        ImGui::OpenPopup("node_menu");
    }
    if (link) {
        ImGui::OpenPopup("link_menu");
    }
}

std::optional<std::string> drawAddNodeMenu(ImGuiTextFilter& filter, const std::map<std::string, std::vector<std::string>>& types,
                                           const std::function<NodeDisplayMetadata(const std::string&)>& display) {
    if (!ImGui::BeginPopup("graph_menu")) {
        return std::nullopt;
    }
    std::optional<std::string> chosen;
    ImGui::TextUnformatted(icons::magnify);
    ImGui::SameLine();
    filter.Draw("##filter");
    ImGui::Separator();
    for (const auto& [category, list] : types) {
        // The filter is matched against translated names. A category without a match is skipped
        // before its tree node is drawn.
        const bool anyPasses = std::any_of(list.begin(), list.end(),
            [&](const std::string& type) { return filter.PassFilter(LocalizedString(type).c_str()); });
        if (!anyPasses || !ImGui::TreeNode(category.c_str(), "%s", LocalizedString(category).c_str())) {
            // TreePop must not run for a closed or skipped category, so the loop moves on before
            // reaching it.
            continue;
        }
        for (const std::string& type : list) {
            const std::string name = LocalizedString(type).value();
            if (!filter.PassFilter(name.c_str())) {
                continue;
            }
            const NodeDisplayMetadata row = display(type);
            // The type key is the id, so types with the same translated name stay distinct.
            ImGui::PushID(type.c_str());
            if (ImGui::MenuItem((std::string(row.icon != nullptr ? row.icon : " ") + " " + name).c_str())) {
                chosen = type;
                // The loop is not left here, so the PopID, TreePop and EndPopup calls below still
                // balance.
                ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
        }
        ImGui::TreePop();
    }
    ImGui::EndPopup();
    return chosen;
}

}
