#pragma once

#include "imaging/MultiImage.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace ImageMetadata {
// The physical resolution a file records for its first image, in dots per inch: JPEG (JFIF density or
// EXIF), PNG (pHYs), BMP (pixels per metre when non-zero), TIFF. None when the file records none, when the
// unit is only an aspect ratio, or for formats without such a field.
std::optional<TResolution> RecordedResolution(std::span<const std::uint8_t> bytes, const QString& format);
} // namespace ImageMetadata
