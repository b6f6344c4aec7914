#include "imaging/ImageFormat.h"

#include "imaging/MultiImage.h"

#include <array>
#include <limits>

namespace ImageFormat {
namespace {

constexpr std::array<TFormatInfo, 25> Formats{{
    {"Unknown", 0, 0, false},      {"A8R8G8B8", 4, 0, true},       {"X8R8G8B8", 4, 0, true},
    {"A8B8G8R8", 4, 0, true},      {"X8B8G8R8", 4, 0, true},       {"R8G8B8", 3, 0, true},
    {"R5G6B5", 2, 0, true},        {"A1R5G5B5", 2, 0, true},       {"X1R5G5B5", 2, 0, true},
    {"A4R4G4B4", 2, 0, true},      {"X4R4G4B4", 2, 0, true},       {"A8", 1, 0, true},
    {"Gray8", 1, 0, true},         {"A8Gray8", 2, 0, true},        {"Gray16", 2, 0, true},
    {"A16B16G16R16F", 8, 0, true}, {"A32B32G32R32F", 16, 0, true}, {"Index8", 1, 0, true},
    {"DXT1", 0, 8, true},          {"DXT3", 0, 16, true},          {"DXT5", 0, 16, true},
    {"ATI1N", 0, 8, true},         {"ATI2N", 0, 16, true},         {"BC6H", 0, 16, false},
    {"BC7", 0, 16, false},
}};

} // namespace

const TFormatInfo& Info(TImageFormat format) {
    const auto index = static_cast<std::size_t>(format);
    return index < Formats.size() ? Formats[index] : Formats[0];
}

std::int64_t DataSize(TImageFormat format, std::int64_t width, std::int64_t height) {
    constexpr std::int64_t MaxSide = std::int64_t{1} << 24;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) {
        return -1;
    }
    const TFormatInfo& info = Info(format);
    if (info.BytesPerBlock != 0) {
        return ((width + 3) / 4) * ((height + 3) / 4) * info.BytesPerBlock;
    }
    if (info.BytesPerPixel != 0) {
        return width * height * info.BytesPerPixel;
    }
    return -1;
}

} // namespace ImageFormat

QString FormatName(TImageFormat format) {
    return QString::fromLatin1(ImageFormat::Info(format).Name);
}

std::int32_t TImageData::Size() const {
    const std::int64_t size = ImageFormat::DataSize(Format, Width, Height);
    if (size < 0) {
        return 0;
    }
    return size > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                           : static_cast<std::int32_t>(size);
}

bool TImageData::IsValid() const {
    if (!ImageFormat::Info(Format).Decodable) {
        return false;
    }
    const std::int64_t size = ImageFormat::DataSize(Format, Width, Height);
    if (size <= 0 || static_cast<std::uint64_t>(size) != Bits.size()) {
        return false;
    }
    return Format != TImageFormat::Index8 || !Palette.empty();
}
