/*
 * Turns calls on the menu interface into strings appended to a list that the test owns. The
 * setters record only whether they were handed a pointer, not which object it was. The display
 * calls share one helper that appends the text and then draws a menu item with the same text, so
 * the order in the list is also the order in the menu.
 */
#pragma once

#include <string>
#include <vector>

#include <imgui.h>

#include "editor/ui/ObjectMenus.h"

namespace lumeditor::ui::test {

// Stands in for the add and edit menus: notes what a bar asks of them, frame by frame, and
// draws one item per request so the place shows in the menu.
class RecordingObjectMenus final : public ObjectMenus {
public:
    // The list is kept by reference: it must outlive this object, and a test may clear it between
    // frames.
    explicit RecordingObjectMenus(std::vector<std::string>& calls) : calls(calls) {}

    void effectAsset(const emberlume::EffectAsset* asset) override {
        calls.push_back(asset != nullptr ? "asset" : "no asset");
    }
    void effectPreset2dRepository(const assets::EffectPresetPathRepository* repository) override {
        calls.push_back(repository != nullptr ? "effect presets 2d" : "no effect presets 2d");
    }
    void effectPreset3dRepository(const assets::EffectPresetPathRepository* repository) override {
        calls.push_back(repository != nullptr ? "effect presets 3d" : "no effect presets 3d");
    }
    void emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository) override {
        calls.push_back(repository != nullptr ? "emitter presets 2d" : "no emitter presets 2d");
    }
    void emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository) override {
        calls.push_back(repository != nullptr ? "emitter presets 3d" : "no emitter presets 3d");
    }
    void displayNodeAddEntries(emberlume::id_t node) override { entry("node add " + text(node)); }
    void displayParticleTypeAddEntries(emberlume::id_t particleType) override {
        entry("particle type add " + text(particleType));
    }
    void displayNodeEditEntries(emberlume::id_t node, bool iconsOnly) override {
        entry("node edit " + text(node) + (iconsOnly ? " icons" : " full"));
    }
    void displayParticleTypeEditEntries(emberlume::id_t particleType, bool iconsOnly) override {
        entry("particle type edit " + text(particleType) + (iconsOnly ? " icons" : " full"));
    }

private:
    // An invalid id becomes "null", so an edit request for node 3 with icons only reads "node edit
    // 3 icons".
    static std::string text(emberlume::id_t id) { return id.valid() ? std::to_string(id.value()) : "null"; }
    // The call text is also the item's ImGui label and so its id. The result of the item is
    // dropped: clicking it records nothing.
    void entry(const std::string& call) {
        calls.push_back(call);
        ImGui::MenuItem(call.c_str());
    }

    std::vector<std::string>& calls;
};

}
