// Image layer benchmarks: a large DXT5 texture loaded and shown, a folder of small DDS icons made into
// thumbnails, and the Lanczos resize alone. Inputs are made in memory (libsquish compresses the DXT5
// data once), so nothing is read from disk.

#include "imaging/Lanczos.h"
#include "imaging/MultiImage.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <cstdint>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

void PutLE32(TBytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

TBytes DdsHeader(std::uint32_t side, std::uint32_t mipCount, const char* fourCC) {
    TBytes bytes(128, 0);
    bytes[0] = 'D';
    bytes[1] = 'D';
    bytes[2] = 'S';
    bytes[3] = ' ';
    PutLE32(bytes, 4, 124);
    PutLE32(bytes, 8, 0x21007);
    PutLE32(bytes, 12, side);
    PutLE32(bytes, 16, side);
    PutLE32(bytes, 28, mipCount);
    PutLE32(bytes, 76, 32);
    PutLE32(bytes, 80, 0x4);
    for (int i = 0; i < 4; ++i) {
        bytes[84 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(fourCC[i]);
    }
    return bytes;
}

// A texture with a full mipmap chain; each level is a gradient compressed with the given flags.
TBytes CompressedTexture(std::uint32_t side, const char* fourCC, int flags) {
    std::uint32_t levels = 0;
    for (std::uint32_t s = side; s >= 1; s /= 2) {
        ++levels;
    }
    TBytes bytes = DdsHeader(side, levels, fourCC);
    for (std::uint32_t s = side; s >= 1; s /= 2) {
        std::vector<squish::u8> rgba(static_cast<std::size_t>(s) * s * 4);
        for (std::uint32_t y = 0; y < s; ++y) {
            for (std::uint32_t x = 0; x < s; ++x) {
                squish::u8* p = rgba.data() + (static_cast<std::size_t>(y) * s + x) * 4;
                p[0] = static_cast<squish::u8>(x * 255 / s);
                p[1] = static_cast<squish::u8>(y * 255 / s);
                p[2] = static_cast<squish::u8>((x ^ y) & 255);
                p[3] = static_cast<squish::u8>((x + y) & 255);
            }
        }
        const auto sideInt = static_cast<int>(s);
        const std::size_t offset = bytes.size();
        bytes.resize(offset +
                     static_cast<std::size_t>(squish::GetStorageRequirements(sideInt, sideInt, flags)));
        squish::CompressImage(rgba.data(), sideInt, sideInt, bytes.data() + offset,
                              flags | squish::kColourRangeFit);
    }
    return bytes;
}

void LoadDxt5AndConvertFirst(benchmark::State& state) {
    const TBytes file = CompressedTexture(2048, "DXT5", squish::kDxt5);
    TMultiImage image;
    for (auto _ : state) {
        image.LoadMultiFromBytes(file);
        QImage shown = image.ConvertCurrentToQImage();
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.counters["sub-images"] = image.ImageCount();
}
BENCHMARK(LoadDxt5AndConvertFirst)->Unit(benchmark::kMillisecond);

void ThumbnailsOf500Icons(benchmark::State& state) {
    std::vector<TBytes> icons;
    for (int i = 0; i < 500; ++i) {
        icons.push_back(
            CompressedTexture(32, i % 2 == 0 ? "DXT1" : "DXT5", i % 2 == 0 ? squish::kDxt1 : squish::kDxt5));
    }
    for (auto _ : state) {
        TMultiImage image;
        for (const TBytes& icon : icons) {
            image.LoadFirstIntoCurrent(icon);
            image.SetActiveImage(0);
            image.ResizeImages(48, 48);
            QImage thumbnail = image.ConvertCurrentToQImage();
            benchmark::DoNotOptimize(thumbnail.constBits());
        }
    }
}
BENCHMARK(ThumbnailsOf500Icons)->Unit(benchmark::kMillisecond);

void Lanczos256To48(benchmark::State& state) {
    QImage source(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            source.setPixel(x, y, qRgba(x, y, (x * y) & 255, 255 - x));
        }
    }
    for (auto _ : state) {
        QImage small = Lanczos::Resize(source, 48, 48);
        benchmark::DoNotOptimize(small.constBits());
    }
}
BENCHMARK(Lanczos256To48)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
