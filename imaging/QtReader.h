#pragma once

#include "imaging/MultiImage.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace QtReader {
// Every frame or page of a BMP, JPEG, PNG, GIF, TIFF or WEBP file (format as DetermineFormat names it),
// read by Qt's image reader with the format named explicitly; only the first when firstOnly.
// Throws EImageError.
std::vector<TImageData> Read(std::span<const std::uint8_t> bytes, const QString& format, bool firstOnly);
} // namespace QtReader
