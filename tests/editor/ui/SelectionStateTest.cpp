/*
 * Checks how the selection of an effect object and of one of its properties depend on each other,
 * and which events follow. A listener turns the three kinds of selection event into lines of text,
 * and the tests compare those lines after each step. A property belongs to the selected object: it
 * can't be selected without one, and it is dropped with an event when the object changes or no
 * longer exists. Selecting an object sends no event of its own.
 */
#include "editor/ui/SelectionState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/asset/EffectAsset.h"
#include "engine/effect/GroupNode.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using property::EffectObjectId;
using property::EffectObjectType;
using property::EffectPropertyId;

// Writes down, in order, every selection event broadcast while it lives.
class SelectionEvents : public events::EventHandler<PropertyDeselectionEvent>,
                        public events::EventHandler<AnimatedPropertySelectionEvent>,
                        public events::EventHandler<StaticPropertySelectionEvent> {
public:
    // The selection is kept by reference so that a handler can look at its state in the middle of
    // a broadcast.
    explicit SelectionEvents(const SelectionState& selection) : selection(selection) {
        events::EventHandlerQueue<PropertyDeselectionEvent>::instance().subscribe(this);
        events::EventHandlerQueue<AnimatedPropertySelectionEvent>::instance().subscribe(this);
        events::EventHandlerQueue<StaticPropertySelectionEvent>::instance().subscribe(this);
    }
    // The queues are shared instances that outlive this listener, so it has to take itself out
    // before it is destroyed.
    ~SelectionEvents() override {
        events::EventHandlerQueue<PropertyDeselectionEvent>::instance().unsubscribe(this);
        events::EventHandlerQueue<AnimatedPropertySelectionEvent>::instance().unsubscribe(this);
        events::EventHandlerQueue<StaticPropertySelectionEvent>::instance().unsubscribe(this);
    }

    void onEvent(const PropertyDeselectionEvent& event) override {
        // Handlers of a deselection already see no selected property.
        log.push_back("deselect " + describe(event.objectId, event.propertyId) +
                      (selection.selectedProperty() ? " (still selected)" : ""));
    }
    // The number is the index of the value's type within the event's variant: an animated
    // glm::dvec2 is logged as alternative 1.
    void onEvent(const AnimatedPropertySelectionEvent& event) override {
        log.push_back("animated " + describe(event.objectId, event.propertyId) + " alternative " +
                      std::to_string(event.property.index()));
    }
    void onEvent(const StaticPropertySelectionEvent& event) override {
        log.push_back("static " + describe(event.objectId, event.propertyId) + " alternative " +
                      std::to_string(event.property.index()));
    }

    std::vector<std::string> log;

private:
    // Gives texts such as "node 3 property 3", where the last number is the enum value of the
    // property, here nodePosition. An object id without a type reads "none".
    static std::string describe(const EffectObjectId& object, EffectPropertyId property) {
        const std::string type = !object.type ? "none" : *object.type == EffectObjectType::node ? "node" : "type";
        return type + " " + std::to_string(object.id.value()) + " property " +
               std::to_string(static_cast<unsigned>(property));
    }

    const SelectionState& selection;
};

class SelectionStateTest : public ::testing::Test {
protected:
    // Declared before the listener, which refers to it, and therefore destroyed after it.
    SelectionState selection;
    SelectionEvents events{selection};
    const EffectPropertyId position = EffectPropertyId::nodePosition;
    const EffectPropertyId lifetime = EffectPropertyId::nodeLifetime;
};

// The number 3 is used for both kinds on purpose: node 3 and particle type 3 are different
// objects, and selecting one makes the getter of the other return an invalid id.
TEST_F(SelectionStateTest, ObjectsAreSelectedByKindWithoutEvents) {
    EXPECT_FALSE(selection.selectedObject());
    EXPECT_FALSE(selection.selectedNode().valid());

    selection.selectNode(id_t(3));
    EXPECT_EQ(selection.selectedNode(), id_t(3));
    EXPECT_FALSE(selection.selectedParticleType().valid());

    selection.selectParticleType(id_t(3));
    EXPECT_EQ(selection.selectedParticleType(), id_t(3));
    EXPECT_FALSE(selection.selectedNode().valid());
    EXPECT_TRUE(events.log.empty());
}

TEST_F(SelectionStateTest, AnotherObjectClearsThePropertyFirst) {
    struct Row {
        std::string name;
        // A plain function pointer, so the lambdas in the rows can't capture and receive the
        // selection as their argument.
        void (*select)(SelectionState&);
        std::vector<std::string> events;
        bool propertyKept;
    };
    // The deselection names the object that is being left: going from node 3 to node 4 logs
    // "deselect node 3 property 3". The same object again, by either call, keeps the property and
    // logs nothing.
    const std::vector<Row> rows = {
        {"the same node again", [](SelectionState& s) { s.selectNode(id_t(3)); }, {}, true},
        {"the same node as an object id",
         [](SelectionState& s) { s.selectObject(EffectObjectId(id_t(3), EffectObjectType::node)); }, {}, true},
        {"another node", [](SelectionState& s) { s.selectNode(id_t(4)); }, {"deselect node 3 property 3"}, false},
        {"the particle type of the same number", [](SelectionState& s) { s.selectParticleType(id_t(3)); },
         {"deselect node 3 property 3"}, false},
        {"an object id without type", [](SelectionState& s) { s.selectObject(EffectObjectId()); },
         {"deselect node 3 property 3"}, false},
        {"nothing", [](SelectionState& s) { s.deselectObject(); }, {"deselect node 3 property 3"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from node 3 with its position selected. The log is cleared afterwards,
        // so only the events of the row's own call are compared.
        selection.selectNode(id_t(3));
        selection.selectAnimatedProperty(position, emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(1.0)));
        events.log.clear();
        row.select(selection);
        EXPECT_EQ(events.log, row.events);
        EXPECT_EQ(selection.selectedProperty().has_value(), row.propertyKept);
        // This may send a deselection of its own when the row kept the property, so the log is
        // cleared once more after it.
        selection.deselectObject();
        events.log.clear();
    }
}

TEST_F(SelectionStateTest, SelectingAPropertyBroadcastsACopyInItsAlternative) {
    // Without a selected object both calls are ignored: no event and no stored property.
    selection.selectAnimatedProperty(position, emberlume::AnimatedProperty<double>(1.0));
    selection.selectStaticProperty(lifetime, emberlume::StaticProperty<bool>(true));
    EXPECT_TRUE(events.log.empty()) << "nothing is selected, so no property either";
    EXPECT_FALSE(selection.selectedProperty());

    selection.selectParticleType(id_t(2));
    // The same property selected twice is broadcast twice, so listeners get the value again even
    // when the property stays the same.
    selection.selectAnimatedProperty(position, emberlume::AnimatedProperty<glm::dvec2>(glm::dvec2(1.0)));
    selection.selectAnimatedProperty(position, emberlume::AnimatedProperty<glm::dvec2>(glm::dvec2(1.0)));
    selection.selectStaticProperty(lifetime, emberlume::StaticProperty<std::int64_t>(7));
    const std::vector<std::string> expected = {
        "animated type 2 property 3 alternative 1",
        "animated type 2 property 3 alternative 1",
        "static type 2 property 0 alternative 4",
    };
    EXPECT_EQ(events.log, expected);
    // Moving from position to lifetime replaces the property directly; no deselection appears
    // between the logged selections.
    EXPECT_EQ(selection.selectedProperty(), lifetime);

    // This call takes only the property, without a value, and broadcasts nothing: the log grows
    // from three lines to four only through the deselection after it.
    selection.selectProperty(position);
    EXPECT_EQ(selection.selectedProperty(), position);
    selection.deselectProperty();
    selection.deselectProperty();
    EXPECT_EQ(events.log.back(), "deselect type 2 property 3");
    EXPECT_EQ(events.log.size(), 4u) << "a second deselection has nothing to send";
}

TEST_F(SelectionStateTest, ValidateDropsObjectsThatAreGone) {
    emberlume::EffectAsset asset;
    // The node to be removed is a child of the one that is kept, so removing it leaves the parent
    // for the later steps.
    const id_t kept = asset.effect().sceneGraph().add<emberlume::GroupNode>(id_t()).id();
    const id_t removed = asset.effect().sceneGraph().add<emberlume::GroupNode>(kept).id();
    const id_t type = asset.effect().particleTypes().add().id();

    // Objects that still exist in the asset stay selected, checked once for a node and once for a
    // particle type.
    selection.selectNode(kept);
    selection.validate(&asset);
    EXPECT_EQ(selection.selectedNode(), kept);

    selection.selectParticleType(type);
    selection.validate(&asset);
    EXPECT_EQ(selection.selectedParticleType(), type);

    selection.selectNode(removed);
    selection.selectStaticProperty(lifetime, emberlume::StaticProperty<double>(1.0));
    // Removing the node from the asset does not tell the selection. The log is cleared after it,
    // so the one deselection found below comes from the validation.
    asset.effect().sceneGraph().remove(removed);
    events.log.clear();
    selection.validate(&asset);
    EXPECT_FALSE(selection.selectedObject());
    EXPECT_EQ(events.log, std::vector<std::string>{"deselect node " + std::to_string(removed.value()) + " property 0"});

    selection.deselectObject();
    selection.validate(&asset);
    EXPECT_FALSE(selection.selectedObject()) << "nothing selected stays nothing";

    selection.selectNode(kept);
    selection.selectAnimatedProperty(position, emberlume::AnimatedProperty<double>(0.0));
    events.log.clear();
    // Without an asset no object can exist, so the selection is dropped although its node is still
    // in the asset above. The property goes with it, in a single event.
    selection.validate(nullptr);
    EXPECT_FALSE(selection.selectedObject());
    EXPECT_FALSE(selection.selectedProperty());
    EXPECT_EQ(events.log.size(), 1u);
}

}
}
