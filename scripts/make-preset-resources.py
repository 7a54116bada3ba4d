#!/usr/bin/env python3
"""Prints the resource members pasted into the hand-written presets under data/.

Sprites come from make-sprites.py's drawing functions and the cube from data/meshes/cube.obj,
so a preset embeds exactly the shipped sprite or mesh. Payloads are zlib and base64, as the
effect file format stores them. Usage: make-preset-resources.py basic_01.png cube.obj ...
"""
import base64
import importlib.util
import json
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def deflate(data):
    return base64.b64encode(zlib.compress(data, 9)).decode()


def sprite_resource(name):
    spec = importlib.util.spec_from_file_location("sprites", ROOT / "scripts" / "make-sprites.py")
    sprites = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(sprites)
    rows = sprites.draw(sprites.SPRITES[name])
    pixels = bytes(value for row in rows for value in row)
    return {"name": name, "width": sprites.SIZE, "height": sprites.SIZE, "channels": 4, "color_space": "srgb",
            "compression": "zlib", "data": deflate(pixels)}


def text_payload(values, form):
    text = " ".join(form % v for v in values).encode("ascii")
    return deflate(text), len(text)


def mesh_resource(name):
    lists = {"v": [], "vt": [], "vn": []}
    vertices, faces, corners = [], [], {}
    for line in (ROOT / "data" / "meshes" / name).read_text().splitlines():
        words = line.split()
        if words and words[0] in lists:
            lists[words[0]].append([float(w) for w in words[1:]])
        elif words and words[0] == "f":
            polygon = []
            for corner in words[1:]:
                v, t, n = (int(i) - 1 for i in corner.split("/"))
                if (v, t, n) not in corners:
                    corners[(v, t, n)] = len(vertices)
                    vertices.append((lists["v"][v], lists["vt"][t], lists["vn"][n]))
                polygon.append(corners[(v, t, n)])
            for k in range(1, len(polygon) - 1):
                # Stored with the first and third corner swapped, as the importer does.
                faces += [polygon[k + 1], polygon[k], polygon[0]]
    resource = {"name": name}
    for key, values, form in (
        ("faces", faces, "%u"),
        ("positions", [c for v in vertices for c in v[0]], "%f"),
        ("normals", [c for v in vertices for c in v[2]], "%f"),
        ("texture_coords", [c for v in vertices for c in v[1]], "%f"),
    ):
        resource[key], resource[key + "_uncompressed_size"] = text_payload(values, form)
    resource["compression"] = "zlib"
    return resource


if __name__ == "__main__":
    for name in sys.argv[1:]:
        resource = mesh_resource(name) if name.endswith(".obj") else sprite_resource(name)
        print(json.dumps({name: resource}))
