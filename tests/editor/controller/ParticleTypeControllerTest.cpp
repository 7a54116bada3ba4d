#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "editor/controller/ParticleTypeController.h"
#include "editor/assets/ImageImport.h"
#include "editor/events/EventChannel.h"
#include "editor/project/DefaultMaterialGraphs.h"
#include "editor/project/DefaultResourceIds.h"
#include "editor/project/ResourceHash.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace lumeditor::controller {
namespace {

using emberlume::AnimatedProperty;
using emberlume::EffectAsset;
using emberlume::ParticleRendererType;
using emberlume::ParticleType;
using emberlume::StaticProperty;
using events::EventChannel;
using test::shippedData;
using Value = emberlume::VariantParameter::Value;

const ParticleType& typeOf(const EffectAsset& asset, unsigned id) { return asset.effect().particleTypes().at(id); }

std::string propertyCommand(const std::string& action, const std::string& property, unsigned id) {
    return action + " " + property + " (label_particletype)#" + std::to_string(id);
}

// One row of a property event that carries a whole property: type 1 receives it, and the
// check reads it back from the edited type.
template <typename Event, typename Property>
test::EditRow propertyRow(const std::string& name, const std::string& action, const std::string& key,
                          const Property& value, std::function<void(const ParticleType&, const Property&)> check) {
    return {name, [value] { EventChannel::queue(Event{1, value}); }, propertyCommand(action, key, 1), true,
            [value, check](const EffectAsset& a) { check(typeOf(a, 1), value); }};
}

template <typename T>
std::function<void(const ParticleType&, const AnimatedProperty<T>&)> animated(
    const AnimatedProperty<T>& (ParticleType::*member)() const) {
    return [member](const ParticleType& type, const AnimatedProperty<T>& value) {
        EXPECT_EQ((type.*member)().at(0.5), value.at(0.5));
    };
}

template <typename T>
std::function<void(const ParticleType&, const StaticProperty<T>&)> fixed(
    const StaticProperty<T>& (ParticleType::*member)() const) {
    return [member](const ParticleType& type, const StaticProperty<T>& value) {
        EXPECT_EQ((type.*member)().baseValue(), value.baseValue());
    };
}

// The ids of the project's images that the graph refers to, found among every text the graph
// writes.
std::vector<std::string> imagesShownBy(const emberlume::ShaderGraph& graph, const EffectAsset& asset) {
    nlohmann::ordered_json written;
    to_json(written, graph);
    const auto& images = asset.effect().resources().images();
    std::vector<std::string> ids;
    std::vector<const nlohmann::ordered_json*> pending{&written};
    while (!pending.empty()) {
        const nlohmann::ordered_json& value = *pending.back();
        pending.pop_back();
        if (value.is_string() && images.contains(value.get<std::string>())) {
            ids.push_back(value.get<std::string>());
        } else if (value.is_structured()) {
            for (const auto& element : value) {
                pending.push_back(&element);
            }
        }
    }
    return ids;
}

// The graph draws one image through a texture node: the one read from `file`, compared by its
// pixels with the file read here.
void expectShowsImageFile(const emberlume::ShaderGraph& graph, const EffectAsset& asset,
                          const std::filesystem::path& file) {
    nlohmann::ordered_json written;
    to_json(written, graph);
    EXPECT_NE(written.dump().find("\"shader_node_texture_image\""), std::string::npos);
    const auto ids = imagesShownBy(graph, asset);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(asset.effect().resources().images().at(ids[0]) ==
                assets::loadImage(file, emberlume::ColorSpace::linear, true))
        << ids[0] << " is not the image of " << file;
}

// The id of the only mesh of the project with that name; empty if there is none or several.
std::string meshIdNamed(const EffectAsset& asset, const std::string& name) {
    std::string found;
    int count = 0;
    for (const auto& [id, mesh] : asset.effect().resources().meshes()) {
        if (mesh.name() == name) {
            found = id;
            ++count;
        }
    }
    return count == 1 ? found : std::string();
}

class ParticleTypeControllerTest : public test::ControllerTest {
protected:
    ParticleTypeControllerTest() {
        emberlume::test::loadCompiledLanguage();
        // The ids of the default files hang on this folder; any absolute folder serves.
        project().applicationDirectory("/opt/emberlume");
    }

    // The sample with the default files that every new project loads from the application's
    // folder.
    void openWithDefaults() {
        openSample();
        project().applicationDirectory(shippedData);
        project().loadDefaultResources();
    }

    void useBuiltIn(unsigned typeId, const std::string& name) {
        project().useBuiltInMaterialForParticleType(typeId, name);
    }

    rendering::BuiltInMaterialRepository builtInMaterials;
    ParticleTypeController controller{state};
};

using Dvec3 = AnimatedProperty<glm::dvec3>;
using Double = AnimatedProperty<double>;
using FixedDouble = StaticProperty<double>;
using FixedDvec3 = StaticProperty<glm::dvec3>;

TEST_F(ParticleTypeControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    const glm::dvec3 v3(0.5, 1.5, -2.0);
    const glm::dvec4 v4(0.1, 0.2, 0.3, 0.4);
    const std::vector<test::EditRow> rows = {
        {"add under a type",
         [] { EventChannel::queue(ui::ParticleTypeAddEvent{ParticleRendererType::trail, 0}); },
         "action_add (label_particletype)", false,
         [](const EffectAsset& a) {
             EXPECT_EQ(typeOf(a, 2).renderer(), ParticleRendererType::trail);
             EXPECT_EQ(typeOf(a, 2).parentId(), emberlume::id_t(0));
         }},
        {"remove a type that an emitter emits",
         [] { EventChannel::queue(ui::ParticleTypeRemoveEvent{0}); }, "action_remove (label_particletype)", false,
         [](const EffectAsset& a) {
             EXPECT_FALSE(a.effect().particleTypes().contains(0));
             EXPECT_TRUE(test::nodeAs<emberlume::ParticleEmitter>(a, test::emitter).particleTypes().empty());
         },
         [] { EventChannel::queue(ui::ParticleTypeRemoveEvent{1}); }},
        {"duplicate",
         [] { EventChannel::queue(ui::ParticleTypeDuplicateEvent{1}); }, "action_duplicate (label_particletype)",
         false, [](const EffectAsset& a) { EXPECT_TRUE(a.effect().particleTypes().contains(2)); }},
        {"rename",
         [] { EventChannel::queue(ui::ParticleTypeNameEvent{1, "Sparks"}); }, "action_rename (label_particletype)",
         false, [](const EffectAsset& a) { EXPECT_EQ(typeOf(a, 1).name(), "Sparks"); },
         [] { EventChannel::queue(ui::ParticleTypeNameEvent{1, "Smoke"}); }},
        {"re-parent",
         [] { EventChannel::queue(ui::ParticleTypeParentEvent{1, 0}); }, "action_changeparent (label_particletype)",
         false, [](const EffectAsset& a) { EXPECT_EQ(typeOf(a, 1).parentId(), emberlume::id_t(0)); },
         [] { EventChannel::queue(ui::ParticleTypeParentEvent{1, emberlume::id_t()}); }},
        propertyRow<ui::ParticleTypeMotionPathEvent>("motion path", "action_set", "property_particle_position",
                                                     Dvec3(v3), animated(&ParticleType::motionPath)),
        propertyRow<ui::ParticleTypeParticleNumberEvent>("number", "action_set", "property_particle_number",
                                                         Double(77.0), animated(&ParticleType::count)),
        propertyRow<ui::ParticleTypeLifespanEvent>("lifespan", "action_set", "property_particle_lifespan",
                                                   Double(2.5), animated(&ParticleType::lifespan)),
        propertyRow<ui::ParticleTypeLifespanVarianceEvent>("lifespan variance", "action_set",
                                                           "property_particle_lifespan_variance", FixedDouble(0.3),
                                                           fixed(&ParticleType::lifespanVariance)),
        {"position relative",
         [] { EventChannel::queue(ui::ParticleTypePositionRelativeEvent{1, true}); },
         propertyCommand("action_toggle", "property_particle_position", 1), true,
         [](const EffectAsset& a) { EXPECT_TRUE(typeOf(a, 1).positionRelative()); }},
        propertyRow<ui::ParticleTypeMotionPathForceEvent>("motion path force", "action_toggle",
                                                          "property_particle_motion_path_force", FixedDouble(0.7),
                                                          fixed(&ParticleType::motionPathForce)),
        propertyRow<ui::ParticleTypeInitialVelocityEvent>("initial velocity", "action_set",
                                                          "property_particle_initial_velocity", Double(4.0),
                                                          animated(&ParticleType::initialVelocity)),
        propertyRow<ui::ParticleTypeInheritedVelocityEvent>("inherited velocity", "action_set",
                                                            "property_particle_inherited_velocity", Double(0.4),
                                                            animated(&ParticleType::inheritedVelocity)),
        propertyRow<ui::ParticleTypeVelocityVarianceEvent>("velocity variance", "action_set",
                                                           "property_particle_velocity_variance", FixedDouble(0.2),
                                                           fixed(&ParticleType::velocityVariance)),
        propertyRow<ui::ParticleTypeAccelerationEvent>("acceleration", "action_set", "property_particle_acceleration",
                                                       Double(-9.8), animated(&ParticleType::acceleration)),
        propertyRow<ui::ParticleTypeRadialAccelerationEvent>("radial acceleration", "action_set",
                                                             "property_particle_radial_acceleration", Double(3.0),
                                                             animated(&ParticleType::radialAcceleration)),
        {"rotation mode",
         [] { EventChannel::queue(ui::ParticleTypeRotationModeEvent{1, emberlume::RotationMode::velocity}); },
         propertyCommand("action_set", "property_particle_rotation_mode", 1), true,
         [](const EffectAsset& a) { EXPECT_EQ(typeOf(a, 1).rotationMode(), emberlume::RotationMode::velocity); }},
        {"alignment mode",
         [] { EventChannel::queue(ui::ParticleTypeAlignmentModeEvent{1, emberlume::AlignmentMode::motion}); },
         propertyCommand("action_set", "property_particle_alignment_mode", 1), true,
         [](const EffectAsset& a) { EXPECT_EQ(typeOf(a, 1).alignmentMode(), emberlume::AlignmentMode::motion); }},
        propertyRow<ui::ParticleTypeInitialRotationEvent>("initial rotation", "action_set",
                                                          "property_particle_initial_rotation", Dvec3(v3),
                                                          animated(&ParticleType::initialRotation)),
        propertyRow<ui::ParticleTypeRotationEvent>("rotation", "action_set", "property_particle_rotation", Dvec3(v3),
                                                   animated(&ParticleType::rotation)),
        propertyRow<ui::ParticleTypeRotationBySpeedEvent>("rotation by speed", "action_set",
                                                          "property_particle_rotation_by_speed", Dvec3(v3),
                                                          animated(&ParticleType::rotationBySpeed)),
        propertyRow<ui::ParticleTypeRotationVarianceEvent>("rotation variance", "action_set",
                                                           "property_particle_rotation_variance", FixedDvec3(v3),
                                                           fixed(&ParticleType::rotationVariance)),
        propertyRow<ui::ParticleTypeAngularVelocityVarianceEvent>(
            "angular velocity variance", "action_set", "property_particle_angular_velocity_variance", FixedDvec3(v3),
            fixed(&ParticleType::angularVelocityVariance)),
        propertyRow<ui::ParticleTypePivotEvent>("pivot", "action_set", "property_particle_pivot", FixedDvec3(v3),
                                                fixed(&ParticleType::pivot)),
        propertyRow<ui::ParticleTypePhysicalSizeEvent>("physical size", "action_set",
                                                       "property_particle_physical_size", Double(0.02),
                                                       animated(&ParticleType::physicalSize)),
        propertyRow<ui::ParticleTypeWeightEvent>("weight", "action_set", "property_particle_weight", Double(3.0),
                                                 animated(&ParticleType::weight)),
        propertyRow<ui::ParticleTypeBounceEvent>("bounce", "action_set", "property_particle_bounce", Double(0.6),
                                                 animated(&ParticleType::bounce)),
        propertyRow<ui::ParticleTypeFrictionEvent>("friction", "action_set", "property_particle_friction",
                                                   Double(0.1), animated(&ParticleType::friction)),
        {"visibility",
         [] { EventChannel::queue(ui::ParticleTypeVisibilityEvent{1, false}); },
         propertyCommand("action_toggle", "property_particle_visibility", 1), true,
         [](const EffectAsset& a) { EXPECT_FALSE(typeOf(a, 1).visible()); }},
        {"layer",
         [] { EventChannel::queue(ui::ParticleTypeLayerEvent{1, 9}); },
         propertyCommand("action_set", "property_particle_layer", 1), true,
         [](const EffectAsset& a) { EXPECT_EQ(typeOf(a, 1).layer(), 9u); }},
        {"built-in material",
         [] { EventChannel::queue(ui::ParticleTypeMaterialEvent{1, "SpriteUnlitAdditive", true}); },
         propertyCommand("action_set", "property_particle_material", 1), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(typeOf(a, 1).materialInstance().materialId(), "SpriteUnlitAdditive");
             EXPECT_TRUE(typeOf(a, 1).materialInstance().builtInMaterial());
         }},
        {"material parameters",
         [] {
             EventChannel::queue(ui::ParticleTypeMaterialParametersEvent{1, {{5, Value::FloatValue(0.25)}}});
         },
         propertyCommand("action_set", "property_particle_material", 1), true,
         [](const EffectAsset& a) {
             const auto& values = typeOf(a, 1).materialInstance().materialParameters();
             ASSERT_EQ(values.size(), 1u);
             EXPECT_TRUE(values.at(5) == Value::FloatValue(0.25));
         }},
        {"renderer",
         [] {
             ui::ParticleTypeRendererEvent event{1, ParticleRendererType::trail, {}, {}, {}};
             event.meshRendererSettings.meshResourceId = "rock.obj";
             EventChannel::queue(event);
         },
         propertyCommand("action_set", "property_particle_renderer", 1), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(typeOf(a, 1).renderer(), ParticleRendererType::trail);
             EXPECT_EQ(typeOf(a, 1).meshRendererSettings().meshResourceId, "rock.obj");
         }},
        propertyRow<ui::ParticleTypeInitialSizeEvent>("initial size", "action_set", "property_particle_initial_size",
                                                      Double(0.5), animated(&ParticleType::initialSize)),
        propertyRow<ui::ParticleTypeSizeEvent>("size", "action_set", "property_particle_size", Dvec3(v3),
                                               animated(&ParticleType::size)),
        propertyRow<ui::ParticleTypeSizeVarianceEvent>("size variance", "action_set",
                                                       "property_particle_size_variance", FixedDouble(0.4),
                                                       fixed(&ParticleType::sizeVariance)),
        propertyRow<ui::ParticleTypeStretchEvent>("stretch", "action_set", "property_particle_stretch", Dvec3(v3),
                                                  animated(&ParticleType::stretch)),
        propertyRow<ui::ParticleTypeColorEvent>("colour", "action_set", "property_particle_color",
                                                AnimatedProperty<glm::dvec4>(v4), animated(&ParticleType::color)),
        propertyRow<ui::ParticleTypeColorVarianceEvent>("colour variance", "action_set",
                                                        "property_particle_color_variance",
                                                        StaticProperty<glm::dvec4>(v4),
                                                        fixed(&ParticleType::colorVariance)),
        propertyRow<ui::ParticleTypeInitialOpacityEvent>("initial opacity", "action_set",
                                                         "property_particle_initial_opacity", Double(0.8),
                                                         animated(&ParticleType::initialOpacity)),
        propertyRow<ui::ParticleTypeOpacityEvent>("opacity", "action_set", "property_particle_opacity", Double(0.6),
                                                  animated(&ParticleType::opacity)),
        propertyRow<ui::ParticleTypeOpacityVarianceEvent>("opacity variance", "action_set",
                                                          "property_particle_opacity_variance", FixedDouble(0.1),
                                                          fixed(&ParticleType::opacityVariance)),
    };
    ASSERT_EQ(rows.size(), 42u);
    expectEdits(rows, controller);
}

TEST_F(ParticleTypeControllerTest, EventsNamingNoParticleTypeAreRefused) {
    const std::string failed = "Failed to apply action";
    const std::vector<test::RefusalRow> rows = {
        {"add under a missing type",
         [] { EventChannel::queue(ui::ParticleTypeAddEvent{ParticleRendererType::sprite, 42}); }, failed, "42"},
        {"remove", [] { EventChannel::queue(ui::ParticleTypeRemoveEvent{40}); }, failed, "40"},
        {"duplicate", [] { EventChannel::queue(ui::ParticleTypeDuplicateEvent{40}); }, failed, "40"},
        {"rename", [] { EventChannel::queue(ui::ParticleTypeNameEvent{40, "Sparks"}); }, failed, "40"},
        {"re-parent a missing type", [] { EventChannel::queue(ui::ParticleTypeParentEvent{40, 0}); }, failed, "40"},
        {"re-parent under a missing type", [] { EventChannel::queue(ui::ParticleTypeParentEvent{1, 41}); }, failed,
         "41"},
        {"property", [] { EventChannel::queue(ui::ParticleTypeSizeEvent{40, Dvec3(glm::dvec3(1.0))}); }, failed,
         "40"},
        {"setting", [] { EventChannel::queue(ui::ParticleTypeLayerEvent{40, 3}); }, failed, "40"},
        {"material", [] { EventChannel::queue(ui::ParticleTypeMaterialEvent{40, "", false}); }, failed, "40"},
        {"renderer",
         [] { EventChannel::queue(ui::ParticleTypeRendererEvent{40, ParticleRendererType::mesh, {}, {}, {}}); },
         failed, "40"},
    };
    expectRefusals(rows, controller);
}

TEST_F(ParticleTypeControllerTest, RenamesToEmptyOrUsedNamesAreDroppedSilently) {
    for (const std::string name : {"", "Particle", "Particle1", "Emitter"}) {
        SCOPED_TRACE(name);
        EventChannel::queue(ui::ParticleTypeNameEvent{1, name});
        controller.dispatch();
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(undoCount(), 0u);
    }
}

TEST_F(ParticleTypeControllerTest, MaterialChoicesSwitchBetweenBuiltInAndCustomMaterials) {
    project().effectAsset().effect().resources().materials()["glow"] = emberlume::MaterialResource(
        "Glow", emberlume::BlendMode::additive, emberlume::LightingMode::unlit,
        assets::buildTextureShaderGraph("missing.png"));
    struct Row {
        std::string name;
        std::string startMaterial;
        bool startBuiltIn;
        ui::ParticleTypeMaterialEvent event;
        std::string materialId;
        bool builtIn;
        ParticleRendererType renderer;
    };
    const std::vector<Row> rows = {
        {"built-in to custom", "SpriteLitAlpha", true, {0, "glow", false}, "glow", false, ParticleRendererType::sprite},
        {"custom to built-in of another renderer", "glow", false, {0, "MeshLit", true}, "MeshLit", true,
         ParticleRendererType::mesh},
        {"unknown built-in name keeps the material", "SpriteLitAlpha", true, {0, "NoSuchMaterial", true},
         "SpriteLitAlpha", true, ParticleRendererType::sprite},
        {"unknown custom id keeps the material", "SpriteLitAlpha", true, {0, "nothing", false}, "SpriteLitAlpha",
         true, ParticleRendererType::sprite},
        {"same id with the other flag is a new choice", "glow", false, {0, "glow", true}, "glow", false,
         ParticleRendererType::sprite},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto& type = project().effectAsset().effect().particleTypes().at(0);
        if (row.startBuiltIn) {
            useBuiltIn(0, row.startMaterial);
        } else {
            project().useCustomMaterialForParticleType(0, row.startMaterial);
        }
        type.renderer(ParticleRendererType::sprite);
        EventChannel::queue(row.event);
        controller.dispatch();
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        EXPECT_EQ(type.materialInstance().materialId(), row.materialId);
        EXPECT_EQ(type.materialInstance().builtInMaterial(), row.builtIn);
        EXPECT_EQ(type.renderer(), row.renderer);
    }
}

TEST_F(ParticleTypeControllerTest, ChoosingTheCurrentMaterialKeepsItsParameterValues) {
    useBuiltIn(0, "SpriteUnlitAlpha");
    auto& instance = project().effectAsset().effect().particleTypes().at(0).materialInstance();
    instance.materialParameters()[77] = Value::FloatValue(0.9);
    EventChannel::queue(ui::ParticleTypeMaterialEvent{0, "SpriteUnlitAlpha", true});
    controller.dispatch();
    ASSERT_TRUE(instance.materialParameters().contains(77));
    EXPECT_TRUE(instance.materialParameters().at(77) == Value::FloatValue(0.9));
}

TEST_F(ParticleTypeControllerTest, RendererChangesPickTheFirstBuiltInMaterialOfTheNewRenderer) {
    struct Row {
        std::string name;
        std::string startMaterial;
        ParticleRendererType renderer;
        std::string meshInEvent;
        std::string expectedMaterial;
        std::string expectedMesh;
    };
    // The mesh every project loads from the application's folder, whatever id it holds it under.
    const std::string defaultMesh = "<the project's cube.obj>";
    const std::vector<Row> rows = {
        {"lit additive sprite to trail", "SpriteLitAdditive", ParticleRendererType::trail, "", "TrailUnlitAlpha", ""},
        {"sprite to mesh without a mesh", "SpriteUnlitAlpha", ParticleRendererType::mesh, "", "MeshUnlit",
         defaultMesh},
        {"mesh to sprite", "MeshLitAlpha", ParticleRendererType::sprite, "", "SpriteUnlitAlpha", ""},
        {"trail to mesh keeps the event's mesh", "TrailLitAlpha", ParticleRendererType::mesh, "rock.obj",
         "MeshUnlit", "rock.obj"},
        {"same renderer keeps the material", "SpriteLitAdditive", ParticleRendererType::sprite, "",
         "SpriteLitAdditive", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openWithDefaults();
        useBuiltIn(0, row.startMaterial);
        ui::ParticleTypeRendererEvent event{0, row.renderer, {}, {}, {}};
        event.spriteRendererSettings.sortCriterion = emberlume::ParticleSortCriterion::distance;
        event.meshRendererSettings.meshResourceId = row.meshInEvent;
        EventChannel::queue(event);
        controller.dispatch();
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        const auto& type = typeOf(asset(), 0);
        EXPECT_EQ(type.renderer(), row.renderer);
        EXPECT_EQ(type.materialInstance().materialId(), row.expectedMaterial);
        const std::string expectedMesh = row.expectedMesh == defaultMesh ? meshIdNamed(asset(), "cube.obj")
                                                                         : row.expectedMesh;
        if (row.expectedMesh == defaultMesh) {
            ASSERT_FALSE(expectedMesh.empty());
        }
        EXPECT_EQ(type.meshRendererSettings().meshResourceId, expectedMesh);
        // Every settings record of the event replaces the type's, whichever renderer is chosen.
        EXPECT_EQ(type.spriteRendererSettings().sortCriterion, emberlume::ParticleSortCriterion::distance);
        EXPECT_TRUE(project().rendererUpdateNeeded());
    }
}

TEST_F(ParticleTypeControllerTest, RendererChangesLeaveCustomMaterialsInPlace) {
    project().effectAsset().effect().resources().materials()["glow"] = emberlume::MaterialResource(
        "Glow", emberlume::BlendMode::additive, emberlume::LightingMode::unlit,
        assets::buildTextureShaderGraph("missing.png"));
    project().useCustomMaterialForParticleType(0, "glow");
    EventChannel::queue(ui::ParticleTypeRendererEvent{0, ParticleRendererType::trail, {}, {}, {}});
    controller.dispatch();
    EXPECT_EQ(typeOf(asset(), 0).materialInstance().materialId(), "glow");
    EXPECT_EQ(typeOf(asset(), 0).renderer(), ParticleRendererType::trail);
}

// A new material shows the default texture of the type's renderer: the texture that every
// project holds, under the id of its path in the application's folder.
TEST_F(ParticleTypeControllerTest, ANewCustomMaterialShowsTheDefaultTextureOfTheTypesRenderer) {
    struct Row {
        std::string name;
        ParticleRendererType renderer;
        std::string texture;
    };
    const std::vector<Row> rows = {
        {"sprite", ParticleRendererType::sprite, "sprites/basic_01.png"},
        {"trail", ParticleRendererType::trail, "sprites/basic_01.png"},
        {"mesh", ParticleRendererType::mesh, "sprites/basic_03.png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openWithDefaults();
        project().effectAsset().effect().particleTypes().at(0).renderer(row.renderer);
        EventChannel::queue(ui::ParticleTypeMaterialEvent{0, "", false});
        controller.dispatch();
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        const auto& instance = typeOf(asset(), 0).materialInstance();
        EXPECT_FALSE(instance.builtInMaterial());
        const auto& materials = asset().effect().resources().materials();
        ASSERT_TRUE(materials.contains(instance.materialId()));
        expectShowsImageFile(materials.at(instance.materialId()).shaderGraph(), asset(), shippedData / row.texture);
        EXPECT_EQ(typeOf(asset(), 0).renderer(), row.renderer);
    }
}

TEST_F(ParticleTypeControllerTest, EmptyMaterialIdsCreateCustomMaterialsUnderUniqueIds) {
    // The same engine the controller starts from gives the numbers it will draw.
    std::mt19937 expected;
    std::uniform_int_distribution<int> draw(0, 32767);
    int first = draw(expected);
    int second = draw(expected);
    std::string firstId = "material" + std::to_string(first);
    std::string secondId = "material" + std::to_string(second);

    openWithDefaults();
    // Type 1 already refers to a resource of the second id, so that one needs a suffix.
    auto& effect = project().effectAsset().effect();
    effect.particleTypes().at(1).meshRendererSettings().meshResourceId = secondId;
    effect.particleTypes().at(1).renderer(ParticleRendererType::mesh);
    effect.particleTypes().at(0).renderer(ParticleRendererType::mesh);

    struct Row {
        std::string name;
        bool builtInFlag;
        std::string resourceId;
        int number;
        std::string texture;
    };
    const std::vector<Row> rows = {
        {"first draw", false, firstId, first, "sprites/basic_03.png"},
        {"id in use gets a suffix, even with the built-in flag", true, secondId + "1", second,
         "sprites/basic_03.png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EventChannel::queue(ui::ParticleTypeMaterialEvent{0, "", row.builtInFlag});
        controller.dispatch();
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        const auto& materials = asset().effect().resources().materials();
        ASSERT_TRUE(materials.contains(row.resourceId));
        const auto& material = materials.at(row.resourceId);
        EXPECT_EQ(material.name(), "CustomMaterial" + std::to_string(row.number));
        EXPECT_EQ(material.blendMode(), emberlume::BlendMode::normal);
        EXPECT_EQ(material.lightingMode(), emberlume::LightingMode::unlit);
        expectShowsImageFile(material.shaderGraph(), asset(), shippedData / row.texture);
        EXPECT_EQ(typeOf(asset(), 0).materialInstance().materialId(), row.resourceId);
        EXPECT_FALSE(typeOf(asset(), 0).materialInstance().builtInMaterial());
    }
    // Undo takes the material resource back together with the choice.
    project().undo();
    EXPECT_FALSE(asset().effect().resources().materials().contains(secondId + "1"));
}

TEST_F(ParticleTypeControllerTest, OnlyEditsOfOnePropertyOfOneTypeMergeIntoOneStep) {
    struct Row {
        std::string name;
        std::function<void()> first;
        std::function<void()> second;
        std::size_t steps;
    };
    const std::vector<Row> rows = {
        {"size of two types",
         [] { EventChannel::queue(ui::ParticleTypeSizeEvent{0, Dvec3(glm::dvec3(2.0))}); },
         [] { EventChannel::queue(ui::ParticleTypeSizeEvent{1, Dvec3(glm::dvec3(2.0))}); }, 2},
        {"motion path then position relative",
         [] { EventChannel::queue(ui::ParticleTypeMotionPathEvent{0, Dvec3(glm::dvec3(1.0))}); },
         [] { EventChannel::queue(ui::ParticleTypePositionRelativeEvent{0, true}); }, 2},
        {"material then its parameter values",
         [] { EventChannel::queue(ui::ParticleTypeMaterialEvent{0, "SpriteUnlitAdditive", true}); },
         [] { EventChannel::queue(ui::ParticleTypeMaterialParametersEvent{0, {}}); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        row.first();
        controller.dispatch();
        clock.advance(0.25);
        row.second();
        controller.dispatch();
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        EXPECT_EQ(undoCount(), row.steps);
    }
}

// The parameter panel fills in the defaults of the values an instance lacks and sends them as
// it opens; only such a map joins the instance without an undo step. Any other change of the
// values is the artist's edit.
TEST_F(ParticleTypeControllerTest, OnlyTheMaterialsOwnDefaultsJoinAnInstanceUnrecorded) {
    using Values = emberlume::MaterialInstance::ParameterValues;
    const Values defaults = builtInMaterials.find("SpriteUnlitAlpha")->defaultValues();
    ASSERT_GE(defaults.size(), 2u);
    const emberlume::id_t first = defaults.begin()->first;
    Values oneStored;
    oneStored.emplace(first, defaults.at(first));
    Values changed = defaults;
    changed.insert_or_assign(first, Value::FloatValue(123.0));
    Values foreign = oneStored;
    foreign.emplace(emberlume::id_t(9999), Value::FloatValue(0.5));
    const Values stray{{emberlume::id_t(9998), Value::FloatValue(1.0)}};
    struct Row {
        const char* name;
        Values stored;
        Values sent;
        bool recorded;
    };
    const Row rows[] = {
        {"every default added to none", {}, defaults, false},
        {"the missing defaults added to one value", oneStored, defaults, false},
        {"defaults added and a stored value changed", oneStored, changed, true},
        {"a value the material does not define", oneStored, foreign, true},
        {"a stored value left out while defaults come in", stray, defaults, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        useBuiltIn(1, "SpriteUnlitAlpha");
        project().effectAsset().effect().particleTypes().at(1).materialInstance().materialParameters() = row.stored;
        const std::size_t steps = undoCount();
        EventChannel::queue(ui::ParticleTypeMaterialParametersEvent{1, row.sent});
        controller.dispatch();
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        EXPECT_EQ(typeOf(asset(), 1).materialInstance().materialParameters(), row.sent);
        EXPECT_EQ(undoCount(), steps + (row.recorded ? 1u : 0u));
    }
}

TEST_F(ParticleTypeControllerTest, ARemovalIsAppliedBeforeEveryPropertyEditOfTheSameFrame) {
    EventChannel::queue(ui::ParticleTypeLayerEvent{1, 4});
    EventChannel::queue(ui::ParticleTypeRemoveEvent{1});
    controller.dispatch();
    EXPECT_FALSE(asset().effect().particleTypes().contains(1));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, "Failed to apply action");
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_EQ(newestCommand(), "action_remove (label_particletype)");
}

TEST_F(ParticleTypeControllerTest, OnlyStructuralMaterialAndRendererEditsRebuildTheRenderer) {
    struct Row {
        std::string name;
        std::function<void()> post;
        bool rendererUpdate;
    };
    const std::vector<Row> rows = {
        {"add", [] { EventChannel::queue(ui::ParticleTypeAddEvent{}); }, true},
        {"duplicate", [] { EventChannel::queue(ui::ParticleTypeDuplicateEvent{0}); }, true},
        {"material", [] { EventChannel::queue(ui::ParticleTypeMaterialEvent{0, "SpriteLitAlpha", true}); }, true},
        {"renderer",
         [] { EventChannel::queue(ui::ParticleTypeRendererEvent{0, ParticleRendererType::trail, {}, {}, {}}); },
         true},
        {"colour", [] { EventChannel::queue(ui::ParticleTypeColorEvent{0, {}}); }, false},
        {"rename", [] { EventChannel::queue(ui::ParticleTypeNameEvent{0, "Sparks"}); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // A project starts with every flag raised; only what the edit raises is of interest.
        project().resetModificationFlags();
        row.post();
        controller.dispatch();
        ASSERT_EQ(undoCount(), 1u);
        EXPECT_EQ(project().rendererUpdateNeeded(), row.rendererUpdate);
        EXPECT_FALSE(project().propertyUpdateNeeded());
    }
}

}
}
