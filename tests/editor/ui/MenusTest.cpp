/*
 * Clicks and types through the node and particle type menus like a user, then checks which entries
 * are offered, which events a choice sends, and what becomes of the asset and its undo names. The
 * host draws one menu into a popup on each frame while the popup is open; a test sets the menu's
 * asset, opens the popup, finds an entry by its ImGui id and clicks it. Results come back by two
 * routes: recorders, which have to exist before the click, and the driver's asset, which is what
 * the menus are given to read. Popups are opened again between choices.
 */
#include "tests/editor/ui/BrowserScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/events/ColliderEvents.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ProjectEvents.h"
#include "editor/ui/Icons.h"
#include "editor/ui/NodeAddMenu.h"
#include "editor/ui/NodeEditMenu.h"
#include "editor/ui/ParticleTypeAddMenu.h"
#include "editor/ui/ParticleTypeEditMenu.h"

namespace lumeditor::ui {
namespace {

using test::BrowserIds;
using test::MenuProbe;
using test::RowLayout;

// A popup opened by its owner, as the title bar, the tool bar and the browser open theirs,
// with one menu's entries drawn into it every frame.
class MenuHost {
public:
    // The draw callback keeps this, so a host has to stay at its address while its driver can
    // draw. It is registered in the body, when content and openRequested already have their
    // initial values.
    explicit MenuHost(const emberlume::EffectAsset& asset) : scene(asset) {
        scene.driver.draw([this] {
            // A fixed place and size put the point (10, 10), where open() moves the mouse, inside
            // the host window; ImGui places a new popup at the mouse.
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(100.0f, 60.0f));
            ImGui::Begin("host");
            // OpenPopup needs a current window and the same id stack as BeginPopup, so open() only
            // leaves a request and the next frame carries it out. Clearing the flag keeps later
            // frames from opening the popup again after a choice has closed it.
            if (openRequested) {
                ImGui::OpenPopup("menu");
                openRequested = false;
            }
            if (ImGui::BeginPopup("menu")) {
                content();
                ImGui::EndPopup();
            }
            ImGui::End();
        });
    }

    // Opens the popup with the content at the top left, laid out by two frames.
    ImGuiWindow* open(std::function<void()> menuContent) {
        // The content stays installed after this call and later frames draw it again, so whatever
        // it captures by reference has to live until the last frame or the next open().
        content = std::move(menuContent);
        openRequested = true;
        driver().moveTo(ImVec2(10.0f, 10.0f));
        // The first frame opens the popup and measures its entries; the second draws it at the
        // size found, so that positions taken from it can be clicked.
        driver().frame();
        driver().frame();
        return RowLayout::topPopup();
    }

    test::EditorDriver& driver() { return scene.driver; }
    // Menus are given this address once, so it has to be the asset the driver edits and not the
    // one a test passed to the constructor. That is how an open menu notices that its object has
    // gone.
    const emberlume::EffectAsset* asset() { return &scene.driver.asset(); }
    // The whole asset as text, to show that a refused action changed nothing at all.
    std::string json() { return test::assetJson(scene.driver.asset()); }

    test::BrowserScene scene;

private:
    // A callable that does nothing instead of an empty std::function, which would throw when
    // called.
    std::function<void()> content = [] {};
    bool openRequested = false;
};

// ImGui derives an item's id from the label it is drawn with, so a key has to become its displayed
// text before an id can be built from it.
std::string text(const char* key) { return MenuProbe::text(key); }

// Which of the keys a (sub)menu offers as enabled entries.
std::vector<std::string> offered(test::EditorDriver& driver, ImGuiWindow* menu, const std::vector<const char*>& keys) {
    // The result follows the order of the keys and not that of the menu: comparing it with an
    // expected list shows which entries are present, but says nothing about their order on screen.
    std::vector<std::string> found;
    for (const char* key : keys) {
        if (MenuProbe::find(driver, menu, MenuProbe::labelId(menu, text(key)))) {
            found.push_back(key);
        }
    }
    return found;
}

TEST(NodeAddMenuTest, EntriesFollowTheEffectsDimension) {
    struct Row {
        std::string name;
        bool is3d;
        std::vector<std::string> top;
        std::vector<std::string> colliders;
    };
    // The dimensions differ both ways: 3D gains the light sources and loses the line collider. The
    // lookups below also ask for entries that a row does not expect, so a surplus entry fails as
    // well as a missing one.
    const std::vector<Row> rows = {
        {"2D", false, {"label_addgroupnode", "label_addforcefield", "label_addcollider"}, {"collider_line", "collider_plane"}},
        {"3D", true,
         {"label_addgroupnode", "label_addforcefield", "label_addcollider", "label_addlightsource"},
         {"collider_plane"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MenuHost host(test::browserAsset(row.is3d));
        NodeAddMenu menu(*host.scene.gl.device, *host.scene.resources, host.scene.effects);
        menu.effectAsset(host.asset());
        ImGuiWindow* popup = host.open([&] { menu.display(); });
        ASSERT_NE(popup, nullptr);
        // No preset repository: no preset or emitter entries at all.
        EXPECT_EQ(offered(host.driver(), popup,
                          {"label_addeffectpreset", "label_addgroupnode", "label_addemitter", "label_addsubemitter",
                           "label_addforcefield", "label_addcollider", "label_addlightsource"}),
                  row.top);
        ImGuiWindow* colliders = MenuProbe::openSubmenu(host.driver(), popup, text("label_addcollider"));
        ASSERT_NE(colliders, nullptr);
        EXPECT_EQ(offered(host.driver(), colliders, {"collider_line", "collider_plane"}), row.colliders);
    }
}

// New objects go under the menu's node when it exists, else under the first root node.
TEST(NodeAddMenuTest, ObjectsAreAddedUnderTheMenusNodeOrTheFirstRootNode) {
    struct Row {
        std::string name;
        unsigned int node;
        unsigned int parent;
    };
    // In the second row the parent is the menu's own node. In the other two the id finds nothing,
    // as it is null or 99, and the group takes over as the first root node.
    const std::vector<Row> rows = {
        {"no node", emberlume::id_t::nullValue, BrowserIds::group},
        {"an emitter", BrowserIds::smoke, BrowserIds::smoke},
        {"a node that has gone", 99, BrowserIds::group},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MenuHost host(test::browserAsset());
        // Recorders and host are created anew for each row, so the counts of 1 below need no
        // clearing.
        test::EventRecorder<NodeAddEvent> adds;
        test::EventRecorder<ColliderAddEvent> colliders;
        NodeAddMenu menu(*host.scene.gl.device, *host.scene.resources, host.scene.effects);
        menu.effectAsset(host.asset());
        auto content = [&] {
            // The node is set before each display, so the menu works with the id of the current
            // frame and not with one left from an earlier opening.
            menu.node(row.node);
            menu.display();
        };
        ImGuiWindow* popup = host.open(content);
        ASSERT_TRUE(MenuProbe::click(host.driver(), popup, MenuProbe::labelId(popup, text("label_addgroupnode"))));
        ASSERT_EQ(adds.events.size(), 1u);
        EXPECT_EQ(adds.events[0].parentId, emberlume::id_t(row.parent));
        // The recorder only shows that the event was sent; six nodes in the asset show that it was
        // also carried out.
        EXPECT_EQ(host.driver().asset().effect().sceneGraph().count(), 6u);

        // Choosing a menu item closes its popup, so the second entry needs a new opening and a new
        // window pointer.
        popup = host.open(content);
        ImGuiWindow* submenu = MenuProbe::openSubmenu(host.driver(), popup, text("label_addcollider"));
        ASSERT_TRUE(MenuProbe::click(host.driver(), submenu, MenuProbe::labelId(submenu, text("collider_line"))));
        ASSERT_EQ(colliders.events.size(), 1u);
        EXPECT_EQ(colliders.events[0].type, emberlume::ColliderType::line);
        // A new line collider is one unit long and centred on the origin along x: from -0.5 to
        // 0.5.
        EXPECT_EQ(colliders.events[0].points,
                  (std::vector<glm::dvec3>{glm::dvec3(-0.5, 0.0, 0.0), glm::dvec3(0.5, 0.0, 0.0)}));
        EXPECT_EQ(colliders.events[0].parentId, emberlume::id_t(row.parent));
        // One undo entry for the group and one for the collider.
        EXPECT_EQ(host.driver().undoNames().size(), 2u);
    }
}

// Presets come from the shipped data folders, those of the effect's dimension only; a preset
// entry shows its preview while hovered and an effect preset joins the open project.
TEST(NodeAddMenuTest, PresetsFromTheDataFoldersAreOfferedWithTheirPreview) {
    MenuHost host(test::browserAsset());
    assets::EffectPresetPathRepository effects2d;
    // The two flags choose 2D and 3D presets, in that order; true, false keeps the 2D ones.
    effects2d.discover(test::shippedData() / "effects", true, false);
    assets::EffectPresetPathRepository emitters2d;
    emitters2d.discover(test::shippedData() / "emitters", true, false);
    // The rest relies on these shipped presets, so their absence ends the test here instead of in
    // a lookup further down.
    ASSERT_FALSE(effects2d.presetPaths().empty());
    ASSERT_TRUE(emitters2d.presetPaths().contains("Basic"));
    test::EventRecorder<ProjectOpenEvent> opens;
    test::EventRecorder<ParticleEmitterAddEvent> emitters;
    NodeAddMenu menu(*host.scene.gl.device, *host.scene.resources, host.scene.effects);
    menu.effectAsset(host.asset());
    // The repositories are passed by address and declared before the menu, so they are destroyed
    // after it.
    menu.effectPreset2dRepository(&effects2d);
    menu.emitterPreset2dRepository(&emitters2d);
    auto content = [&] {
        menu.node(BrowserIds::fire);
        menu.display();
    };

    ImGuiWindow* popup = host.open(content);
    ImGuiWindow* presets = MenuProbe::openSubmenu(host.driver(), popup, text("label_addeffectpreset"));
    ASSERT_NE(presets, nullptr);
    // The id of a category entry combines its index with its name. The index depends on which
    // categories are shipped, so it is looked up instead of written as a number.
    const int fireIndex = test::categoryIndex(effects2d, "Fire");
    ImGuiWindow* fire = MenuProbe::openSubmenu(host.driver(), presets, MenuProbe::indexedId(presets, fireIndex, "Fire"));
    ASSERT_NE(fire, nullptr);
    const auto& firePaths = effects2d.presetPaths().at("Fire");
    ASSERT_EQ(firePaths.size(), 1u);
    EXPECT_EQ(firePaths[0].stem(), "Campfire2D");
    ASSERT_TRUE(MenuProbe::find(host.driver(), fire, MenuProbe::indexedId(fire, 0, "Campfire2D")));
    // One more frame after the entry is found is enough for the tooltip; no further mouse move is
    // needed.
    host.driver().frame();
    EXPECT_TRUE(test::MouseScript::tooltipShown());
    ASSERT_TRUE(MenuProbe::click(host.driver(), fire, MenuProbe::indexedId(fire, 0, "Campfire2D")));
    // No project controller here: the queued request is delivered to the recorder alone.
    events::EventChannel::dispatch<ProjectOpenEvent>();
    ASSERT_EQ(opens.events.size(), 1u);
    EXPECT_EQ(opens.events[0].filePath, firePaths[0]);
    // False marks a preset that is added to the current project instead of replacing it.
    EXPECT_FALSE(opens.events[0].openProject);

    // Fire emits particle types, so a sub-emitter can go under it.
    struct Row {
        std::string name;
        const char* submenu;
        bool preset;
        bool subEmitter;
    };
    // Both submenus are tried with a preset and with the empty emitter, which covers the four
    // combinations of the two flags in the event.
    const std::vector<Row> rows = {
        {"emitter preset", "label_addemitter", true, false},
        {"empty emitter", "label_addemitter", false, false},
        {"sub-emitter preset", "label_addsubemitter", true, true},
        {"empty sub-emitter", "label_addsubemitter", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Host and recorder are shared by the rows, so the earlier events have to go for the count
        // of 1 to mean this row's click.
        emitters.events.clear();
        popup = host.open(content);
        ImGuiWindow* submenu = MenuProbe::openSubmenu(host.driver(), popup, text(row.submenu));
        ASSERT_NE(submenu, nullptr);
        if (row.preset) {
            // "Basic" comes before "Trails".
            ImGuiWindow* basic = MenuProbe::openSubmenu(host.driver(), submenu, MenuProbe::indexedId(submenu, 0, "Basic"));
            ASSERT_NE(basic, nullptr);
            ASSERT_TRUE(MenuProbe::click(host.driver(), basic, MenuProbe::indexedId(basic, 0, "Burst")));
        } else {
            // Both submenus label this entry alike; its id is built from the submenu's window, and
            // the event's subEmitter flag tells afterwards which one was used.
            ASSERT_TRUE(MenuProbe::click(host.driver(), submenu, MenuProbe::labelId(submenu, text("label_emptyemitter"))));
        }
        ASSERT_EQ(emitters.events.size(), 1u);
        // The path is optional: it is empty for an empty emitter, so it is only read in the preset
        // rows.
        EXPECT_EQ(emitters.events[0].presetPath.has_value(), row.preset);
        if (row.preset) {
            EXPECT_EQ(emitters.events[0].presetPath->filename(), "Burst.emfx");
        }
        EXPECT_EQ(emitters.events[0].parentId, emberlume::id_t(BrowserIds::fire));
        EXPECT_EQ(emitters.events[0].subEmitter, row.subEmitter);
    }

    // An emitter without particle types, or another node, offers no sub-emitter.
    for (unsigned int node : {BrowserIds::smoke, BrowserIds::group}) {
        SCOPED_TRACE(node);
        // This captures the loop variable by reference, which works because the next open()
        // installs new content before it draws a frame.
        popup = host.open([&] {
            menu.node(node);
            menu.display();
        });
        EXPECT_EQ(offered(host.driver(), popup, {"label_addemitter", "label_addsubemitter"}),
                  std::vector<std::string>{"label_addemitter"});
    }
}

// The convert submenu lists the other types of the node's kind, in type order.
TEST(NodeEditMenuTest, TheConvertListsOfferTheOtherTypesOfTheKind) {
    struct Row {
        std::string name;
        bool is3d;
        std::function<emberlume::id_t(emberlume::SceneGraph&)> add;
        std::vector<std::string> offered;
    };
    // The types of all three kinds are looked up for every row, so the node's own type or one of
    // another kind turning up in the submenu makes the comparison fail.
    const std::vector<const char*> allTypes = {
        "forcefield_attraction", "forcefield_acceleration", "forcefield_vector", "forcefield_noise", "forcefield_drag",
        "collider_line", "collider_plane", "light_directional", "light_point", "light_spot"};
    // The lambdas take the scene graph as auto, which makes add a dependent name: without the
    // template keyword its angle brackets would be parsed as comparisons.
    const std::vector<Row> rows = {
        {"acceleration field", false, [](auto& scene) { return scene.template add<emberlume::AccelerationField>({}).id(); },
         {"forcefield_attraction", "forcefield_vector", "forcefield_noise", "forcefield_drag"}},
        {"plane collider in 2D", false, [](auto& scene) { return scene.template add<emberlume::PlaneCollider>({}).id(); },
         {"collider_line"}},
        {"plane collider in 3D", true, [](auto& scene) { return scene.template add<emberlume::PlaneCollider>({}).id(); }, {}},
        {"line collider", false, [](auto& scene) { return scene.template add<emberlume::LineCollider>({}).id(); },
         {"collider_plane"}},
        {"point light", true, [](auto& scene) { return scene.template add<emberlume::PointLightSource>({}).id(); },
         {"light_directional", "light_spot"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = test::browserAsset(row.is3d);
        // The node goes straight into the graph before the host is built from the asset, so the
        // menu finds it under the same id and no event is involved.
        emberlume::id_t nodeId = row.add(asset.effect().sceneGraph());
        MenuHost host(asset);
        NodeEditMenu menu;
        menu.effectAsset(host.asset());
        ImGuiWindow* popup = host.open([&] {
            menu.node(nodeId);
            menu.display();
        });
        ImGuiWindow* convert = MenuProbe::openSubmenu(host.driver(), popup, text("label_convert"));
        // The submenu opens even when it has nothing to offer: a plane in 3D has no other collider
        // type to become, since the line exists in 2D only.
        ASSERT_NE(convert, nullptr);
        std::vector<std::string> found;
        for (const char* key : allTypes) {
            if (MenuProbe::find(host.driver(), convert, MenuProbe::labelId(convert, text(key)))) {
                found.push_back(key);
            }
        }
        EXPECT_EQ(found, row.offered);
    }

    // A group or an emitter has no convert submenu; converting a field is one undo entry.
    MenuHost host(test::browserAsset());
    NodeEditMenu menu;
    menu.effectAsset(host.asset());
    // The content reads this variable by reference, so assigning it below points the same menu at
    // another node.
    emberlume::id_t nodeId = BrowserIds::group;
    auto content = [&] {
        menu.node(nodeId);
        menu.display();
    };
    for (unsigned int node : {BrowserIds::group, BrowserIds::fire}) {
        nodeId = node;
        ImGuiWindow* popup = host.open(content);
        EXPECT_FALSE(MenuProbe::find(host.driver(), popup, MenuProbe::labelId(popup, text("label_convert"))));
    }
    nodeId = BrowserIds::wind;
    ImGuiWindow* popup = host.open(content);
    ImGuiWindow* convert = MenuProbe::openSubmenu(host.driver(), popup, text("label_convert"));
    ASSERT_TRUE(MenuProbe::click(host.driver(), convert, MenuProbe::labelId(convert, text("forcefield_noise"))));
    // The field is replaced by one of the new type under the same name.
    const auto& scene = host.driver().asset().effect().sceneGraph();
    // Looked up by name because the replacement is a new node that need not keep the old id. The
    // cast to a reference throws if the node is no force field, so a wrong kind cannot slip
    // through.
    const auto& wind = dynamic_cast<const emberlume::ForceField&>(scene.atIndex(scene.indexOfName("Wind")));
    EXPECT_EQ(wind.forceFieldType(), emberlume::ForceFieldType::noise);
    EXPECT_EQ(host.driver().undoNames().size(), 1u);
}

// A menu left open while its object goes (removed elsewhere, an undo) offers nothing that
// would act on it; the same menu for an object that is there offers everything.
TEST(EditMenuTest, EntriesOfAnObjectThatHasGoneStayAndAreRefusedByTheControllers) {
    struct Row {
        std::string name;
        bool particleType;
        bool iconsOnly;
    };
    // Nodes and particle types have menus of their own, and either can show labels or icons; the
    // four rows cover both choices for both.
    const std::vector<Row> rows = {
        {"node", false, false},
        {"node, icons only", false, true},
        {"particle type", true, false},
        {"particle type, icons only", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MenuHost host(test::browserAsset());
        NodeEditMenu nodeMenu;
        ParticleTypeEditMenu typeMenu;
        nodeMenu.effectAsset(host.asset());
        typeMenu.effectAsset(host.asset());
        nodeMenu.enableNameInput(true);
        typeMenu.enableNameInput(true);
        nodeMenu.enableIconsOnly(row.iconsOnly);
        typeMenu.enableIconsOnly(row.iconsOnly);
        // The same id is passed on each frame, also after the object has been removed. That is the
        // situation under test: the owner has not yet noticed.
        ImGuiWindow* popup = host.open([&] {
            if (row.particleType) {
                typeMenu.particleType(BrowserIds::glow);
                typeMenu.display();
            } else {
                nodeMenu.node(BrowserIds::smoke);
                nodeMenu.display();
            }
        });
        auto entry = [&](const char* key, const char* icon) {
            // With icons only, the icon is the label, so the same entry has another id than in the
            // menu with text.
            return MenuProbe::labelId(popup, row.iconsOnly ? std::string(icon) : text(key));
        };
        // Duplicate has to stay first in this list: it is the entry taken with front() and clicked
        // after the removal.
        std::vector<ImGuiID> entries = {entry("label_duplicate", icons::expandAll), entry("label_remove", icons::deleteIcon)};
        if (row.particleType) {
            // Only particle types can be shown and hidden from their menu, so a node is not asked
            // for this entry.
            entries.push_back(entry("label_visible", icons::eye));
        }
        for (ImGuiID id : entries) {
            EXPECT_TRUE(MenuProbe::find(host.driver(), popup, id));
        }
        // The name field shows only with labels.
        EXPECT_EQ(MenuProbe::find(host.driver(), popup, MenuProbe::labelId(popup, text("label_apply"))).has_value(),
                  !row.iconsOnly);

        // Removed while the menu stays open: a click on any entry acts on nothing.
        if (row.particleType) {
            // The removal is queued directly instead of being chosen in the menu, because a choice
            // would close the popup that has to stay open.
            events::EventChannel::queue(ParticleTypeRemoveEvent{BrowserIds::glow});
        } else {
            events::EventChannel::queue(NodeRemoveEvent{BrowserIds::smoke});
        }
        // Two frames let the queued removal be delivered and the menu be drawn with the object
        // gone.
        host.driver().frame();
        host.driver().frame();
        // Text and undo count are taken after the removal, which itself changes both, so any later
        // difference can only come from the click.
        const std::string removed = host.json();
        const std::size_t undoEntries = host.driver().undoNames().size();
        // Created after the removal, so that its event is not among those recorded and the counts
        // start with the click.
        test::EventRecorder<NodeDuplicateEvent> nodeDuplicates;
        test::EventRecorder<NodeRemoveEvent> nodeRemovals;
        test::EventRecorder<ParticleTypeDuplicateEvent> typeDuplicates;
        test::EventRecorder<ParticleTypeRemoveEvent> typeRemovals;
        test::EventRecorder<ParticleTypeVisibilityEvent> visibility;
        // The ids were computed from this window, so they only hold if it is still the one on top.
        ASSERT_EQ(RowLayout::topPopup(), popup);
        // Unlike the entries, the name field needs the object itself for its starting text, so it
        // disappears with it.
        EXPECT_FALSE(MenuProbe::find(host.driver(), popup, MenuProbe::labelId(popup, text("label_apply"))));
        // The entries stay while the id is set; what they send, the controllers refuse.
        for (ImGuiID id : entries) {
            EXPECT_TRUE(MenuProbe::find(host.driver(), popup, id));
        }
        // The search yields the entry's position, which is clicked directly.
        const auto duplicate = MenuProbe::find(host.driver(), popup, entries.front());
        ASSERT_TRUE(duplicate.has_value());
        host.driver().click(*duplicate);
        host.driver().frame();
        host.driver().frame();
        // The menu did send its event exactly once; the unchanged undo count and asset text below
        // show that it had no effect.
        EXPECT_EQ(row.particleType ? typeDuplicates.events.size() : nodeDuplicates.events.size(), 1u);
        EXPECT_EQ(host.driver().undoNames().size(), undoEntries);
        // Compared as a truth value, so a failure does not print both complete assets.
        EXPECT_TRUE(host.json() == removed);
    }
}

TEST(ParticleTypeAddMenuTest, TypesAreAddedUnderTheMenusParentAndMeshesOnlyIn3d) {
    struct Row {
        std::string name;
        bool is3d;
        std::vector<std::string> offered;
    };
    const std::vector<Row> rows = {
        {"2D", false, {"renderer_sprite", "renderer_trail"}},
        {"3D", true, {"renderer_sprite", "renderer_trail", "renderer_mesh"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MenuHost host(test::browserAsset(row.is3d));
        test::EventRecorder<ParticleTypeAddEvent> adds;
        ParticleTypeAddMenu menu;
        menu.effectAsset(host.asset());
        auto content = [&] {
            menu.particleType(BrowserIds::embers);
            menu.display();
        };
        ImGuiWindow* popup = host.open(content);
        ImGuiWindow* types = MenuProbe::openSubmenu(host.driver(), popup, text("label_addparticletype"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(offered(host.driver(), types, {"renderer_sprite", "renderer_trail", "renderer_mesh"}), row.offered);
        // The trail is offered in both dimensions, so one click serves both rows.
        ASSERT_TRUE(MenuProbe::click(host.driver(), types, MenuProbe::labelId(types, text("renderer_trail"))));
        ASSERT_EQ(adds.events.size(), 1u);
        EXPECT_EQ(adds.events[0].rendererType, emberlume::ParticleRendererType::trail);
        EXPECT_EQ(adds.events[0].parentId, emberlume::id_t(BrowserIds::embers));
        const auto& collection = host.driver().asset().effect().particleTypes();
        // Three types were there before, so the new one is the fourth, at index 3: it is appended
        // behind the others whichever parent it has.
        ASSERT_EQ(collection.count(), 4u);
        EXPECT_EQ(collection.atIndex(3).parentId(), emberlume::id_t(BrowserIds::embers));
        EXPECT_EQ(collection.atIndex(3).renderer(), emberlume::ParticleRendererType::trail);
    }
}

// The field starts with the object's name; what is typed is applied as one undo entry.
TEST(EditMenuTest, ApplyRenamesWithTheTypedName) {
    for (bool particleType : {false, true}) {
        SCOPED_TRACE(particleType ? "particle type" : "node");
        MenuHost host(test::browserAsset());
        NodeEditMenu nodeMenu;
        ParticleTypeEditMenu typeMenu;
        nodeMenu.effectAsset(host.asset());
        typeMenu.effectAsset(host.asset());
        nodeMenu.enableNameInput(true);
        typeMenu.enableNameInput(true);
        auto content = [&] {
            if (particleType) {
                typeMenu.particleType(BrowserIds::sparks);
                typeMenu.display();
            } else {
                nodeMenu.node(BrowserIds::smoke);
                nodeMenu.display();
            }
        };
        ImGuiWindow* popup = host.open(content);
        // A point inside the name field, the first item of the popup: 20 pixels from the left of
        // the content and half a row down, so 10 pixels for a row height of 20.
        ImVec2 field(popup->DC.CursorStartPos.x + 20.0f, popup->DC.CursorStartPos.y + 0.5f * RowLayout::frameHeight());
        host.driver().click(field);
        // The click puts the caret wherever it landed; End moves it behind the last letter, so
        // that the typed 2 turns "Smoke" into "Smoke2".
        host.driver().key(GLFW_KEY_END);
        host.driver().type("2");
        // Ends the edit with a click just inside the lower left corner, in the popup's padding. A
        // click on an entry would trigger it, and one outside would close the popup before the
        // name is applied.
        host.driver().click(ImVec2(popup->Pos.x + 2.0f, popup->Pos.y + popup->Size.y - 2.0f));
        ASSERT_TRUE(MenuProbe::click(host.driver(), popup, MenuProbe::labelId(popup, text("label_apply"))));
        const auto& effect = host.driver().asset().effect();
        EXPECT_EQ(particleType ? effect.particleTypes().at(BrowserIds::sparks).name()
                               : effect.sceneGraph().at(BrowserIds::smoke).name(),
                  particleType ? "Sparks2" : "Smoke2");
        EXPECT_EQ(host.driver().undoNames().size(), 1u);
    }
}

}
}
