#include "imaging/PixelConversion.h"

#include "imaging/ImageError.h"
#include "imaging/ImageFormat.h"

#include <squish.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace PixelConversion {
namespace {

using Row = std::uint32_t*; // one scan line of the ARGB32 result, 0xAARRGGBB per pixel

constexpr std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

constexpr std::uint32_t Expand5(std::uint32_t v) {
    return (v << 3) | (v >> 2);
}
constexpr std::uint32_t Expand6(std::uint32_t v) {
    return (v << 2) | (v >> 4);
}
constexpr std::uint32_t Expand4(std::uint32_t v) {
    return v * 17;
}

float HalfToFloat(std::uint16_t half) {
    const std::uint32_t sign = (half >> 15) & 1u;
    const std::uint32_t exponent = (half >> 10) & 31u;
    const std::uint32_t mantissa = half & 1023u;
    float value = 0;
    if (exponent == 0) {
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa == 0 ? INFINITY : 0.0f; // NaN shows as 0
    } else {
        value = std::ldexp(static_cast<float>(mantissa | 1024u), static_cast<int>(exponent) - 25);
    }
    return sign != 0 ? -value : value;
}

std::uint32_t UnitToByte(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 1.0f) {
        return 255;
    }
    return static_cast<std::uint32_t>(std::lround(value * 255.0f));
}

// BC4 block (also the alpha half of DXT5): two end points and 16 three-bit indices into an 8-value ramp.
void DecodeBc4Block(const std::uint8_t* block, std::uint8_t out[16]) {
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::uint32_t ramp[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
        for (std::uint32_t i = 1; i < 7; ++i) {
            ramp[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
        }
    } else {
        for (std::uint32_t i = 1; i < 5; ++i) {
            ramp[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        }
        ramp[6] = 0;
        ramp[7] = 255;
    }
    std::uint64_t indices = 0;
    for (int i = 0; i < 6; ++i) {
        indices |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<std::uint8_t>(ramp[(indices >> (3 * i)) & 7u]);
    }
}

void DecodeBlocks(const TImageData& image, QImage& result) {
    const int blockBytes = ImageFormat::Info(image.Format).BytesPerBlock;
    const int blocksWide = (image.Width + 3) / 4;
    const int blocksHigh = (image.Height + 3) / 4;
    int squishFlags = 0;
    switch (image.Format) {
    case TImageFormat::DXT1:
        squishFlags = squish::kDxt1;
        break;
    case TImageFormat::DXT3:
        squishFlags = squish::kDxt3;
        break;
    case TImageFormat::DXT5:
        squishFlags = squish::kDxt5;
        break;
    default:
        break;
    }
    // One detach up front: scanLine() on a non-const image checks for sharing on every call.
    std::uint8_t* const bits = result.bits();
    const auto stride = static_cast<std::size_t>(result.bytesPerLine());
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            const std::uint8_t* block = image.Bits.data() + static_cast<std::size_t>(by * blocksWide + bx) *
                                                                static_cast<std::size_t>(blockBytes);
            std::uint32_t pixels[16];
            if (squishFlags != 0) {
                squish::u8 rgba[64];
                squish::Decompress(rgba, block, squishFlags);
                for (int i = 0; i < 16; ++i) {
                    pixels[i] = Argb(rgba[4 * i + 3], rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
                }
            } else if (image.Format == TImageFormat::ATI1N) {
                std::uint8_t values[16];
                DecodeBc4Block(block, values);
                for (int i = 0; i < 16; ++i) {
                    pixels[i] = Argb(255, values[i], values[i], values[i]);
                }
            } else { // ATI2N: red block, then green block
                std::uint8_t red[16];
                std::uint8_t green[16];
                DecodeBc4Block(block, red);
                DecodeBc4Block(block + 8, green);
                for (int i = 0; i < 16; ++i) {
                    pixels[i] = Argb(255, red[i], green[i], 0);
                }
            }
            const int rows = std::min(4, image.Height - by * 4);
            const int columns = std::min(4, image.Width - bx * 4);
            for (int y = 0; y < rows; ++y) {
                auto* line =
                    reinterpret_cast<Row>(bits + static_cast<std::size_t>(by * 4 + y) * stride) + bx * 4;
                std::memcpy(line, pixels + y * 4, static_cast<std::size_t>(columns) * 4);
            }
        }
    }
}

std::uint32_t PlainPixel(TImageFormat format, const std::uint8_t* p,
                         const std::vector<std::uint32_t>& palette) {
    const auto le16 = [p] { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); };
    switch (format) {
    case TImageFormat::A8R8G8B8:
        return Argb(p[3], p[2], p[1], p[0]);
    case TImageFormat::X8R8G8B8:
        return Argb(255, p[2], p[1], p[0]);
    case TImageFormat::A8B8G8R8:
        return Argb(p[3], p[0], p[1], p[2]);
    case TImageFormat::X8B8G8R8:
        return Argb(255, p[0], p[1], p[2]);
    case TImageFormat::R8G8B8:
        return Argb(255, p[2], p[1], p[0]);
    case TImageFormat::R5G6B5: {
        const std::uint32_t v = le16();
        return Argb(255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
    }
    case TImageFormat::A1R5G5B5:
    case TImageFormat::X1R5G5B5: {
        const std::uint32_t v = le16();
        const std::uint32_t alpha = format == TImageFormat::X1R5G5B5 || (v & 0x8000) != 0 ? 255 : 0;
        return Argb(alpha, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    }
    case TImageFormat::A4R4G4B4:
    case TImageFormat::X4R4G4B4: {
        const std::uint32_t v = le16();
        const std::uint32_t alpha = format == TImageFormat::X4R4G4B4 ? 255 : Expand4(v >> 12);
        return Argb(alpha, Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15));
    }
    case TImageFormat::A8:
        return Argb(p[0], 0, 0, 0);
    case TImageFormat::Gray8:
        return Argb(255, p[0], p[0], p[0]);
    case TImageFormat::A8Gray8:
        return Argb(p[1], p[0], p[0], p[0]);
    case TImageFormat::Gray16:
        return Argb(255, p[1], p[1], p[1]);
    case TImageFormat::Index8:
        return p[0] < palette.size() ? palette[p[0]] : Argb(255, 0, 0, 0);
    case TImageFormat::A16B16G16R16F: {
        const auto channel = [p](int i) {
            return UnitToByte(HalfToFloat(static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8))));
        };
        return Argb(channel(3), channel(0), channel(1), channel(2));
    }
    case TImageFormat::A32B32G32R32F: {
        const auto channel = [p](int i) {
            float value = 0;
            std::memcpy(&value, p + 4 * i, 4);
            return UnitToByte(value);
        };
        return Argb(channel(3), channel(0), channel(1), channel(2));
    }
    default:
        return 0;
    }
}

} // namespace

QImage ToArgb32(const TImageData& image) {
    if (!image.IsValid()) {
        ImageErrors::Raise("Cannot convert " + FormatName(image.Format).toStdString() + " data for display");
    }
    QImage result(image.Width, image.Height, QImage::Format_ARGB32);
    if (result.isNull()) {
        ImageErrors::Raise("Image is too large to display");
    }
    if (ImageFormat::IsBlockFormat(image.Format)) {
        DecodeBlocks(image, result);
        return result;
    }
    const auto bytesPerPixel = static_cast<std::size_t>(ImageFormat::Info(image.Format).BytesPerPixel);
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * bytesPerPixel;
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* source = image.Bits.data() + static_cast<std::size_t>(y) * rowBytes;
        auto* line = reinterpret_cast<Row>(result.scanLine(y));
        if (image.Format == TImageFormat::A8R8G8B8 && std::endian::native == std::endian::little) {
            std::memcpy(line, source, rowBytes);
            continue;
        }
        for (int x = 0; x < image.Width; ++x) {
            line[x] =
                PlainPixel(image.Format, source + static_cast<std::size_t>(x) * bytesPerPixel, image.Palette);
        }
    }
    return result;
}

TImageData FromArgb32(const QImage& source) {
    const QImage image =
        source.format() == QImage::Format_ARGB32 ? source : source.convertToFormat(QImage::Format_ARGB32);
    TImageData data;
    data.Width = image.width();
    data.Height = image.height();
    data.Format = TImageFormat::A8R8G8B8;
    const std::size_t rowBytes = static_cast<std::size_t>(data.Width) * 4;
    data.Bits.resize(rowBytes * static_cast<std::size_t>(data.Height));
    for (int y = 0; y < data.Height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint8_t* target = data.Bits.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < data.Width; ++x) {
            const std::uint32_t v = line[x];
            target[4 * x] = static_cast<std::uint8_t>(v);
            target[4 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            target[4 * x + 2] = static_cast<std::uint8_t>(v >> 16);
            target[4 * x + 3] = static_cast<std::uint8_t>(v >> 24);
        }
    }
    return data;
}

TImageData FromQImage(const QImage& image) {
    TImageData data;
    data.Width = image.width();
    data.Height = image.height();
    const auto copyRows = [&](const QImage& source, std::size_t bytesPerPixel) {
        const std::size_t rowBytes = static_cast<std::size_t>(data.Width) * bytesPerPixel;
        data.Bits.resize(rowBytes * static_cast<std::size_t>(data.Height));
        for (int y = 0; y < data.Height; ++y) {
            std::memcpy(data.Bits.data() + static_cast<std::size_t>(y) * rowBytes, source.constScanLine(y),
                        rowBytes);
        }
    };
    switch (image.format()) {
    case QImage::Format_Indexed8: {
        data.Format = TImageFormat::Index8;
        copyRows(image, 1);
        const QList<QRgb> table = image.colorTable();
        data.Palette.assign(256, 0xFF000000u);
        for (qsizetype i = 0; i < table.size() && i < 256; ++i) {
            data.Palette[static_cast<std::size_t>(i)] = table[i];
        }
        return data;
    }
    case QImage::Format_Grayscale8:
        data.Format = TImageFormat::Gray8;
        copyRows(image, 1);
        return data;
    case QImage::Format_Grayscale16:
        data.Format = TImageFormat::Gray16;
        copyRows(image, 2);
        return data;
    default:
        break;
    }
    if (image.hasAlphaChannel()) {
        return FromArgb32(image);
    }
    // Opaque colour: B, G, R bytes per pixel.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    data.Format = TImageFormat::R8G8B8;
    const std::size_t rowBytes = static_cast<std::size_t>(data.Width) * 3;
    data.Bits.resize(rowBytes * static_cast<std::size_t>(data.Height));
    for (int y = 0; y < data.Height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        std::uint8_t* target = data.Bits.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < data.Width; ++x) {
            target[3 * x] = static_cast<std::uint8_t>(line[x]);
            target[3 * x + 1] = static_cast<std::uint8_t>(line[x] >> 8);
            target[3 * x + 2] = static_cast<std::uint8_t>(line[x] >> 16);
        }
    }
    return data;
}

} // namespace PixelConversion
