#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writers of small DDS and TGA files for the image tests.
namespace Fixtures {

using TBytes = std::vector<std::uint8_t>;

inline void PutLE32(TBytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline void AppendLE16(TBytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

constexpr std::uint32_t FourCC(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3])) << 24);
}

// DDS pixel format flags and caps2 bits.
constexpr std::uint32_t PfAlphaPixels = 0x1, PfAlpha = 0x2, PfFourCC = 0x4, PfRgb = 0x40,
                        PfLuminance = 0x20000;
constexpr std::uint32_t Caps2Cube = 0x200, Caps2AllFaces = 0xFC00, Caps2Volume = 0x200000;

struct TDdsHeader {
    std::uint32_t Width = 4, Height = 4, Depth = 0, MipCount = 0;
    std::uint32_t PfFlags = PfFourCC, FourCC = 0, BitCount = 0, RMask = 0, GMask = 0, BMask = 0, AMask = 0;
    std::uint32_t Caps2 = 0;
    bool Dx10 = false;
    std::uint32_t DxgiFormat = 0, Dimension = 3, MiscFlag = 0, ArraySize = 1;
};

// An uncompressed layout described by its bit count and channel masks.
inline TDdsHeader MaskedHeader(std::uint32_t width, std::uint32_t height, std::uint32_t flags,
                               std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                               std::uint32_t a) {
    TDdsHeader h;
    h.Width = width;
    h.Height = height;
    h.PfFlags = flags;
    h.BitCount = bits;
    h.RMask = r;
    h.GMask = g;
    h.BMask = b;
    h.AMask = a;
    return h;
}

// 32-bit A8R8G8B8.
inline TDdsHeader ArgbHeader(std::uint32_t width, std::uint32_t height) {
    return MaskedHeader(width, height, PfRgb | PfAlphaPixels, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                        0xFF000000);
}

// "DDS ", the 124-byte header, the DX10 header when asked for, then data as given.
inline TBytes MakeDds(const TDdsHeader& h, const TBytes& data) {
    TBytes bytes(128, 0);
    bytes[0] = 'D';
    bytes[1] = 'D';
    bytes[2] = 'S';
    bytes[3] = ' ';
    PutLE32(bytes, 4, 124);
    PutLE32(bytes, 8, 0x1007 | (h.MipCount > 0 ? 0x20000u : 0u) | (h.Depth > 0 ? 0x800000u : 0u));
    PutLE32(bytes, 12, h.Height);
    PutLE32(bytes, 16, h.Width);
    PutLE32(bytes, 24, h.Depth);
    PutLE32(bytes, 28, h.MipCount);
    PutLE32(bytes, 76, 32);
    PutLE32(bytes, 80, h.Dx10 ? PfFourCC : h.PfFlags);
    PutLE32(bytes, 84, h.Dx10 ? FourCC("DX10") : h.FourCC);
    PutLE32(bytes, 88, h.BitCount);
    PutLE32(bytes, 92, h.RMask);
    PutLE32(bytes, 96, h.GMask);
    PutLE32(bytes, 100, h.BMask);
    PutLE32(bytes, 104, h.AMask);
    PutLE32(bytes, 108, 0x1000);
    PutLE32(bytes, 112, h.Caps2);
    if (h.Dx10) {
        bytes.resize(148, 0);
        PutLE32(bytes, 128, h.DxgiFormat);
        PutLE32(bytes, 132, h.Dimension);
        PutLE32(bytes, 136, h.MiscFlag);
        PutLE32(bytes, 140, h.ArraySize);
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

struct TTgaHeader {
    std::uint8_t ImageType = 2;
    std::uint16_t Width = 2, Height = 2;
    std::uint8_t PixelBits = 24;
    std::uint8_t Descriptor = 0x20; // top-down
    std::string Id;
    std::uint16_t MapFirst = 0;
    std::uint8_t MapBits = 0;
    TBytes Map; // colour map entries, already packed
    std::uint16_t MapLength = 0;
};

// The 18-byte header, the ID, the colour map and then pixel data as given (already encoded).
inline TBytes MakeTga(const TTgaHeader& h, const TBytes& pixels) {
    TBytes bytes;
    bytes.push_back(static_cast<std::uint8_t>(h.Id.size()));
    bytes.push_back(h.MapBits != 0 ? 1 : 0);
    bytes.push_back(h.ImageType);
    AppendLE16(bytes, h.MapFirst);
    AppendLE16(bytes, h.MapLength);
    bytes.push_back(h.MapBits);
    AppendLE16(bytes, 0);
    AppendLE16(bytes, 0);
    AppendLE16(bytes, h.Width);
    AppendLE16(bytes, h.Height);
    bytes.push_back(h.PixelBits);
    bytes.push_back(h.Descriptor);
    bytes.insert(bytes.end(), h.Id.begin(), h.Id.end());
    bytes.insert(bytes.end(), h.Map.begin(), h.Map.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

} // namespace Fixtures
