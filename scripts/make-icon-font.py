#!/usr/bin/python3
"""Writes the editor's icon font and the header of its icon constants.

The Material Design Icons font places its glyphs above U+FFFF, which the user interface's
16-bit characters cannot hold. This script takes the glyphs the editor uses from the font of
the npm package @mdi/font, moves them into the private-use area of the Basic Multilingual
Plane (U+E000 upwards, in the order of their original code points) and writes

    resources/fonts/MaterialDesignIcons-Subset.ttf
    resources/fonts/LICENSE-materialdesignicons.txt
    editor/ui/Icons.h

Both outputs are committed, so a build needs neither npm nor this script. Run it again (with
Debian's python3-fonttools and npm) after adding a code point to ICON_CODE_POINTS:

    scripts/make-icon-font.py            # fetches the package with `npm pack`
    scripts/make-icon-font.py DIR        # or uses an unpacked package in DIR
"""

import pathlib
import re
import subprocess
import sys
import tarfile
import tempfile

from fontTools import subset
from fontTools.ttLib import TTFont

PACKAGE = "@mdi/font@7.4.47"
FIRST_CODE_POINT = 0xE000

# The original code points of every icon the editor shows.
ICON_CODE_POINTS = """
F0002 F0003 F0026 F0028 F0041 F0046 F005E F0068 F00B5 F00B6 F00B7 F00B8 F00E0 F00E3 F00E4
F00FB F0100 F012C F013A F0151 F0155 F0156 F018F F0190 F0192 F0193 F0195 F019F F01A7 F01A9
F01B4 F01D4 F01FC F01FE F0208 F0209 F0214 F021D F0232 F02C1 F02C3 F02E9 F02EA F02EB F02F9
F0301 F0306 F0308 F0309 F0335 F033E F0347 F0349 F034A F034B F034E F035C F035E F035F F0374
F0375 F0382 F03A0 F03A4 F03D8 F03E4 F040A F0416 F0440 F0442 F044E F0450 F0464 F046D F0493
F049D F04AB F04C5 F04D2 F04E1 F04E6 F0502 F051A F054C F055E F0561 F0567 F0570 F058C F058D
F05CC F05D6 F05D8 F062E F0642 F0655 F066E F06A5 F06B0 F06E8 F06ED F0734 F0758 F0763 F0766
F076E F0770 F0784 F078D F078F F0799 F07B1 F07B7 F07E2 F07FD F0831 F08B5 F08D6 F08E1 F08E4
F08E5 F08E7 F0914 F0937 F0954 F095B F0963 F096D F096E F097C F097D F098E F09DE F09DF F0A24
F0A68 F0A79 F0AB4 F0AE8 F0BCD F0C50 F0CC1 F0CDE F0D7C F0E1E F0E4F F0E95 F0EC3 F0EFE F0F5C
F0F9E F0FA7 F0FCA F0FE6 F1064 F106F F10A1 F10EE F11EC F1398 F13AB F140B F1442 F147B F14C9
F14E1 F14FC F1542 F1545 F15B2 F1616 F1639 F174A F17FE F1853 F1855 F1856 F18F4 F194E F1954
F1A1C F1A88 F1A89 F1ABC F1C6F F1C80
"""


def fetch_package(folder):
    archive = subprocess.run(["npm", "pack", "--silent", PACKAGE], cwd=folder, check=True,
                             capture_output=True, text=True).stdout.strip().splitlines()[-1]
    with tarfile.open(pathlib.Path(folder) / archive) as tar:
        tar.extractall(folder)
    return pathlib.Path(folder) / "package"


def icon_names(css_text):
    names = {}
    for name, code in re.findall(r"\.mdi-([a-z0-9-]+)::before \{\s*content: \"\\([0-9A-F]+)\"", css_text):
        names.setdefault(int(code, 16), name)
    return names


# Icon names that are C++ keywords get a suffix.
KEYWORDS = {"delete", "new", "default", "switch", "case", "class", "export", "register", "union"}


def constant_name(name):
    words = name.split("-")
    text = words[0] + "".join(word.capitalize() for word in words[1:])
    return text + "Icon" if text in KEYWORDS else text


def utf8_literal(code_point):
    return "".join(f"\\x{byte:02x}" for byte in chr(code_point).encode("utf-8"))


def write_font(package, code_points, output):
    font = TTFont(package / "fonts" / "materialdesignicons-webfont.ttf")
    cmap = font.getBestCmap()
    glyphs = [cmap[code] for code in code_points]
    options = subset.Options()
    options.glyph_names = True
    options.notdef_outline = True
    options.layout_features = []
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=glyphs)
    subsetter.subset(font)
    mapping = {FIRST_CODE_POINT + index: glyph for index, glyph in enumerate(glyphs)}
    for table in font["cmap"].tables:
        table.cmap = dict(mapping) if table.isUnicode() else {}
    font["cmap"].tables = [table for table in font["cmap"].tables if table.isUnicode() and table.format == 4]
    if not font["cmap"].tables:
        from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
        table = cmap_format_4(4)
        table.platformID, table.platEncID, table.language, table.cmap = 3, 1, 0, dict(mapping)
        font["cmap"].tables = [table]
    font.save(output)


def write_header(names, code_points, output):
    lines = [
        "#pragma once",
        "",
        "#include <array>",
        "",
        "// Written by scripts/make-icon-font.py; do not edit. Each constant is the UTF-8 text of one",
        "// glyph of the editor's icon font (resources/fonts/MaterialDesignIcons-Subset.ttf), which",
        "// places the Material Design Icons the editor uses in the private-use area from U+E000 on.",
        "// The comment names the icon and its code point in the original font.",
        "namespace lumeditor::ui::icons {",
        "",
        f"inline constexpr unsigned int firstCodePoint = 0x{FIRST_CODE_POINT:X};",
        f"inline constexpr unsigned int lastCodePoint = 0x{FIRST_CODE_POINT + len(code_points) - 1:X};",
        "",
    ]
    constants = []
    for index, code in enumerate(code_points):
        constant = constant_name(names[code])
        constants.append(constant)
        lines.append(f"// {names[code]}, U+{code:05X}")
        lines.append(f"inline constexpr char {constant}[] = \"{utf8_literal(FIRST_CODE_POINT + index)}\";")
    lines += ["", "// Every constant above, in code-point order.",
              f"inline constexpr std::array<const char*, {len(constants)}> all = {{"]
    lines += [f"    {constant}," for constant in constants]
    lines += ["};", "", "}", ""]
    output.write_text("\n".join(lines))


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    code_points = sorted({int(code, 16) for code in ICON_CODE_POINTS.split()})
    with tempfile.TemporaryDirectory() as folder:
        package = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else fetch_package(folder)
        names = icon_names((package / "css" / "materialdesignicons.css").read_text())
        missing = [f"U+{code:05X}" for code in code_points if code not in names]
        if missing:
            sys.exit("Icons missing from the package: " + ", ".join(missing))
        fonts = root / "resources" / "fonts"
        fonts.mkdir(parents=True, exist_ok=True)
        write_font(package, code_points, fonts / "MaterialDesignIcons-Subset.ttf")
        (fonts / "LICENSE-materialdesignicons.txt").write_text((package / "LICENSE").read_text())
        write_header(names, code_points, root / "editor" / "ui" / "Icons.h")


if __name__ == "__main__":
    main()
