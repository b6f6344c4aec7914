// Writes a small seed corpus for the DDS and TGA fuzzers: one file per layout and image type.

#include "tests/imaging/ImageFixtures.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace Fixtures;

namespace {

void Write(const std::filesystem::path& folder, const std::string& name, const TBytes& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TDdsHeader Plain(std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                 std::uint32_t a) {
    return MaskedHeader(5, 3, flags, bits, r, g, b, a);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 1;
    }
    const std::filesystem::path dds = argv[1];
    const std::filesystem::path tga = argv[2];

    TDdsHeader dxt1;
    dxt1.Width = dxt1.Height = 8;
    dxt1.MipCount = 4;
    dxt1.FourCC = FourCC("DXT1");
    Write(dds, "dxt1_mips.dds", MakeDds(dxt1, TBytes(32 + 8 + 8 + 8, 0x5A)));
    TDdsHeader dxt5 = dxt1;
    dxt5.FourCC = FourCC("DXT5");
    dxt5.Width = 5;
    dxt5.Height = 3;
    dxt5.MipCount = 0;
    Write(dds, "dxt5_odd.dds", MakeDds(dxt5, TBytes(32, 0xA5)));
    TDdsHeader cube = dxt1;
    cube.MipCount = 2;
    cube.Caps2 = Caps2Cube | Caps2AllFaces;
    Write(dds, "cube.dds", MakeDds(cube, TBytes(6 * 40, 0x33)));
    TDdsHeader volume = Plain(PfAlpha, 8, 0, 0, 0, 0xFF);
    volume.Width = volume.Height = volume.Depth = 4;
    volume.MipCount = 3;
    volume.Caps2 = Caps2Volume;
    Write(dds, "volume.dds", MakeDds(volume, TBytes(64 + 8 + 1, 0x77)));
    Write(dds, "argb.dds",
          MakeDds(Plain(PfRgb | PfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), TBytes(60, 9)));
    Write(dds, "r5g6b5.dds", MakeDds(Plain(PfRgb, 16, 0xF800, 0x7E0, 0x1F, 0), TBytes(30, 9)));
    Write(dds, "a8l8.dds",
          MakeDds(Plain(PfLuminance | PfAlphaPixels, 16, 0xFF, 0, 0, 0xFF00), TBytes(30, 9)));
    Write(dds, "a2r10g10b10.dds",
          MakeDds(Plain(PfRgb | PfAlphaPixels, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000), TBytes(60, 9)));
    TDdsHeader ati2;
    ati2.FourCC = FourCC("ATI2");
    Write(dds, "ati2.dds", MakeDds(ati2, TBytes(16, 0x42)));
    TDdsHeader dx10;
    dx10.Dx10 = true;
    dx10.DxgiFormat = 83;
    dx10.ArraySize = 2;
    dx10.MipCount = 2;
    Write(dds, "dx10_bc5_array.dds", MakeDds(dx10, TBytes(2 * 32, 0x24)));
    dx10.DxgiFormat = 10;
    dx10.ArraySize = 1;
    dx10.MipCount = 0;
    Write(dds, "dx10_half.dds", MakeDds(dx10, TBytes(128, 0x3C)));

    TTgaHeader truecolour;
    truecolour.Width = 3;
    Write(tga, "type2_24.tga", MakeTga(truecolour, TBytes(18, 0x40)));
    truecolour.PixelBits = 32;
    truecolour.Descriptor = 0x08;
    truecolour.Id = "seed";
    Write(tga, "type2_32_bottom_up.tga", MakeTga(truecolour, TBytes(24, 0x80)));
    truecolour.PixelBits = 16;
    truecolour.Descriptor = 0x31;
    Write(tga, "type2_16_right_to_left.tga", MakeTga(truecolour, TBytes(12, 0x81)));
    TTgaHeader mapped;
    mapped.ImageType = 1;
    mapped.PixelBits = 8;
    mapped.MapBits = 24;
    mapped.MapLength = 4;
    mapped.MapFirst = 1;
    mapped.Map = TBytes(12, 0x99);
    Write(tga, "type1.tga", MakeTga(mapped, {1, 2, 3, 4}));
    mapped.ImageType = 9;
    Write(tga, "type9.tga", MakeTga(mapped, {0x81, 1, 0x01, 2, 3}));
    TTgaHeader rle;
    rle.ImageType = 10;
    Write(tga, "type10.tga", MakeTga(rle, {0x82, 1, 2, 3, 0x00, 4, 5, 6}));
    TTgaHeader grey;
    grey.ImageType = 11;
    grey.PixelBits = 8;
    Write(tga, "type11.tga", MakeTga(grey, {0x01, 0x10, 0x20, 0x81, 0x30}));
    grey.ImageType = 3;
    grey.PixelBits = 16;
    Write(tga, "type3_16.tga", MakeTga(grey, TBytes(8, 0x70)));
    return 0;
}
