#include "imaging/ImageMetadata.h"

#include "imaging/ByteReader.h"

#include <cmath>

namespace ImageMetadata {
namespace {

constexpr double InchesPerMetre = 39.37007874015748;
constexpr double CentimetresPerInch = 2.54;

std::optional<TResolution> Make(double x, double y) {
    if (!(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    return TResolution{x, y};
}

// A TIFF structure (a TIFF file, or the body of an EXIF block): byte order mark, 42, offset of the first
// directory; a directory is a count of 12-byte entries (tag, type, count, value or offset). Resolution is
// XResolution (282) and YResolution (283), rationals, in ResolutionUnit (296): 1 none, 2 inch (default),
// 3 centimetre.
std::optional<TResolution> TiffResolution(std::span<const std::uint8_t> tiff) {
    const bool little = Bytes::StartsWith(tiff, 0, "II", 2);
    if (!little && !Bytes::StartsWith(tiff, 0, "MM", 2)) {
        return std::nullopt;
    }
    const auto u16 = [&](std::size_t at) { return little ? Bytes::LE16(tiff, at) : Bytes::BE16(tiff, at); };
    const auto u32 = [&](std::size_t at) { return little ? Bytes::LE32(tiff, at) : Bytes::BE32(tiff, at); };
    const std::size_t directory = u32(4);
    if (!Bytes::Has(tiff, directory, 2)) {
        return std::nullopt;
    }
    const std::size_t entries = u16(directory);
    double xres = 0;
    double yres = 0;
    std::uint32_t unit = 2;
    const auto rational = [&](std::size_t entry) -> double {
        const std::uint16_t type = u16(entry + 2);
        const std::size_t at = u32(entry + 8);
        if (type == 3) { // SHORT, stored in place
            return u16(entry + 8);
        }
        if (type == 4) { // LONG
            return u32(entry + 8);
        }
        if (type != 5 || !Bytes::Has(tiff, at, 8)) {
            return 0;
        }
        const std::uint32_t denominator = u32(at + 4);
        return denominator == 0 ? 0.0 : static_cast<double>(u32(at)) / denominator;
    };
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        if (!Bytes::Has(tiff, entry, 12)) {
            break;
        }
        switch (u16(entry)) {
        case 282:
            xres = rational(entry);
            break;
        case 283:
            yres = rational(entry);
            break;
        case 296:
            unit = u16(entry + 2) == 4 ? u32(entry + 8) : u16(entry + 8);
            break;
        default:
            break;
        }
    }
    if (unit == 3) {
        return Make(xres * CentimetresPerInch, yres * CentimetresPerInch);
    }
    if (unit == 2) {
        return Make(xres, yres);
    }
    return std::nullopt;
}

// JPEG markers up to the first scan: APP0 "JFIF\0" (version 2 bytes, units: 0 aspect only, 1 per inch,
// 2 per centimetre; X and Y density, big-endian) and APP1 "Exif\0\0" followed by a TIFF structure. JFIF
// wins when it records a unit.
std::optional<TResolution> JpegResolution(std::span<const std::uint8_t> bytes) {
    std::optional<TResolution> exif;
    std::size_t offset = 2;
    while (Bytes::Has(bytes, offset, 4) && bytes[offset] == 0xFF) {
        const std::uint8_t marker = bytes[offset + 1];
        if (marker == 0xFF) {
            ++offset;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            break;
        }
        const std::size_t length = Bytes::BE16(bytes, offset + 2);
        if (length < 2 || !Bytes::Has(bytes, offset + 2, length)) {
            break;
        }
        const auto segment = bytes.subspan(offset + 4, length - 2);
        if (marker == 0xE0 && Bytes::StartsWith(segment, 0, "JFIF\0", 5) && Bytes::Has(segment, 0, 12)) {
            const std::uint8_t units = segment[7];
            const double x = Bytes::BE16(segment, 8);
            const double y = Bytes::BE16(segment, 10);
            if (units == 1) {
                return Make(x, y);
            }
            if (units == 2) {
                return Make(x * CentimetresPerInch, y * CentimetresPerInch);
            }
        } else if (marker == 0xE1 && !exif && Bytes::StartsWith(segment, 0, "Exif\0\0", 6)) {
            exif = TiffResolution(segment.subspan(6));
        }
        offset += 2 + length;
    }
    return exif;
}

// PNG chunks after the 8-byte signature: length, type, data, CRC. pHYs holds pixels per unit X and Y
// and a unit byte (1 metre, 0 aspect only).
std::optional<TResolution> PngResolution(std::span<const std::uint8_t> bytes) {
    std::size_t offset = 8;
    while (Bytes::Has(bytes, offset, 8)) {
        const std::size_t length = Bytes::BE32(bytes, offset);
        if (Bytes::StartsWith(bytes, offset + 4, "pHYs", 4)) {
            if (length < 9 || !Bytes::Has(bytes, offset + 8, 9) || bytes[offset + 16] != 1) {
                return std::nullopt;
            }
            return Make(Bytes::BE32(bytes, offset + 8) / InchesPerMetre,
                        Bytes::BE32(bytes, offset + 12) / InchesPerMetre);
        }
        if (Bytes::StartsWith(bytes, offset + 4, "IDAT", 4) ||
            Bytes::StartsWith(bytes, offset + 4, "IEND", 4) || !Bytes::Has(bytes, offset, length + 12)) {
            break;
        }
        offset += length + 12;
    }
    return std::nullopt;
}

// BMP: the info header (from offset 14) of 40 bytes or more holds signed pixels per metre at 38 and 42.
std::optional<TResolution> BmpResolution(std::span<const std::uint8_t> bytes) {
    if (Bytes::LE32(bytes, 14) < 40 || !Bytes::Has(bytes, 38, 8)) {
        return std::nullopt;
    }
    const auto x = static_cast<std::int32_t>(Bytes::LE32(bytes, 38));
    const auto y = static_cast<std::int32_t>(Bytes::LE32(bytes, 42));
    return Make(x / InchesPerMetre, y / InchesPerMetre);
}

} // namespace

std::optional<TResolution> RecordedResolution(std::span<const std::uint8_t> bytes, const QString& format) {
    if (format == QLatin1String("JPEG")) {
        return JpegResolution(bytes);
    }
    if (format == QLatin1String("PNG")) {
        return PngResolution(bytes);
    }
    if (format == QLatin1String("BMP")) {
        return BmpResolution(bytes);
    }
    if (format == QLatin1String("TIFF")) {
        return TiffResolution(bytes);
    }
    return std::nullopt;
}

} // namespace ImageMetadata
