#pragma once

#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/asset/EffectAsset.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::ui::test {

inline constexpr emberlume::id_t emitterId{1};

// A group (0 to 1 s) and an emitter living from 1 s for 2 s, repeating, whose position has
// keyframes at 0, 0.5 and 1 of its life; a preview of 10 s.
inline emberlume::EffectAsset timelineAsset(double emitterStart = 1.0, double emitterDuration = 2.0) {
    emberlume::EffectAsset asset;
    auto& scene = asset.effect().sceneGraph();
    auto& group = scene.add<emberlume::GroupNode>(emberlume::id_t());
    group.name("Group");
    auto& emitter = scene.add<emberlume::ParticleEmitter>(group.id());
    emitter.name("Emitter");
    emitter.start(emitterStart);
    emitter.duration(emitterDuration);
    emitter.repeat(true);
    emberlume::AnimatedProperty<glm::dvec3> position;
    position.keyframes(emberlume::Curve<glm::dvec3>(
        {{0.0, glm::dvec3(0.0)}, {0.5, glm::dvec3(1.0, 0.0, 0.0)}, {1.0, glm::dvec3(0.0)}}, {},
        emberlume::CurveInterpolation::linear));
    emitter.position() = position;
    asset.effect().particleTypes().add().name("Sparks");
    asset.previewSettings().duration = 10.0;
    return asset;
}

// Where the timeline window laid out its ruler and rows in the last frame, from ImGui's own
// layout values (font size, frame padding, item spacing) and the window's view.
struct TimelineLayout {
    float trackStart = 0.0f;
    double viewStart = 0.0;
    double zoom = 1.0;
    double timeScale = 10.0;

    static ImGuiWindow* tracks() {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::strstr(window->Name, "/timeline_tracks_") != nullptr) {
                return window;
            }
        }
        return nullptr;
    }
    static float fontSize() { return ImGui::GetFontSize(); }
    static float frameHeight() { return fontSize() + 2.0f * ImGui::GetStyle().FramePadding.y; }

    // Screen x of a time on a row strip, and on the ruler (narrower by the scroll bar).
    float rowX(double time) const { return x(time, tracks()->ContentRegionRect.Max.x - trackStart); }
    float rulerX(double time) const {
        ImGuiWindow* timeline = tracks()->ParentWindow;
        return x(time, timeline->ContentRegionRect.Max.x - trackStart - ImGui::GetStyle().ScrollbarSize);
    }
    // The vertical middle of an object row (0 the first node) while the rows above are closed,
    // and of the first property row under an opened object row.
    static float objectRow(int row) {
        float spacing = ImGui::GetStyle().ItemSpacing.y;
        return tracks()->DC.CursorStartPos.y + static_cast<float>(row) * (frameHeight() + spacing) +
               0.5f * frameHeight();
    }
    static float propertyRowBelow(int row) {
        float spacing = ImGui::GetStyle().ItemSpacing.y;
        return objectRow(row) + 0.5f * frameHeight() + spacing + 0.5f * fontSize();
    }
    static float rulerY() { return tracks()->ParentWindow->DC.CursorStartPos.y + 0.5f * frameHeight(); }

private:
    float x(double time, float stripWidth) const {
        float left = trackStart + 0.5f * fontSize();
        float width = stripWidth - fontSize();
        double u = (time / timeScale - viewStart) * zoom;
        return static_cast<float>(left + u * width);
    }
};

}
