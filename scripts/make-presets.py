#!/usr/bin/env python3
"""Writes the effect and emitter presets shipped in data/effects and data/emitters.

Each preset is described below in a few lines: its nodes, its particle types and, for an effect
preset, the camera that frames it when a new project starts from it (2D: the frame; 3D: a raised
three-quarter view over the grid). Emitter presets store one too, for their preview tooltip;
adding one to an effect leaves that effect's camera as it is. The sprites and the cube are embedded as the effect file
format stores resources, from make-preset-resources.py, so a preset holds exactly the shipped
files. Run from anywhere after changing a preset or a sprite.
"""
import importlib.util
import json
import math
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def load_script(name):
    spec = importlib.util.spec_from_file_location(name.replace("-", "_"), ROOT / "scripts" / name)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


resources = load_script("make-preset-resources.py")


def vec(values):
    return dict(zip("xyzw", (float(v) for v in values)))


def curve(*points):
    """A linear curve through (position, value) points; a single value or vector is a constant."""
    if len(points) == 1 and (not isinstance(points[0], tuple) or all(isinstance(v, (int, float)) for v in points[0])):
        points = ((0.0, points[0]),)
    out = []
    for position, value in points:
        out.append([float(position), vec(value) if isinstance(value, (list, tuple)) else float(value)])
    return {"curve": {"interpolation": "linear", "points": out}}


STATIC = {"lifespan_variance", "size_variance", "rotation_variance", "angular_velocity_variance",
          "velocity_variance", "color_variance", "opacity_variance"}


def static(value):
    return {"value": vec(value) if isinstance(value, (list, tuple)) else float(value), "compute_graph": {},
            "compute_operation": "set"}


def node(node_id, name, kind, parent=None, duration=2.0, position=None, rotation=None, scale=None, **own):
    result = {"id": node_id, "parent_id": parent, "name": name, "lifetime_start": 0.0,
              "lifetime_duration": float(duration), "repeat": True}
    for key, value in (("position", position), ("rotation", rotation), ("scale", scale)):
        if value is not None:
            result[key] = curve((0.0, value)) if not isinstance(value, dict) else value
    result["node_type"] = kind
    result.update(own)
    return result


def emitter(node_id, name, types, shape="point", spread=None, direction=None, **rest):
    own = {"primary": True, "particle_types": types, "shape": shape}
    for key in ("distribution", "emission_mode", "direction_mode"):
        if key in rest:
            own[key] = rest.pop(key)
    if direction is not None:
        own["direction"] = curve(direction)
    if spread is not None:
        own["spread"] = curve(spread)
    return node(node_id, name, "particle_emitter", **rest, **own)


def gravity(node_id, strength):
    # For effect presets only: a force field acts on every emitter of the effect it is in.
    return node(node_id, "Gravity", "force_field", infinite=True, exclusion_list=[], strength=curve(strength),
                force_field_type="acceleration", acceleration={"direction": curve((180.0, 0.0, 0.0))})


def sprite_type(type_id, name, material, image, count, lifespan, velocity, size, color, opacity,
                alignment="camera", **rest):
    result = {
        "id": type_id, "parent_id": None, "name": name, "rotation_mode": "angle", "alignment_mode": alignment,
        "visible": True, "layer": 0,
        "material_instance": {"builtin_material": True, "material_id": material,
                              "material_parameters": [[0, {"type": "resource_image", "value": image}]]},
        "renderer": "trail" if material.startswith("Trail") else "sprite",
        "sprite_renderer_settings": {"sort_criterion": "age"},
        # Sizes below are the sprite's width in world units: the initial size multiplies them.
        "count": curve(count), "lifespan": curve(lifespan), "initial_size": curve(1.0),
        "initial_velocity": curve(velocity),
        "size": size if isinstance(size, dict) else curve(size),
        "color": color if isinstance(color, dict) else curve(color),
        "opacity": opacity if isinstance(opacity, dict) else curve(opacity),
    }
    for key, value in rest.items():
        result[key] = static(value) if key in STATIC else value if isinstance(value, dict) else curve(value)
    return result


def square(side):
    return (side, side, side)


def camera_2d(x=0.0, y=0.0, zoom=1.0):
    return {"position": vec((x, y, 1.0)), "zoom": zoom, "fov": 60.0, "pitch": 0.0, "yaw": 0.0, "roll": 0.0}


def camera_3d(target, distance, pitch=-24.0, yaw=40.0, fov=60.0):
    """A camera looking at the target from the given distance, raised by the pitch and turned
    by the yaw (yaw 0 looks along -Z; positive turns towards -X)."""
    p, y = math.radians(pitch), math.radians(yaw)
    forward = (-math.sin(y) * math.cos(p), math.sin(p), -math.cos(y) * math.cos(p))
    position = tuple(round(t - distance * f, 4) for t, f in zip(target, forward))
    return {"position": vec(position), "zoom": 1.0, "fov": fov, "pitch": pitch, "yaw": yaw, "roll": 0.0}


def write(relative, is3d, scene, particles, camera=None):
    images, meshes = {}, {}
    for particle in particles:
        for _, parameter in particle["material_instance"]["material_parameters"]:
            if parameter["type"] == "resource_image":
                images[parameter["value"]] = resources.sprite_resource(parameter["value"])
        mesh = particle.get("mesh_renderer_settings", {}).get("mesh_resource")
        if mesh:
            meshes[mesh] = resources.mesh_resource(mesh)
    document = {"version": 9, "effect": {
        "3d": is3d, "scene": scene, "particles": particles, "inputs": [], "triggers": [],
        "resources": {"images": images, "meshes": meshes, "materials": {}, "vector_fields": {}}}}
    if camera is not None:
        document["camera"] = camera
    path = ROOT / "data" / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(document, indent=1) + "\n")


FIRE_COLOURS = curve((0.0, (1.0, 0.9, 0.55, 1.0)), (0.35, (1.0, 0.5, 0.12, 1.0)), (1.0, (0.6, 0.12, 0.04, 1.0)))


def campfire_2d():
    # Flames rising from a log-wide strip at the bottom of the frame. The group stands at the
    # origin with unit scale: an emitter added under it keeps its own shape and place.
    scene = [node(0, "Campfire", "group"),
             emitter(1, "Flames", [0], shape="rectangle", spread=12.0, parent=0, position=(0.0, -0.42, 0.0),
                     scale=(0.45, 0.05, 1.0))]
    particles = [
        sprite_type(0, "Flame", "SpriteUnlitAdditive", "flame_01.png", 90.0, 0.9, 0.55,
                    curve((0.0, square(0.32)), (0.5, square(0.38)), (1.0, square(0.12))), FIRE_COLOURS,
                    curve((0.0, 0.0), (0.12, 0.9), (0.6, 0.7), (1.0, 0.0)), lifespan_variance=0.25,
                    velocity_variance=0.15),
    ]
    write("effects/Fire/Campfire2D.emfx", False, scene, particles, camera_2d())


def sparks_3d():
    # A fountain of sparks from a hot spot on the ground, falling back under gravity.
    scene = [
        emitter(0, "Sparks", [0], shape="ellipsoid", spread=30.0, duration=1.0, scale=(0.15, 0.05, 0.15)),
        emitter(1, "Hot spot", [1], duration=1.0, position=(0.0, 0.05, 0.0)),
        gravity(2, 3.0),
    ]
    particles = [
        sprite_type(0, "Spark", "SpriteUnlitAdditive", "ember_01.png", 160.0, 1.3, 2.6, square(0.15),
                    curve((0.0, (1.0, 0.9, 0.6, 1.0)), (0.5, (1.0, 0.55, 0.15, 1.0)), (1.0, (1.0, 0.25, 0.0, 1.0))),
                    curve((0.0, 1.0), (0.75, 0.9), (1.0, 0.0)), alignment="motion", velocity_variance=0.6,
                    lifespan_variance=0.3, stretch=curve(square(0.12))),
        sprite_type(1, "Glow", "SpriteUnlitAdditive", "glow_01.png", 16.0, 0.5, 0.0, square(0.7),
                    curve((1.0, 0.6, 0.2, 1.0)), curve((0.0, 0.0), (0.3, 0.6), (1.0, 0.0))),
    ]
    write("effects/Fire/Sparks3D.emfx", True, scene, particles, camera_3d((0.0, 0.8, 0.0), 4.6))


def orb_3d():
    # A floating orb of light: a bright core, and wisps drawn in from a shell around it.
    scene = [
        emitter(0, "Shell", [0], shape="ellipsoid", distribution="boundary", direction_mode="inwards",
                position=(0.0, 1.0, 0.0), scale=square(1.3)),
        emitter(1, "Core", [1], position=(0.0, 1.0, 0.0)),
    ]
    particles = [
        sprite_type(0, "Wisp", "SpriteUnlitAdditive", "glow_01.png", 160.0, 0.9, 0.55, square(0.14),
                    curve((0.0, (0.3, 1.0, 0.7, 1.0)), (1.0, (0.4, 0.7, 1.0, 1.0))),
                    curve((0.0, 0.0), (0.3, 1.0), (1.0, 0.0))),
        sprite_type(1, "Core", "SpriteUnlitAdditive", "glow_01.png", 14.0, 0.7, 0.0,
                    curve((0.0, square(0.7)), (1.0, square(0.9))), curve((0.45, 1.0, 0.75, 1.0)),
                    curve((0.0, 0.0), (0.4, 0.55), (1.0, 0.0))),
    ]
    write("effects/Magic/Orb3D.emfx", True, scene, particles, camera_3d((0.0, 0.95, 0.0), 3.4))


def portal_2d():
    # A ring of blue and violet motes, turning slowly.
    scene = [
        emitter(0, "Ring", [0], shape="ellipse", distribution="boundary", direction_mode="outwards",
                duration=3.0, scale=(0.75, 0.75, 1.0), rotation=curve((0.0, (0.0, 0.0, 0.0)), (1.0, (0.0, 0.0, 360.0)))),
    ]
    particles = [
        sprite_type(0, "Mote", "SpriteUnlitAdditive", "glow_01.png", 300.0, 1.2, 0.06,
                    curve((0.0, square(0.1)), (1.0, square(0.035))),
                    curve((0.0, (0.45, 0.7, 1.0, 1.0)), (1.0, (0.75, 0.35, 1.0, 1.0))),
                    curve((0.0, 0.0), (0.15, 1.0), (0.7, 0.8), (1.0, 0.0)), velocity_variance=0.05),
    ]
    write("effects/Magic/Portal2D.emfx", False, scene, particles, camera_2d())


def smoke_type(size_from, size_to, velocity, light, dark):
    return sprite_type(0, "Puff", "SpriteUnlitAlpha", "smoke_01.png", 14.0, 3.0, velocity,
                       curve((0.0, square(size_from)), (1.0, square(size_to))),
                       curve((0.0, (light, light, light * 0.98, 1.0)), (1.0, (dark, dark, dark, 1.0))),
                       curve((0.0, 0.0), (0.15, 0.75), (0.6, 0.5), (1.0, 0.0)),
                       lifespan_variance=0.4, rotation_variance=(180.0, 180.0, 180.0),
                       angular_velocity_variance=(25.0, 25.0, 25.0))


def smoke_2d():
    scene = [emitter(0, "Chimney", [0], spread=14.0, duration=4.0, position=(0.0, -0.5, 0.0))]
    write("effects/Smoke/Smoke2D.emfx", False, scene, [smoke_type(0.22, 0.75, 0.32, 0.82, 0.6)], camera_2d())


def smoke_3d():
    scene = [emitter(0, "Chimney", [0], spread=14.0, duration=4.0)]
    write("effects/Smoke/Smoke3D.emfx", True, scene, [smoke_type(0.8, 2.0, 0.7, 0.95, 0.75)],
          camera_3d((0.0, 1.2, 0.0), 5.4))


def debris_3d():
    # Chunks thrown up every two seconds from just above the ground, tumbling and falling back
    # onto it, with dust.
    chunk = sprite_type(0, "Chunk", "MeshLit", "", 40.0, 1.9, 3.0, square(0.2), curve((0.55, 0.42, 0.33, 1.0)),
                        curve(1.0), alignment="none", velocity_variance=0.8,
                        size_variance=0.05, rotation_variance=(180.0, 180.0, 180.0),
                        angular_velocity_variance=(360.0, 360.0, 360.0),
                        color_variance=(0.08, 0.06, 0.05, 0.0))
    chunk["material_instance"]["material_parameters"] = []
    chunk["renderer"] = "mesh"
    chunk["mesh_renderer_settings"] = {"mesh_resource": "cube.obj", "sort_criterion": "none"}
    del chunk["sprite_renderer_settings"]
    dust = sprite_type(1, "Dust", "SpriteUnlitAlpha", "smoke_01.png", 18.0, 1.8, 0.9,
                       curve((0.0, square(0.5)), (1.0, square(1.3))), curve((0.62, 0.55, 0.48, 1.0)),
                       curve((0.0, 0.0), (0.1, 0.7), (1.0, 0.0)), velocity_variance=0.5,
                       rotation_variance=(180.0, 180.0, 180.0))
    scene = [
        emitter(0, "Blast", [0, 1], spread=25.0, emission_mode="burst_start", position=(0.0, 0.4, 0.0)),
        gravity(1, 6.0),
        node(2, "Sun", "light_source", position=(2.0, 4.0, 3.0), light_source_type="point"),
        # The ground the chunks land on: a square of the grid's plane around the blast.
        node(3, "Ground", "collider", scale=(8.0, 1.0, 8.0), exclusion_list=[], collider_type="plane"),
    ]
    write("effects/Debris/Debris3D.emfx", True, scene, [chunk, dust], camera_3d((0.0, 0.9, 0.0), 5.2))


def burst():
    scene = [emitter(0, "Burst", [0], spread=360.0, emission_mode="burst_start", direction_mode="outwards",
                     duration=1.0)]
    particles = [sprite_type(0, "Flash", "SpriteUnlitAdditive", "ember_01.png", 90.0, 1.3, 0.5,
                             curve((0.0, square(0.18)), (1.0, square(0.06))),
                             curve((0.0, (1.0, 0.95, 0.7, 1.0)), (1.0, (1.0, 0.5, 0.15, 1.0))),
                             curve((0.0, 1.0), (0.7, 0.9), (1.0, 0.0)), velocity_variance=0.1)]
    write("emitters/Basic/Burst.emfx", False, scene, particles, camera_2d())


def fountain():
    # No force: a force field acts on every emitter of the effect that the preset is added to,
    # wherever it stands in the tree. The drops slow down along their way instead.
    scene = [emitter(0, "Fountain", [0], spread=16.0)]
    particles = [sprite_type(0, "Drop", "SpriteUnlitAlpha", "glow_01.png", 90.0, 1.0, 0.9, square(0.11),
                             curve((0.0, (0.55, 0.85, 1.0, 1.0)), (1.0, (0.35, 0.6, 1.0, 1.0))),
                             curve((0.0, 1.0), (0.75, 0.9), (1.0, 0.0)), velocity_variance=0.1,
                             acceleration=curve(-0.7))]
    write("emitters/Basic/Fountain.emfx", False, scene, particles, camera_2d())


def comet_3d():
    scene = [emitter(0, "Comet", [0], position=curve((0.0, (-1.0, 0.6, 0.0)), (0.5, (0.0, 1.1, 0.4)),
                                                     (1.0, (1.0, 0.6, 0.0))))]
    tail = sprite_type(0, "Tail", "TrailUnlitAdditive", "glow_01.png", 60.0, 0.6, 0.05,
                       curve((0.0, square(0.3)), (1.0, square(0.0))), curve((0.55, 0.8, 1.0, 1.0)),
                       curve((0.0, 1.0), (0.8, 0.8), (1.0, 0.0)))
    del tail["sprite_renderer_settings"]
    tail["trail_renderer_settings"] = {"smoothing_method": "spline", "smoothing_segments": 4, "texture_rotation": "up",
                                       "texture_uv_factor": 1.0}
    particles = [tail]
    write("emitters/Trails/Comet3D.emfx", True, scene, particles, camera_3d((0.0, 0.8, 0.2), 3.2))


if __name__ == "__main__":
    for make in (campfire_2d, sparks_3d, orb_3d, portal_2d, smoke_2d, smoke_3d, debris_3d, burst, fountain,
                 comet_3d):
        make()
