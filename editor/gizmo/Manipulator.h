#pragma once

#include <array>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <imgui.h>

#include "editor/gizmo/GizmoMath.h"

namespace lumeditor::gizmo {

// What a manipulator offers, combinable as bits.
enum Operation : unsigned {
    translateX = 1u << 0,
    translateY = 1u << 1,
    translateZ = 1u << 2,
    rotateX = 1u << 3,
    rotateY = 1u << 4,
    rotateZ = 1u << 5,
    rotateScreen = 1u << 6,
    scaleX = 1u << 7,
    scaleY = 1u << 8,
    scaleZ = 1u << 9,
};

// Axes of translation and rotation: the matrix's own (local) or the world's. Scaling always
// follows the matrix's own axes, so scaling "x only" changes only the first axis of the
// object whatever the mode.
enum class Mode { local = 0, world = 1 };

// A 3D transform manipulator drawn over a viewport: arrows, rings and scale grips at a
// constant size on screen, dragged with the left mouse button. One drag per press: the first
// manipulator in call order whose handle is under the pointer when the button goes down wins
// it, and keeps it (by id) until the button is released. A drag changes the matrix relative
// to where it started, so snapping rounds the whole change, and a pointer held still changes
// nothing. Uses the current ImGui context's mouse state; main thread only.
class Manipulator {
public:
    // Each frame, before the first manipulate call. The draw list may be null (nothing drawn,
    // hit testing only). Ends the drag in progress when the button is up or a frame went by
    // without this call.
    void beginFrame(ImDrawList* drawList, const Viewport& viewport);

    // Shows the handles of `operations` for the matrix and applies the drag in progress.
    // Returns whether the matrix changed in this call. `snap` holds per-axis steps (distance
    // for translation, degrees for rotation, factor change for scaling); null or 0 for none.
    bool manipulate(int id, const glm::mat4& view, const glm::mat4& projection, unsigned operations, Mode mode,
                    glm::mat4& matrix, const glm::vec3* snap = nullptr);

    // Whether a drag is in progress (of any manipulator, or of the given id).
    bool isUsing() const { return drag.has_value(); }
    bool isUsing(int id) const { return drag && drag->id == id; }
    // Whether the pointer was over a handle in the last manipulate call of this frame.
    bool isOver() const { return over; }

    // Length of the arrows and radius of the rings, in pixels.
    double handlePixels() const;

    // Handles in the order in which they are hit-tested and drawn.
    enum class Handle : int {
        translateX,
        translateY,
        translateZ,
        scaleX,
        scaleY,
        scaleZ,
        rotateX,
        rotateY,
        rotateZ,
        rotateScreen,
        count
    };

private:
    struct Drag {
        int id = 0;
        Handle handle = Handle::translateX;
        glm::dmat4 start{1.0};
        glm::dvec3 axis{0.0};
        double startParameter = 0.0;
        glm::dvec3 startVector{0.0};
    };

    // One handle as it lies on screen this frame.
    struct Shape {
        Handle handle = Handle::translateX;
        glm::dvec3 axis{0.0};
        std::vector<glm::dvec2> points;
        bool closed = false;
        ImU32 color = 0;
    };

    struct Frame;

    std::vector<Shape> shapes(const Frame& frame, unsigned operations) const;
    std::optional<Handle> hovered(const std::vector<Shape>& handles, const glm::dvec2& mouse) const;
    std::optional<Drag> startDrag(const Frame& frame, int id, const Shape& shape, const Ray& ray) const;
    std::optional<glm::dmat4> dragged(const Ray& ray, const glm::dvec3& snap) const;
    void draw(const std::vector<Shape>& handles, std::optional<Handle> highlighted) const;

    ImDrawList* drawList = nullptr;
    Viewport viewport;
    std::optional<Drag> drag;
    bool dragStartedThisFrame = false;
    bool over = false;
    // ImGui's frame count at the last beginFrame.
    int lastFrame = -1;
};

}
