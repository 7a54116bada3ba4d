#pragma once

#include <optional>
#include <string>

#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/settings/SceneSettings.h"
#include "editor/ui/Window.h"
#include "engine/asset/EffectAsset.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/engine/EffectEngine.h"

namespace lumeditor::ui {

// The effect over time: the preview's playback controls and a time ruler, then one row per
// scene node with its lifetime bar and one per particle type, each opening onto strips of the
// keyframes of its animated properties. The window never changes the project: lifetime and
// playback changes are queued for the controllers, keyframe moves are broadcast at once.
class TimelineWindow final : public Window {
public:
    static constexpr double defaultTimeScale = 10.0;
    static constexpr double maxZoom = 10.0;
    static constexpr double minZoom = 0.5;

    explicit TimelineWindow(const settings::SceneSettings& sceneSettings);

    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }
    void effectEngine(const emberlume::EffectEngine* engine) { effectEnginePointer = engine; }

    // The value moved onto a multiple of the step when within a quarter step of it, never
    // below 0 nor above the maximum.
    static double snap(double value, double step, double max);
    // How many ruler ticks stand at k x step for k = 1, 2, ... up to and including the end; a
    // multiple that exact arithmetic puts at the end counts, whatever its rounding. At most
    // `maxRulerTicks`, and none for a step or end that is not a positive number.
    static long long rulerTickCount(double end, double step);
    static constexpr long long maxRulerTicks = 4096;

    double zoom() const { return viewZoom; }
    double viewStart() const { return viewStartFraction; }
    double markerTime() const { return marker; }
    // Screen x where the ruler and every row's strip begin, as laid out in the last frame.
    float trackStart() const { return trackStartX; }

protected:
    void displayContent() override;

private:
    // The horizontal mapping shared by every strip of a frame.
    struct Track {
        float left = 0.0f;
        float width = 0.0f;
        double timeScale = 1.0;
        double viewStart = 0.0;
        double viewEnd = 1.0;

        float x(double time) const;
        double timeAt(float screenX) const;
        bool visible(double time) const;
    };

    double timeScale() const;
    Track track(float stripLeft, float stripWidth, double scale) const;

    void displayControls(double scale);
    void displayGlobalTimeline(const char* id, double scale, float width, float height);
    void zoomAbout(const Track& track, float pointerX, float wheel);
    bool displayObjectTimeline(const char* id, double scale, double& start, double& duration, bool repeat,
                               float height);
    // Each frame before the strips: the lifetime drag ends whenever the button is up.
    void endReleasedLifetimeDrag();
    void beginLifetimeDrag(double pointerTime, double start, double duration, double tolerance);
    void displayNode(const emberlume::Node& node);
    void displayParticleType(const emberlume::ParticleType& particleType);
    template <typename T>
    void displayProperty(const property::EffectObjectId& object, property::EffectPropertyId propertyId,
                         const emberlume::AnimatedProperty<T>& property, double start, double duration, bool repeat,
                         bool particleType);
    template <typename T>
    bool displayPropertyTimeline(const char* id, emberlume::Curve<T>& curve, double scale,
                                 std::optional<double> currentTime, double start, double duration, bool repeat,
                                 float height);

    const settings::SceneSettings& sceneSettings;
    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    const emberlume::EffectEngine* effectEnginePointer = nullptr;
    double viewZoom = 1.0;
    double viewStartFraction = 0.0;
    double marker = 0.0;
    bool snapping = true;
    bool draggingStart = false;
    bool draggingEnd = false;
    bool draggingBar = false;
    double dragOffset = 0.0;
    // ImGui's frame count when the lifetime drag was last checked.
    int lastDragFrame = -1;
    float trackStartX = 0.0f;
    double currentTime = 0.0;
};

}
