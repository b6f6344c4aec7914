#!/usr/bin/env python3
"""Writes a small demo tree for Tolvane into DIR: textures of every kind the preview shows (a DDS with its
mipmap chain, a DXT1 DDS, a cube map, a TGA, a BMP, a JPEG), meshes, an icons folder of small DDS icons, a
sound and a file at the root.

Usage: scripts/make_demo.py DIR
The tree is meant to be packed with `tolvane-cli pack DIR ARCHIVE`. Needs Pillow (Debian: python3-pil).
"""
import math
import os
import struct
import sys

try:
    from PIL import Image, ImageDraw
except ImportError:
    # A Python of its own (a virtual environment, say) may lack the system's Pillow.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise


def write(root, relative, data):
    path = os.path.join(root, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---- DDS, written by hand ----

DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH = 0x1, 0x2, 0x4, 0x8
DDSD_PIXELFORMAT, DDSD_MIPMAPCOUNT, DDSD_LINEARSIZE = 0x1000, 0x20000, 0x80000
DDPF_ALPHAPIXELS, DDPF_FOURCC, DDPF_RGB = 0x1, 0x4, 0x40
DDSCAPS_COMPLEX, DDSCAPS_TEXTURE, DDSCAPS_MIPMAP = 0x8, 0x1000, 0x400000
DDSCAPS2_CUBEMAP, DDSCAPS2_ALL_FACES = 0x200, 0xFC00


def dds_header(width, height, mip_count, fourcc=None, cube=False):
    flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT
    if mip_count > 1:
        flags |= DDSD_MIPMAPCOUNT
    if fourcc:
        flags |= DDSD_LINEARSIZE
        pitch = max(1, (width + 3) // 4) * max(1, (height + 3) // 4) * 8
        pixel_format = struct.pack("<II4sIIIII", 32, DDPF_FOURCC, fourcc, 0, 0, 0, 0, 0)
    else:
        flags |= DDSD_PITCH
        pitch = width * 4
        pixel_format = struct.pack("<II4sIIIII", 32, DDPF_RGB | DDPF_ALPHAPIXELS, b"\0\0\0\0", 32,
                                   0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    caps = DDSCAPS_TEXTURE
    if mip_count > 1:
        caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP
    caps2 = 0
    if cube:
        caps |= DDSCAPS_COMPLEX
        caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_ALL_FACES
    header = struct.pack("<7I", 124, flags, height, width, pitch, 0, mip_count if mip_count > 1 else 0)
    header += b"\0" * 44 + pixel_format + struct.pack("<4I", caps, caps2, 0, 0) + b"\0" * 4
    assert len(header) == 124
    return b"DDS " + header


def mip_chain(image):
    """The image and each half-size level down to 1x1."""
    levels = [image]
    while image.width > 1 or image.height > 1:
        image = image.resize((max(1, image.width // 2), max(1, image.height // 2)), Image.LANCZOS)
        levels.append(image)
    return levels


def argb_bytes(image):
    return image.convert("RGBA").tobytes("raw", "BGRA")


def dds_argb(image, mipmaps=True):
    levels = mip_chain(image) if mipmaps else [image]
    return dds_header(image.width, image.height, len(levels)) + b"".join(argb_bytes(l) for l in levels)


def rgb565(r, g, b):
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def dxt1_bytes(image):
    """Each 4x4 block in the two colours of its darkest and lightest pixel, every pixel given the nearer."""
    image = image.convert("RGB")
    out = bytearray()
    for by in range(0, image.height, 4):
        for bx in range(0, image.width, 4):
            pixels = [image.getpixel((min(bx + x, image.width - 1), min(by + y, image.height - 1)))
                      for y in range(4) for x in range(4)]
            light = max(pixels, key=sum)
            dark = min(pixels, key=sum)
            c0, c1 = rgb565(*light), rgb565(*dark)
            if c0 < c1:
                c0, c1, light, dark = c1, c0, dark, light
            indices = 0
            if c0 != c1:
                for i, p in enumerate(pixels):
                    nearer_dark = sum((a - b) ** 2 for a, b in zip(p, dark)) < sum((a - b) ** 2 for a, b in zip(p, light))
                    indices |= (1 if nearer_dark else 0) << (2 * i)
            out += struct.pack("<HHI", c0, c1, indices)
    return bytes(out)


def dds_dxt1(image):
    levels = [l for l in mip_chain(image) if l.width >= 4 and l.height >= 4]
    return dds_header(image.width, image.height, len(levels), fourcc=b"DXT1") + b"".join(dxt1_bytes(l) for l in levels)


# ---- pictures ----

def iron_plate(size):
    image = Image.new("RGBA", (size, size))
    pixels = image.load()
    for y in range(size):
        for x in range(size):
            v = int(120 + 60 * math.sin(x / 9.0) * math.cos(y / 23.0) + 40 * y / size)
            pixels[x, y] = (v, v + 4, v + 12, 255)
    draw = ImageDraw.Draw(image)
    draw.rectangle([4, 4, size - 5, size - 5], outline=(60, 62, 70, 255), width=6)
    for cx in (24, size - 25):
        for cy in (24, size - 25):
            draw.ellipse([cx - 9, cy - 9, cx + 9, cy + 9], fill=(200, 200, 210, 255), outline=(40, 40, 48, 255))
    draw.text((size // 2 - 20, size // 2 - 6), "IRON", fill=(250, 240, 200, 255))
    return image


def labelled(size, colour, text):
    image = Image.new("RGBA", (size, size), colour + (255,))
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, size - 1, size - 1], outline=(255, 255, 255, 255), width=2)
    draw.text((size // 2 - 6, size // 2 - 6), text, fill=(255, 255, 255, 255))
    return image


def cube_map(size):
    faces = [((200, 40, 40), "+X"), ((120, 20, 20), "-X"), ((40, 170, 60), "+Y"),
             ((20, 90, 30), "-Y"), ((50, 80, 210), "+Z"), ((25, 40, 110), "-Z")]
    data = b""
    for colour, text in faces:
        data += b"".join(argb_bytes(l) for l in mip_chain(labelled(size, colour, text)))
    levels = len(mip_chain(Image.new("RGBA", (size, size))))
    return dds_header(size, size, levels, cube=True) + data


def grass(width, height):
    image = Image.new("RGB", (width, height))
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            g = 110 + int(50 * math.sin(x * 0.7 + y * 0.13) * math.sin(y * 0.31))
            pixels[x, y] = (40 + (x * 7 + y * 3) % 30, g, 30)
    return image


def logo(width, height):
    image = Image.new("RGB", (width, height), (245, 245, 235))
    draw = ImageDraw.Draw(image)
    draw.ellipse([6, 6, height - 6, height - 6], fill=(200, 60, 40))
    draw.rectangle([height, 14, width - 8, height - 14], fill=(40, 90, 170))
    draw.text((height + 8, height // 2 - 6), "Tolvane", fill=(255, 255, 255))
    return image


def photo(width, height):
    image = Image.new("RGB", (width, height))
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            t = y / height
            pixels[x, y] = (int(250 - 120 * t), int(150 - 100 * t), int(60 + 120 * t))
    draw = ImageDraw.Draw(image)
    draw.ellipse([width // 2 - 22, height // 2 - 10, width // 2 + 22, height // 2 + 34], fill=(255, 230, 120))
    draw.rectangle([0, height * 3 // 4, width, height], fill=(30, 40, 60))
    return image


def icon(size, shape, colour):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    m = size // 8
    outline = (30, 30, 30, 255)
    if shape == "circle":
        draw.ellipse([m, m, size - m - 1, size - m - 1], fill=colour, outline=outline, width=2)
    elif shape == "square":
        draw.rectangle([m, m, size - m - 1, size - m - 1], fill=colour, outline=outline, width=2)
    elif shape == "triangle":
        draw.polygon([(size // 2, m), (size - m - 1, size - m - 1), (m, size - m - 1)], fill=colour, outline=outline)
    elif shape == "diamond":
        draw.polygon([(size // 2, m), (size - m - 1, size // 2), (size // 2, size - m - 1), (m, size // 2)],
                     fill=colour, outline=outline)
    elif shape == "sword":
        draw.line([(m, size - m - 1), (size - m - 1, m)], fill=colour, width=max(3, size // 8))
        draw.line([(m + size // 8, size // 2 + size // 8), (size // 2 - size // 8, size - m - size // 8)],
                  fill=outline, width=max(2, size // 12))
    elif shape == "potion":
        draw.rectangle([size // 2 - size // 10, m, size // 2 + size // 10, size // 3], fill=(200, 200, 200, 255))
        draw.ellipse([m, size // 3 - m // 2, size - m - 1, size - m - 1], fill=colour, outline=outline, width=2)
    return image


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 1
    root = argv[1]
    os.makedirs(root, exist_ok=True)
    write(root, "readme.txt", b"Tolvane demo archive.\n")
    write(root, "meshes/armor/iron_cuirass.nif", b"NIF demo mesh " * 64)
    write(root, "meshes/armor/iron_helmet.nif", b"NIF demo mesh " * 32)
    write(root, "meshes/clutter/bucket.nif", b"NIF demo mesh " * 16)
    write(root, "sound/fx/step.wav", bytes(range(256)) * 8)

    write(root, "textures/armor/iron.dds", dds_argb(iron_plate(256)))
    write(root, "textures/armor/iron_dxt1.dds", dds_dxt1(iron_plate(128)))
    write(root, "textures/sky/sky_cube.dds", cube_map(64))
    with_tga = os.path.join(root, "textures", "terrain")
    os.makedirs(with_tga, exist_ok=True)
    grass(128, 96).save(os.path.join(with_tga, "grass.tga"))
    ui = os.path.join(root, "textures", "ui")
    os.makedirs(ui, exist_ok=True)
    logo(160, 60).save(os.path.join(ui, "logo.bmp"))
    photo(200, 140).save(os.path.join(ui, "sunset.jpg"), quality=90, dpi=(72, 72))

    icons = [("circle", (220, 60, 60, 255)), ("square", (60, 140, 220, 255)), ("triangle", (240, 200, 40, 255)),
             ("diamond", (150, 80, 200, 255)), ("sword", (190, 190, 205, 255)), ("potion", (40, 180, 90, 255))]
    for shape, colour in icons:
        write(root, "icons/m/misc_%s.dds" % shape, dds_argb(icon(32, shape, colour), mipmaps=False))
    write(root, "icons/m/misc_big_potion.dds", dds_argb(icon(64, "potion", (230, 120, 30, 255))))
    write(root, "icons/m/readme.txt", b"Not an image: shown with a neutral picture.\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
