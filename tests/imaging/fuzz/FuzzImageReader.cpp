// libFuzzer harness for the DDS or TGA reader (chosen by TOLVANE_FUZZ_TGA): reads arbitrary bytes, then
// converts every valid sub-image for display and shrinks the first one. EImageError is expected; crashes,
// leaks, hangs, huge allocations and broken invariants are not.

#include "imaging/DdsReader.h"
#include "imaging/ImageError.h"
#include "imaging/Lanczos.h"
#include "imaging/PixelConversion.h"
#include "imaging/TgaReader.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<TImageData> images;
    try {
#ifdef TOLVANE_FUZZ_TGA
        images.push_back(TgaReader::Read(bytes));
#else
        images = DdsReader::Read(bytes);
#endif
    } catch (const EImageError&) {
        return 0;
    }
    if (images.empty()) {
        std::abort(); // a successful read always yields an image
    }
    for (const TImageData& image : images) {
        if (image.Width <= 0 || image.Height <= 0 || image.Bits.size() > size * 200 + 4096) {
            std::abort(); // every byte of output must be paid for by input (RLE expands up to 128x)
        }
        if (!image.IsValid()) {
            continue;
        }
        const QImage shown = PixelConversion::ToArgb32(image);
        if (shown.width() != image.Width || shown.height() != image.Height) {
            std::abort();
        }
        if (&image == &images.front()) {
            const QImage small = Lanczos::Resize(shown, 5, 3);
            if (small.width() != 5 || small.height() != 3) {
                std::abort();
            }
        }
    }
    return 0;
}
