#include "imaging/MultiImage.h"

#include "imaging/ByteReader.h"
#include "imaging/TgaReader.h"

#include <QByteArray>
#include <QImageReader>

namespace {

bool IsBmp(std::span<const std::uint8_t> bytes) {
    if (!Bytes::StartsWith(bytes, 0, "BM", 2) || !Bytes::Has(bytes, 0, 18)) {
        return false;
    }
    switch (Bytes::LE32(bytes, 14)) { // size of the info header that follows the file header
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

bool QtReads(const char* format) {
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats.contains(QByteArray(format));
}

} // namespace

QString DetermineFormat(std::span<const std::uint8_t> bytes) {
    if (Bytes::StartsWith(bytes, 0, "DDS ", 4)) {
        return QStringLiteral("DDS");
    }
    if (Bytes::StartsWith(bytes, 0, "\x89PNG\r\n\x1a\n", 8)) {
        return QStringLiteral("PNG");
    }
    if (Bytes::StartsWith(bytes, 0, "\xff\xd8\xff", 3)) {
        return QStringLiteral("JPEG");
    }
    if (Bytes::StartsWith(bytes, 0, "GIF87a", 6) || Bytes::StartsWith(bytes, 0, "GIF89a", 6)) {
        return QStringLiteral("GIF");
    }
    if (IsBmp(bytes)) {
        return QStringLiteral("BMP");
    }
    if (Bytes::StartsWith(bytes, 0, "II*\0", 4) || Bytes::StartsWith(bytes, 0, "MM\0*", 4)) {
        return QStringLiteral("TIFF");
    }
    if (Bytes::StartsWith(bytes, 0, "RIFF", 4) && Bytes::StartsWith(bytes, 8, "WEBP", 4) && QtReads("webp")) {
        return QStringLiteral("WEBP");
    }
    // TGA has no signature: it comes last, recognised by a consistent header.
    if (TgaReader::LooksLikeTga(bytes)) {
        return QStringLiteral("TGA");
    }
    return {};
}
