#include "imaging/ImageError.h"
#include "imaging/MultiImage.h"
#include "imaging/TgaReader.h"
#include "tests/imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <array>

using namespace Fixtures;

namespace {

struct TTgaCase {
    const char* Name;
    TTgaHeader Header;
    TBytes Pixels;
    std::array<std::uint32_t, 4> Expected; // top-left, top-right, bottom-left, bottom-right as shown
    const char* FormatName;
};

TTgaHeader Header(std::uint8_t type, std::uint8_t bits, std::uint8_t descriptor) {
    TTgaHeader h;
    h.ImageType = type;
    h.PixelBits = bits;
    h.Descriptor = descriptor;
    return h;
}

TTgaHeader Mapped(std::uint8_t type, std::uint8_t descriptor, std::uint8_t mapBits, std::uint16_t first,
                  TBytes map) {
    TTgaHeader h = Header(type, 8, descriptor);
    h.MapBits = mapBits;
    h.MapFirst = first;
    h.MapLength = static_cast<std::uint16_t>(map.size() / ((mapBits + 7u) / 8u));
    h.Map = std::move(map);
    return h;
}

const TBytes Bgr4 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::array<std::uint32_t, 4> Bgr4TopDown = {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A};

std::string ReadError(const TBytes& bytes) {
    try {
        TgaReader::Read(bytes);
    } catch (const EImageError& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(TgaReader, EveryTypeDepthAndOriginDecodes) {
    TTgaHeader withId = Header(2, 24, 0x20);
    withId.Id = "hello";
    const std::vector<TTgaCase> cases = {
        {"type 2, 24 bits, top-down", Header(2, 24, 0x20), Bgr4, Bgr4TopDown, "R8G8B8"},
        {"image ID field is skipped", withId, Bgr4, Bgr4TopDown, "R8G8B8"},
        {"bottom-up rows",
         Header(2, 24, 0x00),
         Bgr4,
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504},
         "R8G8B8"},
        {"right-to-left rows",
         Header(2, 24, 0x30),
         Bgr4,
         {0xFF060504, 0xFF030201, 0xFF0C0B0A, 0xFF090807},
         "R8G8B8"},
        {"32 bits with 8 alpha bits",
         Header(2, 32, 0x28),
         {1, 2, 3, 0x80, 4, 5, 6, 0, 7, 8, 9, 0xFF, 1, 1, 1, 1},
         {0x80030201, 0x00060504, 0xFF090807, 0x01010101},
         "A8R8G8B8"},
        // Writers often leave the alpha bit count at 0 with a real alpha channel; only all-zero alpha
        // bytes mean there is none.
        {"32 bits without alpha bits, alpha bytes set",
         Header(2, 32, 0x20),
         {1, 2, 3, 0x80, 4, 5, 6, 0, 7, 8, 9, 0xFF, 1, 1, 1, 1},
         {0x80030201, 0x00060504, 0xFF090807, 0x01010101},
         "A8R8G8B8"},
        {"32 bits without alpha bits, alpha bytes zero",
         Header(2, 32, 0x20),
         {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 1, 1, 1, 0},
         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF010101},
         "X8R8G8B8"},
        {"16 bits with an alpha bit",
         Header(2, 16, 0x21),
         {0x00, 0x7C, 0xE0, 0x83, 0x1F, 0x00, 0xFF, 0xFF},
         {0x00FF0000, 0xFF00FF00, 0x000000FF, 0xFFFFFFFF},
         "A1R5G5B5"},
        {"15 bits",
         Header(2, 15, 0x20),
         {0x00, 0x7C, 0xE0, 0x83, 0x1F, 0x00, 0xFF, 0xFF},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
         "X1R5G5B5"},
        {"type 3, 8-bit grey",
         Header(3, 8, 0x20),
         {0x10, 0x20, 0x30, 0x40},
         {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040},
         "Gray8"},
        {"type 3, grey with alpha",
         Header(3, 16, 0x28),
         {0x10, 0x80, 0x20, 0xFF, 0x30, 0x00, 0x40, 0x01},
         {0x80101010, 0xFF202020, 0x00303030, 0x01404040},
         "A8Gray8"},
        {"type 1, 24-bit map from entry 2",
         Mapped(1, 0x20, 24, 2, {0, 0, 255, 0, 255, 0}),
         {2, 3, 0, 2},
         {0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFFFF0000},
         "Index8"},
        {"type 1, 16-bit map with alpha bit",
         Mapped(1, 0x21, 16, 0, {0x00, 0x7C, 0x1F, 0x80}),
         {0, 1, 1, 0},
         {0x00FF0000, 0xFF0000FF, 0xFF0000FF, 0x00FF0000},
         "Index8"},
        {"type 1, 32-bit map with alpha",
         Mapped(1, 0x28, 32, 0, {1, 2, 3, 0x40, 4, 5, 6, 0xFF}),
         {0, 1, 1, 0},
         {0x40030201, 0xFF060504, 0xFF060504, 0x40030201},
         "Index8"},
        {"type 9, run-length colour-mapped",
         Mapped(9, 0x20, 24, 2, {0, 0, 255, 0, 255, 0}),
         {0x82, 2, 0x00, 3},
         {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00},
         "Index8"},
        {"type 10, a run across rows then a raw packet",
         Header(10, 24, 0x20),
         {0x82, 1, 2, 3, 0x00, 4, 5, 6},
         {0xFF030201, 0xFF030201, 0xFF030201, 0xFF060504},
         "R8G8B8"},
        {"type 10, a run longer than the image",
         Header(10, 32, 0x28),
         {0xFF, 1, 2, 3, 4},
         {0x04030201, 0x04030201, 0x04030201, 0x04030201},
         "A8R8G8B8"},
        {"type 10, bottom-up",
         Header(10, 24, 0x00),
         {0x01, 1, 2, 3, 4, 5, 6, 0x81, 7, 8, 9},
         {0xFF090807, 0xFF090807, 0xFF030201, 0xFF060504},
         "R8G8B8"},
        {"type 11, run-length grey",
         Header(11, 8, 0x20),
         {0x01, 0x10, 0x20, 0x81, 0x30},
         {0xFF101010, 0xFF202020, 0xFF303030, 0xFF303030},
         "Gray8"},
    };
    for (const TTgaCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes file = MakeTga(c.Header, c.Pixels);
        EXPECT_EQ(DetermineFormat(file), QStringLiteral("TGA"));
        TMultiImage image;
        image.LoadMultiFromBytes(file);
        ASSERT_EQ(image.ImageCount(), 1);
        EXPECT_EQ(FormatName(image.Current().Format).toStdString(), c.FormatName);
        EXPECT_TRUE(image.AllImagesValid());
        const QImage shown = image.ConvertCurrentToQImage();
        ASSERT_EQ(shown.size(), QSize(2, 2));
        EXPECT_EQ(shown.pixel(0, 0), c.Expected[0]);
        EXPECT_EQ(shown.pixel(1, 0), c.Expected[1]);
        EXPECT_EQ(shown.pixel(0, 1), c.Expected[2]);
        EXPECT_EQ(shown.pixel(1, 1), c.Expected[3]);
    }
}

TEST(TgaReader, BrokenFilesGiveAClearError) {
    TTgaHeader shortMap = Mapped(1, 0x20, 24, 0, TBytes(10, 0));
    shortMap.MapLength = 200;
    TTgaHeader big = Header(2, 24, 0x20);
    big.Width = big.Height = 4;
    TTgaHeader huge = Header(10, 32, 0x20);
    huge.Width = huge.Height = 65535;
    TTgaHeader longId = Header(2, 24, 0x20);
    longId.Id = std::string(10, 'x');
    TBytes cutId = MakeTga(longId, {});
    cutId.resize(22);

    EXPECT_EQ(ReadError({}), "Image data is empty");
    EXPECT_EQ(ReadError(TBytes(10, 0)), "TGA data is truncated");
    EXPECT_EQ(ReadError(MakeTga(shortMap, {})), "TGA colour map runs past the end of the file");
    EXPECT_EQ(ReadError(MakeTga(big, TBytes(10, 0))), "TGA data is truncated");
    EXPECT_EQ(ReadError(MakeTga(Header(10, 24, 0x20), {0x82})), "TGA data is truncated");
    EXPECT_EQ(ReadError(MakeTga(Header(10, 24, 0x20), {0x03, 1, 2, 3})), "TGA data is truncated");
    EXPECT_EQ(ReadError(MakeTga(huge, {0xFF, 1, 2, 3, 4})), "TGA data is truncated");
    EXPECT_EQ(ReadError(cutId), "TGA data is truncated");
    EXPECT_EQ(ReadError(MakeTga(Header(7, 24, 0x20), Bgr4)), "TGA header is invalid");
    // Honest run-length data for more than 1 GiB of pixels: about 10 MB of packets.
    TTgaHeader tooLarge = Header(10, 32, 0x20);
    tooLarge.Width = 16385;
    tooLarge.Height = 16384;
    TBytes runs;
    for (std::size_t packets = (std::size_t{16385} * 16384 + 127) / 128; packets > 0; --packets)
        runs.insert(runs.end(), {0xFF, 1, 2, 3, 4});
    EXPECT_EQ(ReadError(MakeTga(tooLarge, runs)), "TGA image is too large");

    // Through the multi-image the same texts reach the caller, and the held images stay.
    TMultiImage image;
    EXPECT_THROW(image.LoadMultiFromBytes(MakeTga(shortMap, {})), EImageError);
    EXPECT_EQ(image.ImageCount(), 1);
    EXPECT_EQ(image.Current().Width, 16);
}
