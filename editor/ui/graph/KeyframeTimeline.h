#pragma once

#include <cstddef>
#include <optional>

#include <imgui.h>

#include "editor/ui/graph/KeyframeGraph.h"
#include "engine/common/Curve.h"

namespace lumeditor::ui {

// Shows the keyframes of a curve as diamonds on a strip over the position range, laid out
// like the keyframe graph's plot so that both share one position axis. A keyframe can be
// selected and dragged to another position; the strip also scrubs the position cursor and
// marks the object's current life (`lifePosition`, negative: no marker). Returns true in
// every frame in which a selected keyframe is dragged. A null curve draws the ruler only.
template <typename T>
bool displayKeyframeTimeline(emberlume::Curve<T>* curve, const char* label, ImVec2 size,
                             const KeyframeGraphConfiguration& configuration, double lifePosition,
                             double& positionCursor, std::optional<std::size_t>& selectedKeyframe);

}
