#!/usr/bin/python3
"""Makes the small reference files the image tests read. Run once by hand (needs python3-pil); the
output is committed, so the tests do not depend on Pillow."""
import io
import math
from PIL import Image

def pattern(width, height):
    image = Image.new("RGB", (width, height))
    for y in range(height):
        for x in range(width):
            image.putpixel((x, y), (
                int(127.5 + 127.5 * math.sin(x * 0.7 + y * 0.2)),
                (x * 37 + y * 11) % 256,
                255 if (x // 3 + y // 3) % 2 else 0))
    return image

# Lanczos references: a sharp pattern shrunk, enlarged and stretched.
source = pattern(40, 30)
source.save("lanczos_source.png")
source.resize((13, 9), Image.LANCZOS).save("lanczos_13x9.png")
source.resize((64, 45), Image.LANCZOS).save("lanczos_64x45.png")
source.resize((17, 50), Image.LANCZOS).save("lanczos_17x50.png")

# Two GIF frames of different colours; a three-page TIFF of different sizes.
red = Image.new("RGB", (6, 4), (255, 0, 0))
blue = Image.new("RGB", (6, 4), (0, 0, 255))
red.save("two_frames.gif", save_all=True, append_images=[blue], duration=100, loop=0)
pages = [Image.new("RGB", (4 + i, 3), (i * 100, 50, 0)) for i in range(3)]
pages[0].save("three_pages.tif", save_all=True, append_images=pages[1:], dpi=(300, 300))

# Resolution records.
small = Image.new("RGB", (4, 4), (10, 20, 30))
small.save("dpi72.png", dpi=(72, 72))
small.save("no_dpi.png")
small.save("dpi_150x75.jpg", dpi=(150, 75))
small.save("no_dpi.jpg")  # JFIF with aspect-only units
exif = Image.Exif()
exif[282] = 200.0  # XResolution
exif[283] = 200.0  # YResolution
exif[296] = 2      # inches
buffer = io.BytesIO()
small.save(buffer, "JPEG", exif=exif.tobytes())
data = buffer.getvalue()
# Drop the JFIF segment so only EXIF records the resolution.
if data[2:4] == b"\xff\xe0":
    length = int.from_bytes(data[4:6], "big")
    data = data[:2] + data[4 + length:]
open("exif_200.jpg", "wb").write(data)
