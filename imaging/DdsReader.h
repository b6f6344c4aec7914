#pragma once

#include "imaging/MultiImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace DdsReader {
// Every sub-image of a DDS file in file order (each face or array element with its mipmap chain; for
// volumes every slice of every level), or only the first when firstOnly. Throws EImageError.
std::vector<TImageData> Read(std::span<const std::uint8_t> bytes, bool firstOnly = false);
} // namespace DdsReader
