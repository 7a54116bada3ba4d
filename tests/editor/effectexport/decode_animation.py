"""Decodes every frame of an animated GIF or PNG with Pillow.

Writes each frame, composited as a viewer shows it, as raw RGBA bytes to
<folder>/frame_<n>.rgba and prints one line: the frame count, the width, the
height, then the duration of each frame in milliseconds.
"""
import sys

from PIL import Image, ImageSequence


def main():
    path, folder = sys.argv[1], sys.argv[2]
    image = Image.open(path)
    durations = []
    for index, frame in enumerate(ImageSequence.Iterator(image)):
        durations.append(int(round(frame.info.get("duration", 0))))
        with open(f"{folder}/frame_{index}.rgba", "wb") as out:
            out.write(frame.convert("RGBA").tobytes())
    print(len(durations), image.size[0], image.size[1], *durations)


main()
