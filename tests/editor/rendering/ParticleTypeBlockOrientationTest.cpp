/*
 * Compares the emitter orientation in the particle type block for two emitters that differ only in
 * one scale axis, 0 in one and 1e-12 in the other. A helper builds a fresh effect for each scale
 * and returns the orientation, so no state carries over between cases. The block is computed by a
 * static call, without a graphics device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/rendering/ParticleRenderer.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"

// The emitter orientation that particles aligned to their emitter turn by: an emitter
// flattened to a scale of 0 along one axis still faces its way, as with a tiny scale there.
namespace {

using lumeditor::rendering::ParticleRenderer;

glm::vec4 emitterOrientation(bool is3d, const glm::dvec3& scale) {
    emberlume::Effect effect(is3d);
    auto& type = effect.particleTypes().add();
    auto& emitter = effect.sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t());
    emitter.particleTypes({type.id()});
    // In 2D only the first rotation component is set; in 3D all three are, so the axes mix.
    emitter.rotation() = emberlume::AnimatedProperty<glm::dvec3>(is3d ? glm::dvec3(30.0, 20.0, 40.0)
                                                                      : glm::dvec3(30.0, 0.0, 0.0));
    emitter.scale() = emberlume::AnimatedProperty<glm::dvec3>(scale);
    const ParticleRenderer::RenderOptions options;
    return ParticleRenderer::particleTypeBlock(options, effect, emberlume::ParticleRuntimeId(emitter.id(), type.id()),
                                               emberlume::RuntimeContext(0.1, 0.0))
        .emitterOrientation;
}

TEST(ParticleTypeBlockOrientation, FlattenedEmittersFaceTheirWayAsWithATinyScale) {
    for (bool is3d : {false, true}) {
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(is3d ? "3D" : "2D") + ", flat along " + "xyz"[axis]);
            glm::dvec3 flat(1.5, 2.0, 0.5);
            glm::dvec3 tiny = flat;
            // Only the tested axis changes: for y the scales are (1.5, 0, 0.5) and (1.5, 1e-12,
            // 0.5).
            flat[axis] = 0.0;
            tiny[axis] = 1e-12;
            const glm::vec4 flatOrientation = emitterOrientation(is3d, flat);
            const glm::vec4 tinyOrientation = emitterOrientation(is3d, tiny);
            for (int i = 0; i < 3; ++i) {
                // Stops at the first NaN or infinity, such as normalizing a zero-length axis would
                // give.
                ASSERT_TRUE(std::isfinite(flatOrientation[i])) << "component " << i;
                EXPECT_NEAR(flatOrientation[i], tinyOrientation[i], 1e-3) << "component " << i;
            }
        }
    }
}

}
