/*
 * Runs single-property edits on the sample asset and checks what they leave on the undo stack: the
 * command's name, whether it merged with the one before, and whether undo and redo give back the
 * exact asset. Assets are compared as serialized JSON, so a change in any serialized field shows
 * up. Edits that cannot be applied must leave asset, stack and modified flag as they were and
 * raise one error event. Time comes from a manual clock that the tests advance between edits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/project/EffectProject.h"
#include "engine/effect/ForceField.h"
#include "tests/support/ManualClock.h"
#include "tests/editor/project/ProjectTestSupport.h"

namespace lumeditor::project {
namespace {

using emberlume::id_t;
using emberlume::test::ManualClock;
using property::EffectPropertyId;
using test::ErrorRecorder;
using test::json;

// Lets the tests name a property by its number, including numbers that have no entry in the
// property table.
constexpr EffectPropertyId propertyId(unsigned value) {
    return static_cast<EffectPropertyId>(value);
}

// Edits of the sample asset: each changes one property, the way a property page's event does.
void setStrength(EffectProject& project, id_t node, double value, CommandFlags flags) {
    // The node is addressed through the ForceField base class, so this works for the attraction
    // fields 2 and 3 of the sample asset. Passing a node that is not a force field is one of the
    // refused cases further down.
    project.modifyNodeProperty<emberlume::ForceField>(
        "action_set", node, propertyId(15), flags,
        [value](emberlume::ForceField& field) { field.strength() = emberlume::AnimatedProperty<double>(value); });
}

void setLifespan(EffectProject& project, id_t type, double value, CommandFlags flags) {
    project.modifyParticleTypeProperty(
        "action_set", type, propertyId(45), flags,
        [value](emberlume::ParticleType& t) { t.lifespan() = emberlume::AnimatedProperty<double>(value); });
}

// The clock is handed over before the first edit, so edits are timed by the manual clock from the
// start. Callers declare the clock before the project, which makes it outlive the project.
EffectProject sampleProject(const ManualClock& clock) {
    EffectProject project(test::sampleAsset());
    project.commandClock(clock);
    return project;
}

TEST(PropertyModificationTest, NamesTheCommandAfterActionPropertyKindOfObjectAndId) {
    // The angle brackets added by MarkedTexts show that action, property and label are looked up
    // separately, while the spaces, parentheses and '#' with the id are added untranslated. Force
    // field 2 with property 15 gives "<action_set> <property_force_strength>
    // (<label_forcefield>)#2".
    test::MarkedTexts texts;
    struct Case {
        std::string name;
        std::function<void(EffectProject&)> edit;
        std::string commandName;
    };
    const Case cases[] = {
        {"force field strength", [](EffectProject& p) { setStrength(p, id_t(2), 4.0, {}); },
         "<action_set> <property_force_strength> (<label_forcefield>)#2"},
        {"common node property of an emitter",
         [](EffectProject& p) {
             // The label follows the template argument, not the node's real class: node 1 is an
             // emitter, but asking for a plain Node yields label_node. The property part follows
             // the id in the same way, so it says position although the function changes the name.
             p.modifyNodeProperty<emberlume::Node>("action_set", id_t(1), propertyId(3), {},
                                                   [](emberlume::Node& n) { n.name("moved"); });
         },
         "<action_set> <property_node_position> (<label_node>)#1"},
        {"line collider vertices",
         [](EffectProject& p) {
             p.modifyNodeProperty<emberlume::LineCollider>("action_set", id_t(4), propertyId(36), {},
                                                           [](emberlume::LineCollider& c) { c.points().clear(); });
         },
         "<action_set> <property_collider_vertices> (<label_collider>)#4"},
        {"spot light angle",
         [](EffectProject& p) {
             p.modifyNodeProperty<emberlume::SpotLightSource>(
                 "action_set", id_t(5), propertyId(38), {},
                 [](emberlume::SpotLightSource& s) { s.spotAngle() = emberlume::AnimatedProperty<double>(10.0); });
         },
         "<action_set> <property_light_spot_angle> (<label_lightsource>)#5"},
        {"emitter spread",
         [](EffectProject& p) {
             p.modifyNodeProperty<emberlume::ParticleEmitter>(
                 "action_toggle", id_t(1), propertyId(12), {},
                 [](emberlume::ParticleEmitter& e) { e.spread() = emberlume::AnimatedProperty<double>(5.0); });
         },
         "<action_toggle> <property_emitter_spread> (<label_emitter>)#1"},
        {"particle type lifespan", [](EffectProject& p) { setLifespan(p, id_t(1), 3.0, {}); },
         "<action_set> <property_particle_lifespan> (<label_particletype>)#1"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        EffectProject project = sampleProject(clock);
        row.edit(project);
        ASSERT_EQ(project.effectCommandStack().undoCommands().size(), 1u);
        EXPECT_EQ(project.effectCommandStack().undoCommands().front().name, row.commandName);
    }
}

// A missing kind is labelled like a plain node, whereas a value outside the known kinds gives an
// empty label instead of failing.
TEST(PropertyModificationTest, LabelsNodeKindsAndNoKind) {
    struct Case {
        std::string name;
        std::optional<emberlume::NodeType> kind;
        std::string label;
    };
    const Case cases[] = {
        {"none", std::nullopt, "label_node"},
        {"group", emberlume::NodeType::group, "label_group"},
        {"emitter", emberlume::NodeType::particle_emitter, "label_emitter"},
        {"force field", emberlume::NodeType::force_field, "label_forcefield"},
        {"collider", emberlume::NodeType::collider, "label_collider"},
        {"light source", emberlume::NodeType::light_source, "label_lightsource"},
        {"unknown kind", static_cast<emberlume::NodeType>(9), ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EffectProject::nodeTypeLabel(row.kind), row.label);
    }
}

// Two edits become one undo entry when both carry the merge flag and address the same property of
// the same object. Strength 5.0 and then 6.0 on node 2 leaves one command; the same pair on nodes
// 2 and 3 leaves two.
TEST(PropertyModificationTest, MergesOnlyRepeatedEditsOfOnePropertyOfOneObject) {
    struct Case {
        std::string name;
        std::function<void(EffectProject&)> second;
        CommandFlags flags;
        std::size_t commands;
        // Whether the two entries read alike up to '#', as the user interface shows them.
        bool visiblyAlike;
    };
    // The unary plus turns the single flag into a flag set, which is the type the edit functions
    // take.
    const auto merge = +CommandFlag::merge;
    const Case cases[] = {
        {"same field, merge", [&](EffectProject& p) { setStrength(p, id_t(2), 6.0, merge); }, merge, 1, true},
        {"same field, no merge", [&](EffectProject& p) { setStrength(p, id_t(2), 6.0, {}); }, {}, 2, true},
        {"other field", [&](EffectProject& p) { setStrength(p, id_t(3), 6.0, merge); }, merge, 2, true},
        {"particle type", [&](EffectProject& p) { setLifespan(p, id_t(1), 6.0, merge); }, merge, 2, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        EffectProject project = sampleProject(clock);
        setStrength(project, id_t(2), 5.0, row.flags);
        // Keeps the second edit close in time to the first, so that the flags and targets of the
        // rows decide the outcome.
        clock.advance(0.3);
        row.second(project);
        const auto& undo = project.effectCommandStack().undoCommands();
        ASSERT_EQ(undo.size(), row.commands);
        // Cuts the name before '#', or keeps it whole if there is none. Edits of nodes 2 and 3
        // differ in the id alone and so look alike here, yet they must not merge. After a merge,
        // front and back are the same command and match trivially.
        auto visible = [](const std::string& name) { return name.substr(0, name.find('#')); };
        EXPECT_EQ(visible(undo.front().name) == visible(undo.back().name), row.visiblyAlike);
    }
}

// states[i] holds the asset after i edits, with states[0] as the untouched sample, so its size is
// one more than the number of recorded commands.
TEST(PropertyModificationTest, EveryEditRecordsOneCommandAndUndoRedoRestoreTheAssetExactly) {
    ManualClock clock;
    EffectProject project = sampleProject(clock);
    std::vector<std::string> states{json(project.effectAsset())};
    const std::function<void(EffectProject&)> edits[] = {
        [](EffectProject& p) { setStrength(p, id_t(2), 5.0, {}); },
        [](EffectProject& p) { setStrength(p, id_t(3), -2.0, {}); },
        [](EffectProject& p) { setLifespan(p, id_t(0), 3.5, +CommandFlag::propertyUpdate); },
        [](EffectProject& p) {
            p.modifyNodeProperty<emberlume::Node>("action_set", id_t(0), propertyId(0), {},
                                                  [](emberlume::Node& n) { n.duration(8.0); });
        },
    };
    for (const auto& edit : edits) {
        clock.advance(2.0);
        edit(project);
        states.push_back(json(project.effectAsset()));
        EXPECT_EQ(project.effectCommandStack().undoCommands().size(), states.size() - 1);
        // An edit without effect would let the undo and redo comparisons below pass without
        // proving anything.
        EXPECT_NE(states.back(), states[states.size() - 2]);
    }
    // Undoing edit i must give the state before it: with four edits, the first undo leads from
    // states[4] to states[3]. Stopping at 1 keeps the unsigned index from wrapping.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        project.undo();
        EXPECT_EQ(json(project.effectAsset()), states[i - 1]) << "after undoing edit " << i;
    }
    // Starts from the fully undone project and walks forward through the same snapshots, so redo
    // must reproduce the edits in their first order.
    for (std::size_t i = 1; i < states.size(); ++i) {
        project.redo();
        EXPECT_EQ(json(project.effectAsset()), states[i]) << "after redoing edit " << i;
    }
}

// Covers a missing object, an object of the wrong class, an unknown property and a function that
// fails halfway. They share one outcome: a single error event and no trace in the project.
TEST(PropertyModificationTest, AnEditThatCannotFindItsObjectChangesNothingAndReportsIt) {
    struct Case {
        std::string name;
        std::function<void(EffectProject&)> edit;
        std::string messagePart;
    };
    const Case cases[] = {
        {"removed node", [](EffectProject& p) { setStrength(p, id_t(40), 1.0, {}); }, "40"},
        {"removed particle type", [](EffectProject& p) { setLifespan(p, id_t(9), 1.0, {}); }, "9"},
        {"property id past the table",
         [](EffectProject& p) {
             // Particle type 0 exists, so the property id by itself makes this edit fail.
             p.modifyParticleTypeProperty("action_set", id_t(0), propertyId(78), {},
                                          [](emberlume::ParticleType& t) { t.name("changed"); });
         },
         ""},
        {"node of another kind",
         [](EffectProject& p) {
             // Node 1 exists but is an emitter, so the lookup by id succeeds and the requested
             // class is what does not fit.
             p.modifyNodeProperty<emberlume::ForceField>("action_set", id_t(1), propertyId(15), {},
                                                         [](emberlume::ForceField& f) { f.name("changed"); });
         },
         "Node 1 has no property"},
        {"function throws after a change",
         [](EffectProject& p) {
             // Two fields are already changed when the exception leaves the function. The
             // comparison with the earlier JSON therefore demands that both are rolled back, and
             // the exception's text has to reach the user's message.
             p.modifyParticleTypeProperty("action_set", id_t(0), propertyId(45), {}, [](emberlume::ParticleType& t) {
                 t.name("half");
                 t.lifespan() = emberlume::AnimatedProperty<double>(99.0);
                 throw std::invalid_argument("lifespan refused");
             });
         },
         "lifespan refused"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        EffectProject project = sampleProject(clock);
        // Clears the flag first, so that finding it set at the end could come only from the edit
        // under test.
        project.resetModificationFlags();
        auto before = json(project.effectAsset());
        // Created after the setup, so it counts errors of the edit alone.
        ErrorRecorder recorder;
        row.edit(project);
        EXPECT_EQ(json(project.effectAsset()), before);
        EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
        EXPECT_FALSE(project.effectAssetModified());
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].title, "Failed to apply action");
        EXPECT_FALSE(recorder.errors[0].message.empty());
        // An empty messagePart is found in any string, so that row merely requires some message,
        // as the check above demands.
        EXPECT_NE(recorder.errors[0].message.find(row.messagePart), std::string::npos) << recorder.errors[0].message;
    }
}

}
}
