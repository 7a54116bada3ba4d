#pragma once

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <imgui.h>

namespace lumeditor::ui {

// How a scene overlay maps between the effect's world (y up) and the screen (y down) in one
// frame: the draw list it draws into, the scene frame's rectangle and the camera's matrices.
// Plain arithmetic without clipping: a point behind the camera lands mirrored and a clip w of
// 0 gives non-finite coordinates, so callers that may meet such points clip in clip space
// first (the primitive renderer does).
class DrawDomain {
public:
    DrawDomain() = default;
    DrawDomain(ImDrawList* drawList, ImVec2 position, ImVec2 size, const glm::dmat4& viewMatrix,
               const glm::dmat4& projectionMatrix);

    ImDrawList* drawList() const { return list; }
    ImVec2 position() const { return framePosition; }
    ImVec2 size() const { return frameSize; }
    const glm::dmat4& viewMatrix() const { return view; }
    const glm::dmat4& projectionMatrix() const { return projection; }

    glm::dvec4 worldToClip(const glm::dvec3& point) const;
    ImVec2 clipToScreen(const glm::dvec4& clip) const;
    ImVec2 worldToScreen(const glm::dvec3& point) const;
    // The point turned about the pivot by the rotation (degrees, the engine's component order),
    // then moved by the offset, and projected.
    ImVec2 worldToScreen(const glm::dvec3& point, const glm::dvec3& offset, const glm::dvec3& pivot,
                         const glm::dvec3& rotation) const;
    // The world point under a screen point at a depth in [0, 1] (0 the near plane, 1 the far).
    glm::dvec3 screenToWorld(ImVec2 screen, double depth) const;

private:
    ImDrawList* list = nullptr;
    ImVec2 framePosition{0.0f, 0.0f};
    ImVec2 frameSize{0.0f, 0.0f};
    glm::dmat4 view{1.0};
    glm::dmat4 projection{1.0};
    glm::dmat4 viewProjection{1.0};
};

// The rotation of the engine's transforms: Ry(rotation.y) x Rx(rotation.z) x Rz(rotation.x),
// angles in degrees.
glm::dmat3 rotationMatrix(const glm::dvec3& rotation);

}
