#!/usr/bin/env python3
"""Prints the binary payloads pasted into the hand-written effect and material files here.

The files are written by hand so that they test the engine's readers against an independent
encoder: python's zlib and base64. Run this script after changing a payload below and paste
its output into the files that use it.
"""
import base64
import json
import zlib


def deflate(data):
    return base64.b64encode(zlib.compress(data)).decode()


def text_payload(text):
    data = text.encode("ascii")
    return {"payload": deflate(data), "uncompressed_size": len(data)}


def fixed(values):
    return " ".join("%f" % v for v in values)


PAYLOADS = {
    # 2 x 2 RGBA, row after row: red, green / blue, half-transparent white.
    "image_spark_rgba": deflate(bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128])),
    # 4 x 2, one channel: a ramp.
    "image_ramp_gray": deflate(bytes([0, 32, 64, 96, 128, 160, 192, 224])),
    # 3 x 1 RGB.
    "image_strip_rgb": deflate(bytes([10, 20, 30, 40, 50, 60, 70, 80, 90])),
    # The same RGB strip stored without compression.
    "image_strip_rgb_uncompressed": base64.b64encode(bytes([10, 20, 30, 40, 50, 60, 70, 80, 90])).decode(),
    # One triangle in the xy plane facing +z.
    "mesh_faces": text_payload("0 1 2"),
    "mesh_positions": text_payload(fixed([0, 0, 0, 1, 0, 0, 0, 1, 0])),
    "mesh_normals": text_payload(fixed([0, 0, 1, 0, 0, 1, 0, 0, 1])),
    "mesh_texture_coords": text_payload(fixed([0, 0, 1, 0, 0, 1])),
    # 2 x 1 x 1 field: +x then +y; every component is followed by a blank.
    "vector_field_2x1x1": text_payload("".join("%f " % v for v in [1, 0, 0, 0, 1, 0])),
    # Declares 4 pixels' worth of RGBA but holds 3 pixels.
    "image_short_rgba": deflate(bytes([1, 2, 3, 4] * 3)),
}

if __name__ == "__main__":
    print(json.dumps(PAYLOADS, indent=4))
