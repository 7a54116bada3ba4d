#!/usr/bin/env python3
"""Draws the application icons resources/icons/AppIcon{16,32,48,256}.png.

The picture is the program's mark: a flame rising from a glowing ember on a dark rounded
square. Each size is drawn large and scaled down, so small sizes stay smooth. Needs PIL
(Debian python3-pil).
"""

import math
import pathlib

from PIL import Image, ImageDraw, ImageFilter

SIZES = (16, 32, 48, 256)
CANVAS = 1024


def flame_outline(cx, base, height, width, steps=96):
    """Points of a flame: round at the bottom, narrowing to a tip that leans a little right."""
    points = []
    for i in range(steps + 1):
        t = i / steps * 2 * math.pi
        # A teardrop: x = sin(t) * (1 - cos(t)) / 2 shape, tip at the top.
        x = math.sin(t) * (0.5 - 0.5 * math.cos(t)) ** 0.9
        y = -math.cos(t)
        lean = ((1 - y) / 2) ** 3 * 0.18
        points.append((cx + (x + lean) * width, base - (1 - y) / 2 * height))
    return points


def draw(size):
    image = Image.new("RGBA", (CANVAS, CANVAS), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    margin = CANVAS * 0.04
    draw.rounded_rectangle((margin, margin, CANVAS - margin, CANVAS - margin), radius=CANVAS * 0.2,
                           fill=(28, 22, 34, 255))
    glow = Image.new("RGBA", (CANVAS, CANVAS), (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse((CANVAS * 0.22, CANVAS * 0.55, CANVAS * 0.78, CANVAS * 0.9),
                                 fill=(255, 110, 20, 200))
    image.alpha_composite(glow.filter(ImageFilter.GaussianBlur(CANVAS * 0.06)))
    layers = ((0.82, 0.62, 0.30, (235, 60, 20, 255)),
              (0.80, 0.48, 0.22, (255, 140, 30, 255)),
              (0.78, 0.32, 0.14, (255, 220, 90, 255)))
    for base, height, width, colour in layers:
        draw.polygon(flame_outline(CANVAS / 2, CANVAS * base, CANVAS * height, CANVAS * width), fill=colour)
    draw.ellipse((CANVAS * 0.44, CANVAS * 0.70, CANVAS * 0.56, CANVAS * 0.80), fill=(255, 250, 230, 255))
    return image.resize((size, size), Image.LANCZOS)


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "resources" / "icons"
    folder.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        draw(size).save(folder / f"AppIcon{size}.png", optimize=True)


if __name__ == "__main__":
    main()
