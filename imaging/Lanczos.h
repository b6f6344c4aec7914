#pragma once

#include <QImage>

namespace Lanczos {
// Lanczos-3 resample of an ARGB32 image (straight alpha) to exactly width x height, aspect not kept.
// Separable: rows first into an 8-bit intermediate, then columns. When shrinking, the kernel widens by
// the scale factor so every source pixel contributes. Colour is weighted by alpha so transparent pixels
// do not bleed their colour into the result.
QImage Resize(const QImage& source, int width, int height);
} // namespace Lanczos
