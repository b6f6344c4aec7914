#pragma once

#include "imaging/MultiImage.h"

#include <cstdint>
#include <span>

namespace TgaReader {
// A header this reader would accept: the test that recognises TGA data, which has no signature.
bool LooksLikeTga(std::span<const std::uint8_t> bytes);
// The one image of a TGA file, rows top-down. Throws EImageError.
TImageData Read(std::span<const std::uint8_t> bytes);
} // namespace TgaReader
