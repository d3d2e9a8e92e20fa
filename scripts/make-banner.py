#!/usr/bin/python3
"""Draws the About window's banner, about/banner.jpg: 600 x 100 pixels, colour JPEG.

Run it from anywhere after changing the drawing; the JPEG is committed beside the About window.
Needs python3-pil and fonts-liberation (scripts/deps drawing installs both).
"""
import math
import pathlib

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 600, 100
CREAM = (255, 251, 240)
RUST = (137, 41, 10)  # the export's heading colour
FONTS = pathlib.Path("/usr/share/fonts/truetype/liberation")


def font(name, size):
    try:
        return ImageFont.truetype(str(FONTS / name), size)
    except OSError:
        return ImageFont.load_default()


def main():
    image = Image.new("RGB", (WIDTH, HEIGHT), CREAM)
    draw = ImageDraw.Draw(image)

    # A warm evening sky, rust at the top fading into the window's cream.
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        colour = tuple(round(a + (b - a) * t**0.8) for a, b in zip(RUST, CREAM))
        draw.line([(0, y), (WIDTH, y)], fill=colour)

    # A low sun and rolling hills: an open-air festival ground.
    draw.ellipse([470, 38, 530, 98], fill=(250, 196, 92))
    for layer, (shade, amplitude, base) in enumerate([((121, 150, 88), 9, 78), ((86, 118, 64), 7, 88)]):
        points = [(0, HEIGHT)]
        for x in range(0, WIDTH + 1, 4):
            points.append((x, base - amplitude * math.sin(x / (70 + 25 * layer) + layer)))
        points.append((WIDTH, HEIGHT))
        draw.polygon(points, fill=shade)

    # A stage tent on the hill.
    draw.polygon([(380, 74), (410, 52), (440, 74)], fill=CREAM)
    draw.rectangle([386, 74, 434, 84], fill=(235, 226, 205))

    draw.text((24, 14), "Kolvaro", font=font("LiberationSans-Bold.ttf", 40), fill=CREAM)
    draw.text((26, 60), "Das Beschluss-Verzeichnis", font=font("LiberationSans-Bold.ttf", 16), fill=(96, 32, 8))

    target = pathlib.Path(__file__).resolve().parent.parent / "about" / "banner.jpg"
    image.save(target, "JPEG", quality=90, optimize=True)
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
