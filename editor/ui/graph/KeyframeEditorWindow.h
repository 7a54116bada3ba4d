#pragma once

#include <cstddef>
#include <optional>

#include <glm/vec2.hpp>

#include "editor/events/PropertySelectionEvents.h"
#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/property/PropertyVariants.h"
#include "editor/ui/Window.h"
#include "engine/asset/EffectAsset.h"
#include "engine/engine/EffectEngine.h"

namespace lumeditor::ui {

// The curve editor of the selected animated property: a working copy of its keyframe curve
// shown as a keyframe strip above a value graph per component, with a tool bar to step
// through, edit, add, remove and reset keyframes, set the interpolation, copy and paste whole
// curves, pan and zoom. It never changes the project: every frame in which the working copy
// changed ends with one KeyframesUpdatedEvent carrying the whole curve.
class KeyframeEditorWindow final : public Window {
public:
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 4.0;
    static constexpr double minGridSpacing = 0.01;
    static constexpr double maxGridSpacing = 0.25;

    KeyframeEditorWindow();
    ~KeyframeEditorWindow() override;
    KeyframeEditorWindow(const KeyframeEditorWindow&) = delete;
    KeyframeEditorWindow& operator=(const KeyframeEditorWindow&) = delete;

    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }
    void effectEngine(const emberlume::EffectEngine* engine) { effectEnginePointer = engine; }

    void selectGraph(std::optional<std::size_t> graph) { selectedGraphIndex = graph; }
    std::optional<std::size_t> selectedGraph() const { return selectedGraphIndex; }
    // Limited to the last keyframe; cleared while no property is edited.
    void selectKeyframe(std::optional<std::size_t> keyframe);
    std::optional<std::size_t> selectedKeyframe() const { return selectedKeyframeIndex; }

    bool canCopy() const { return componentCount != 0; }
    void copy();
    // Reads the clipboard: the tool bar asks `pasteOffered` instead.
    bool canPaste() const;
    // Replaces the working curve with the clipboard's and broadcasts it; true when it did. A
    // text that is not a readable curve changes nothing and is reported as an ErrorEvent.
    bool paste();

    void onEvent(const StaticPropertySelectionEvent& event);
    void onEvent(const AnimatedPropertySelectionEvent& event);
    void onEvent(const AnimatedPropertyUpdateEvent& event);
    void onEvent(const PropertyDeselectionEvent& event);

    // What the window edits, for its owner and tests.
    const property::KeyframeCurveVariant& curve() const { return workingCurve; }
    std::size_t shownGraphCount() const { return graphCount; }
    double cursorPosition() const { return cursor; }
    glm::dvec2 viewZoom() const { return zoom; }
    glm::dvec2 viewOffset() const { return offset; }
    double gridSpacing() const { return spacing; }
    bool snapToGrid() const { return snapping; }

protected:
    void displayContent() override;

private:
    void clearProperty();
    bool displayToolBar(double lowerBound, double upperBound);
    bool displayKeyframeStepping(double lowerBound, double upperBound);
    bool displayCurveTools();
    void displayComponentToggles();
    void displayMenu();
    bool displayCurveArea(double duration, double lifePosition);
    void navigate();
    // Whether the paste button is offered: `canPaste`, asked at most twice a second.
    bool pasteOffered();
    bool addKeyframe();
    bool removeKeyframe();
    bool resetCurve();
    std::size_t keyframeCount() const;
    double keyframePosition(std::size_t index) const;
    const emberlume::Node* editedNode() const;

    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    const emberlume::EffectEngine* effectEnginePointer = nullptr;
    property::EffectObjectId object;
    property::EffectPropertyId property{};
    property::KeyframeCurveVariant workingCurve;
    std::size_t componentCount = 0;
    std::size_t graphCount = 0;
    bool snapping = true;
    double spacing = 0.05;
    std::optional<std::size_t> selectedGraphIndex = 0;
    std::optional<std::size_t> selectedKeyframeIndex;
    std::optional<std::size_t> selectedControlPoint;
    double cursor = -1.0;
    glm::dvec2 zoom{1.0, 1.0};
    glm::dvec2 offset{0.0, 0.0};
    bool panButtonHeld = false;
    bool zoomButtonHeld = false;
    // Asking the system for its clipboard can wait on another program (and hand over a large
    // text), so the tool bar asks twice a second rather than every frame.
    bool clipboardPasteable = false;
    double clipboardCheckedAt = -1.0;
    std::size_t clipboardCheckedComponents = 0;
};

}
