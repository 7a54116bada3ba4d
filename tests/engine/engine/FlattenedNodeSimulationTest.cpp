/*
 * Runs short, complete simulations with one node's scale set to exactly 0 along some axes, and
 * checks that the particles stay finite. Where a single axis is flattened, the same simulation
 * runs again with 1e-12 in place of the 0, and the two results must agree particle by particle. A
 * table of subjects supplies the node to flatten, a table of cases supplies the axes and
 * mirroring, and checkFlattened combines them. Each run builds its own effect and uses the same
 * seed, so the scale is the one thing that differs between the two results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/common/Grid3d.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/Effect.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/VectorField.h"
#include "engine/effect/VectorFieldResource.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

// A node scaled to 0 along one axis (an emitter flattened to a line or a disc, a flat field,
// collider or light) still faces its way: what it does to particles is what a tiny scale
// does, and nothing turns NaN.
namespace emberlume {
namespace {

bool isFinite(const glm::dvec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The node that is flattened: its scale is the row's, with `flat` in place of each zero.
struct Subject {
    // Part of the failure trace, so a failing row can be told from its neighbours.
    std::string name;
    // Adds the node to the effect (whose emitter sits at the origin) and returns it.
    std::function<Node&(Effect&)> add;
};

// Makes a row for a field type. The work is deferred: the node is created when add is called on a
// particular effect, so one Subject can serve many simulations.
template <typename Field>
Subject field(const std::string& name, bool infinite, std::function<void(Field&)> configure = {}) {
    // Both captures are by value because the lambda outlives this call inside the returned
    // Subject.
    return {name + (infinite ? ", infinite" : ", bounded"), [infinite, configure](Effect& effect) -> Node& {
                auto& node = effect.sceneGraph().add<Field>(id_t());
                node.infinite(infinite);
                node.strength() = AnimatedProperty<double>(3.0);
                // An empty std::function converts to false, so rows without a configure step leave
                // the field's other settings alone.
                if (configure) {
                    configure(node);
                }
                return node;
            }};
}

std::vector<Subject> fields() {
    std::vector<Subject> subjects;
    // Five kinds of field, each infinite and bounded, give 10 subjects.
    for (bool infinite : {true, false}) {
        subjects.push_back(field<AttractionField>("attraction", infinite));
        subjects.push_back(field<AccelerationField>("acceleration", infinite, [](AccelerationField& f) {
            f.accelerationDirection() = AnimatedProperty<glm::dvec3>(glm::dvec3(50.0, 20.0, 30.0));
        }));
        subjects.push_back(field<VectorField>("vector", infinite, [](VectorField& f) {
            // Must match the key under which fillEffect registers the resource, or the vector
            // field rows would have no grid to read.
            f.vectorFieldResourceId("swirl");
            f.tightness() = AnimatedProperty<double>(0.3);
        }));
        subjects.push_back(field<NoiseField>("noise", infinite));
        subjects.push_back(field<DragField>("drag", infinite));
    }
    return subjects;
}

// Colliders have no infinite or strength setting in these rows, so they are written out instead of
// going through field().
std::vector<Subject> colliders() {
    return {{"line collider",
             [](Effect& effect) -> Node& {
                 auto& collider = effect.sceneGraph().add<LineCollider>(id_t());
                 collider.points() = {{-1.0, 0.5, 0.0}, {0.3, 0.8, 0.2}, {1.0, 0.4, -0.3}};
                 return collider;
             }},
            {"plane collider", [](Effect& effect) -> Node& { return effect.sceneGraph().add<PlaneCollider>(id_t()); }}};
}

using Shape = ParticleEmitter::Shape;

// Keeps the effect together with handles into it. The emitter pointer refers to a node held by the
// effect's scene graph, so it is valid only while the effect lives, and it is null until
// fillEffect has run.
struct Simulation {
    Effect effect;
    ParticleEmitter* emitter = nullptr;
    id_t typeId{};
};

// One type of 40 particles emitted over the first second from an emitter of the given shape,
// with the shared vector field resource every vector field row reads.
void fillEffect(Simulation& s, Shape shape) {
    Grid3d<glm::dvec3> grid(3, 3, 3);
    for (std::size_t z = 0; z < 3; ++z) {
        for (std::size_t y = 0; y < 3; ++y) {
            for (std::size_t x = 0; x < 3; ++x) {
                // The x and y parts circle around the middle column and the z part grows with the
                // layer. Cell (0, 1, 2), for example, holds (0, 1, 1), so a lookup in the wrong
                // cell usually shows up as a different vector.
                grid.cell(x, y, z) = glm::dvec3(double(y) - 1.0, 1.0 - double(x), 0.5 * double(z));
            }
        }
    }
    s.effect.resources().vectorFields()["swirl"] = VectorFieldResource("swirl", grid);
    ParticleType& type = s.effect.particleTypes().add();
    type.count() = AnimatedProperty<double>(40.0);
    // Longer than the 1.5 s of the run, so particles do not reach the end of their life before
    // they are compared.
    type.lifespan() = AnimatedProperty<double>(10.0);
    type.initialVelocity() = AnimatedProperty<double>(1.5);
    s.typeId = type.id();
    auto& emitter = s.effect.sceneGraph().add<ParticleEmitter>(id_t());
    emitter.particleTypes({type.id()});
    emitter.shape(shape);
    emitter.spread() = AnimatedProperty<double>(40.0);
    // Gives the row with Shape::path a segment to emit from.
    emitter.path().addPoint(0.0, glm::dvec3(-0.5, -0.2, 0.1));
    emitter.path().addPoint(1.0, glm::dvec3(0.6, 0.4, -0.3));
    s.emitter = &emitter;
}

// Copies of the final state, index by index, which remain usable after the engine and its particle
// collections are gone.
struct Outcome {
    std::vector<glm::dvec3> position;
    std::vector<glm::dvec3> velocity;
    std::vector<glm::dvec3> force;
};

// 1.5 s at 60 steps per second, the same random sequence for every run.
Outcome simulate(const Simulation& s) {
    SingleThreadedEffectEngine engine(s.effect, 64);
    // The comparison pairs particle i of one run with particle i of the other, so both runs must
    // draw the same random numbers.
    engine.seed(7);
    for (int step = 0; step < 90; ++step) {
        engine.advance(1.0 / 60.0);
    }
    Outcome outcome;
    const ParticleCollection* particles = engine.particles(s.emitter->id(), s.typeId);
    // The empty outcome returned here is not a silent pass: expectFinite rejects it.
    if (particles == nullptr) {
        return outcome;
    }
    const ParticleCollection::ReadPtr p = particles->readPtr(0);
    for (std::uint32_t i = 0; i < particles->count(); ++i) {
        outcome.position.push_back(p.globalPosition[i]);
        outcome.velocity.push_back(p.velocity[i]);
        outcome.force.push_back(p.force[i]);
    }
    return outcome;
}

void expectFinite(const Outcome& outcome) {
    // Without this check the loop would pass trivially for a run that emitted nothing. A failed
    // ASSERT leaves this function only, so the caller carries on with its comparisons.
    ASSERT_FALSE(outcome.position.empty());
    for (std::size_t i = 0; i < outcome.position.size(); ++i) {
        EXPECT_TRUE(isFinite(outcome.position[i])) << "position of particle " << i;
        EXPECT_TRUE(isFinite(outcome.velocity[i])) << "velocity of particle " << i;
        EXPECT_TRUE(isFinite(outcome.force[i])) << "force of particle " << i;
    }
}

void expectClose(const std::vector<glm::dvec3>& flat, const std::vector<glm::dvec3>& tiny, const char* what) {
    // Also guards the indexing of tiny below, which relies on equal sizes.
    ASSERT_EQ(flat.size(), tiny.size()) << what;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        // The tolerance is absolute near zero and relative for long vectors: 1e-6 for length 0 and
        // 1e-5 for length 9. A NaN in either vector fails the comparison below, since NaN is not
        // less than or equal to anything.
        const double allowed = 1e-6 * (1.0 + glm::length(tiny[i]));
        EXPECT_LE(glm::length(flat[i] - tiny[i]), allowed) << what << " of particle " << i;
    }
}

// A 2D effect turns within its plane only; a 3D one about all three axes.
glm::dvec3 turnOf(bool is3d) { return is3d ? glm::dvec3(30.0, 20.0, 40.0) : glm::dvec3(30.0, 0.0, 0.0); }

// The scale (1.5, -1.25, 2) or its unmirrored form, with the given axes replaced by `flat`.
glm::dvec3 scaleWith(const std::vector<int>& flatAxes, double flat, bool mirrored) {
    // With axes {0} and flat 0 the result is (0, 1.25, 2). The mirroring sits on y, so it would be
    // lost if axis 1 were flattened as well, and the mirrored cases flatten x or z.
    glm::dvec3 scale(1.5, mirrored ? -1.25 : 1.25, 2.0);
    for (int axis : flatAxes) {
        scale[axis] = flat;
    }
    return scale;
}

// One row of the case table: which axes of the scale are flattened, and whether a mirroring comes
// from the node itself or from a parent above it.
struct Case {
    std::vector<int> flatAxes;
    bool mirrored;
    bool mirroredParent;
    std::string name() const {
        std::string text = "flat axes";
        for (int axis : flatAxes) {
            text += " " + std::string(1, "xyz"[axis]);
        }
        return text + (mirrored ? ", y mirrored" : "") + (mirroredParent ? ", under a parent mirrored in x" : "");
    }
    // Where one axis is lost the others say which way the node faces, as with a tiny scale.
    bool followsTinyScale() const { return flatAxes.size() == 1; }
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (int axis = 0; axis < 3; ++axis) {
        // The inner braces are the axis list, so this adds one case for each of x, y and z.
        all.push_back({{axis}, false, false});
    }
    all.push_back({{0}, true, false});
    all.push_back({{2}, true, false});
    all.push_back({{1}, false, true});
    // From here on two or three axes are lost, so followsTinyScale is false and these cases are
    // checked for finite values only.
    all.push_back({{0, 1}, false, false});
    all.push_back({{1, 2}, false, false});
    all.push_back({{0, 1, 2}, false, false});
    return all;
}

// Runs the effect with the subject's scale flattened by 0 and by 1e-12, for every case.
void checkFlattened(bool is3d, Shape shape, const std::function<Node&(Simulation&)>& subject) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name());
        // Builds everything anew for each scale, so no state carries over from the flat run to the
        // tiny one. The subject is looked up or added after fillEffect, because the emitter
        // subject needs s.emitter to be set.
        auto run = [&](double flat) {
            Simulation s{Effect(is3d)};
            fillEffect(s, shape);
            Node& node = subject(s);
            node.rotation() = AnimatedProperty<glm::dvec3>(turnOf(is3d));
            node.scale() = AnimatedProperty<glm::dvec3>(scaleWith(c.flatAxes, flat, c.mirrored));
            if (c.mirroredParent) {
                auto& parent = s.effect.sceneGraph().add<Node>(id_t());
                parent.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(-15.0, 10.0, 5.0));
                parent.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(-1.0, 1.0, 1.0));
                // The first id is the child. The subject's own rotation and scale then apply below
                // the parent's turn and its x mirroring.
                s.effect.sceneGraph().parent(node.id(), parent.id());
            }
            return simulate(s);
        };
        const Outcome flat = run(0.0);
        expectFinite(flat);
        // Six of the nine cases flatten one axis and run twice, so one call of checkFlattened
        // makes 15 simulations.
        if (c.followsTinyScale()) {
            const Outcome tiny = run(1e-12);
            expectClose(flat.position, tiny.position, "position");
            expectClose(flat.velocity, tiny.velocity, "velocity");
            expectClose(flat.force, tiny.force, "force");
        }
    }
}

const Shape allShapes[] = {Shape::point,     Shape::line,   Shape::ellipse,  Shape::rectangle,
                           Shape::path,      Shape::ellipsoid, Shape::cuboid, Shape::cylinder};

std::string dimensionName(bool is3d) { return is3d ? "3D" : "2D"; }

TEST(FlattenedNodeSimulation, FlattenedEmittersOfEveryShapeEmitFiniteParticlesAsATinyScaleDoes) {
    for (bool is3d : {false, true}) {
        for (Shape shape : allShapes) {
            SCOPED_TRACE(dimensionName(is3d) + " shape " + std::to_string(static_cast<int>(shape)));
            // Here the emitter that fillEffect added is itself the flattened node, so nothing
            // further is added to the scene.
            checkFlattened(is3d, shape, [](Simulation& s) -> Node& { return *s.emitter; });
        }
    }
}

TEST(FlattenedNodeSimulation, FlattenedFieldsAndCollidersOfEveryKindActAsATinyScaleDoes) {
    std::vector<Subject> subjects = fields();
    for (Subject& collider : colliders()) {
        subjects.push_back(collider);
    }
    for (bool is3d : {false, true}) {
        for (const Subject& subject : subjects) {
            SCOPED_TRACE(dimensionName(is3d) + " " + subject.name);
            // The emitter keeps its own unflattened scale here, so differences come from the field
            // or collider that this lambda adds.
            checkFlattened(is3d, Shape::rectangle, [&](Simulation& s) -> Node& { return subject.add(s.effect); });
        }
    }
}

}
}
