/*
 * Projects world points into the frame's rectangle and takes screen points back. The forward path
 * runs through worldToClip and clipToScreen, with the combined matrix built once in the
 * constructor; screenToWorld undoes both steps with its inverse.
 */
#include "editor/ui/scene/DrawDomain.h"

#include "engine/common/Transform.h"

namespace lumeditor::ui {

DrawDomain::DrawDomain(ImDrawList* drawList, ImVec2 position, ImVec2 size, const glm::dmat4& viewMatrix,
                       const glm::dmat4& projectionMatrix)
    : list(drawList), framePosition(position), frameSize(size), view(viewMatrix), projection(projectionMatrix),
      viewProjection(projectionMatrix * viewMatrix) {}

glm::dvec4 DrawDomain::worldToClip(const glm::dvec3& point) const { return viewProjection * glm::dvec4(point, 1.0); }

ImVec2 DrawDomain::clipToScreen(const glm::dvec4& clip) const {
    double x = clip.x / clip.w * 0.5 + 0.5;
    // Clip space points up and the screen down, hence the flip. In a frame at (100, 50) of size
    // 800 x 600, the normalized point (0.5, 0.5) lands at (700, 200).
    double y = 1.0 - (clip.y / clip.w * 0.5 + 0.5);
    return ImVec2(static_cast<float>(framePosition.x + frameSize.x * x),
                  static_cast<float>(framePosition.y + frameSize.y * y));
}

ImVec2 DrawDomain::worldToScreen(const glm::dvec3& point) const { return clipToScreen(worldToClip(point)); }

ImVec2 DrawDomain::worldToScreen(const glm::dvec3& point, const glm::dvec3& offset, const glm::dvec3& pivot,
                                 const glm::dvec3& rotation) const {
    return worldToScreen(pivot + offset + rotationMatrix(rotation) * (point - pivot));
}

glm::dvec3 DrawDomain::screenToWorld(ImVec2 screen, double depth) const {
    double x = (static_cast<double>(screen.x) - framePosition.x) / frameSize.x * 2.0 - 1.0;
    double y = (1.0 - (static_cast<double>(screen.y) - framePosition.y) / frameSize.y) * 2.0 - 1.0;
    double z = depth * 2.0 - 1.0;
    // Needs a frame with non-zero sides and an invertible camera matrix. The inverse is computed
    // anew on each call.
    glm::dvec4 v = glm::inverse(viewProjection) * glm::dvec4(x, y, z, 1.0);
    // The division by w undoes the perspective.
    return glm::dvec3(v) / v.w;
}

glm::dmat3 rotationMatrix(const glm::dvec3& rotation) {
    return glm::dmat3(emberlume::Transform(glm::dvec3(0.0), rotation, glm::dvec3(1.0)).matrix());
}

}
