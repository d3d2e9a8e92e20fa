#!/usr/bin/python3
"""Draws the PNG icons from the shapes of hicolor/scalable/apps/org.example.Kolvaro.svg.

Run it after changing the SVG and commit its output: the build only copies the PNGs, so it
needs no SVG renderer. The shapes are in the SVG's 256-unit space; each size is drawn four
times larger and scaled down, which gives the edges their anti-aliasing.

Usage: make-icons.py [OUTPUT_DIR]   (default: the hicolor folder beside this script)
"""

import sys
from pathlib import Path

from PIL import Image, ImageDraw

ICON_NAME = "org.example.Kolvaro"
SIZES = (16, 32, 48, 64, 128, 256)
OVERSAMPLE = 4

PAPER = "#fffbf0"
INK = "#2b3a55"
BAND = "#2f5d8a"
ENTRY = "#7d889c"
SEAL = "#c23b2e"
SEAL_RIM = "#7f2118"
WHITE = "#ffffff"


class Pen:
    """Draws in SVG units onto a canvas of any size; widths never drop below `min_width` pixels."""

    def __init__(self, canvas_size, min_width):
        self.image = Image.new("RGBA", (canvas_size, canvas_size), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)
        self.scale = canvas_size / 256
        self.min_width = min_width

    def width(self, w):
        return max(w * self.scale, self.min_width)

    def box(self, x0, y0, x1, y1, grow=0.0):
        s = self.scale
        return [x0 * s - grow, y0 * s - grow, x1 * s + grow, y1 * s + grow]

    def rounded_rect(self, x, y, w, h, r, fill, stroke, stroke_width):
        # An SVG stroke is centred on the outline: paint the stroke colour half a width
        # outside, then the fill half a width inside.
        half = self.width(stroke_width) / 2
        rs = r * self.scale
        self.draw.rounded_rectangle(self.box(x, y, x + w, y + h, half), radius=rs + half, fill=stroke)
        self.draw.rounded_rectangle(self.box(x, y, x + w, y + h, -half), radius=max(rs - half, 0), fill=fill)

    def top_rounded_rect(self, x, y, w, h, r, fill, below):
        # This Pillow rounds all four corners or none: round all, then paint the lower
        # corners over with the colour that lies below the shape.
        self.draw.rounded_rectangle(self.box(x, y, x + w, y + h + r), radius=r * self.scale, fill=fill)
        self.draw.rectangle(self.box(x, y + h, x + w, y + h + r), fill=below)

    def line(self, points, colour, w, round_caps=True):
        s = self.scale
        pixels = [(px * s, py * s) for px, py in points]
        pw = self.width(w)
        self.draw.line(pixels, fill=colour, width=round(pw), joint="curve")
        if round_caps:
            for px, py in (pixels[0], pixels[-1]):
                self.draw.ellipse([px - pw / 2, py - pw / 2, px + pw / 2, py + pw / 2], fill=colour)

    def circle(self, cx, cy, r, fill, stroke, stroke_width):
        half = self.width(stroke_width) / 2
        self.draw.ellipse(self.box(cx - r, cy - r, cx + r, cy + r, half), fill=stroke)
        self.draw.ellipse(self.box(cx - r, cy - r, cx + r, cy + r, -half), fill=fill)


def draw_icon(size):
    canvas = size * OVERSAMPLE
    # Below 48 pixels hairlines vanish: keep every stroke at least about one pixel wide
    # and leave out the two short entries, which would merge into a grey blur.
    small = size < 48
    pen = Pen(canvas, min_width=1.2 * OVERSAMPLE if small else 0)

    pen.rounded_rect(40, 16, 168, 224, 16, PAPER, INK, 8)
    pen.top_rounded_rect(44, 20, 160, 48, 12, BAND, PAPER)
    pen.line([(44, 68), (204, 68)], INK, 6, round_caps=False)
    entries = [(100, 180), (128, 180)] if small else [(100, 180), (128, 180), (156, 140), (184, 120)]
    for y, x_end in entries:
        pen.line([(68, y), (x_end, y)], ENTRY, 10)
    pen.circle(180, 196, 44, SEAL, SEAL_RIM, 6)
    pen.line([(158, 196), (174, 212), (204, 180)], WHITE, 12)

    return pen.image.resize((size, size), Image.LANCZOS)


def main():
    out_dir = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "hicolor"
    for size in SIZES:
        target = out_dir / f"{size}x{size}" / "apps" / f"{ICON_NAME}.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        draw_icon(size).save(target, optimize=True)
        print(target)


if __name__ == "__main__":
    main()
