#include "imaging/QtReader.h"

#include "imaging/ByteReader.h"
#include "imaging/ImageError.h"
#include "imaging/PixelConversion.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>

namespace QtReader {
namespace {

constexpr int MaxFrames = 1 << 16;

// GIF blocks: after the 6-byte signature, the logical screen (width, height, flags with the global
// colour table size, background, aspect), then extensions (0x21 label, sub-blocks), image descriptors
// (0x2C left, top, width, height, flags with the local colour table size, then the LZW minimum code
// size and sub-blocks) and the trailer 0x3B. Every frame must lie inside the logical screen.
void CheckGifFrames(std::span<const std::uint8_t> bytes) {
    if (!Bytes::Has(bytes, 0, 13)) {
        ImageErrors::Raise("GIF data is truncated");
    }
    const std::uint32_t screenWidth = Bytes::LE16(bytes, 6);
    const std::uint32_t screenHeight = Bytes::LE16(bytes, 8);
    const std::uint8_t screenFlags = Bytes::U8(bytes, 10);
    std::size_t offset = 13;
    if ((screenFlags & 0x80) != 0) {
        offset += 3u * (2u << (screenFlags & 7));
    }
    const auto skipSubBlocks = [&] {
        while (offset < bytes.size()) {
            const std::uint8_t length = bytes[offset++];
            if (length == 0) {
                return;
            }
            offset += length;
        }
    };
    while (offset < bytes.size()) {
        const std::uint8_t introducer = bytes[offset++];
        if (introducer == 0x3B) {
            return;
        }
        if (introducer == 0x21) {
            ++offset; // label
            skipSubBlocks();
        } else if (introducer == 0x2C) {
            if (!Bytes::Has(bytes, offset, 9)) {
                return; // a truncated last frame is Qt's to handle
            }
            const std::uint32_t left = Bytes::LE16(bytes, offset);
            const std::uint32_t top = Bytes::LE16(bytes, offset + 2);
            const std::uint32_t width = Bytes::LE16(bytes, offset + 4);
            const std::uint32_t height = Bytes::LE16(bytes, offset + 6);
            const std::uint8_t flags = Bytes::U8(bytes, offset + 8);
            if (left + width > screenWidth || top + height > screenHeight) {
                ImageErrors::Raise(ImageErrors::GifFrameOutside);
            }
            offset += 9;
            if ((flags & 0x80) != 0) {
                offset += 3u * (2u << (flags & 7));
            }
            ++offset; // LZW minimum code size
            skipSubBlocks();
        } else {
            return; // junk after the frames: leave it to Qt
        }
    }
}

} // namespace

std::vector<TImageData> Read(std::span<const std::uint8_t> bytes, const QString& format, bool firstOnly) {
    if (bytes.empty()) {
        ImageErrors::Raise(ImageErrors::EmptyData);
    }
    if (format == QLatin1String("GIF")) {
        CheckGifFrames(bytes);
    }
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format.toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);

    const std::string errorText = "Cannot read " + format.toStdString() + " image";
    // TIFF pages are reached by number; the other readers step to the next frame on every read.
    std::vector<TImageData> images;
    const bool byNumber = format == QLatin1String("TIFF");
    const int count = byNumber ? std::max(reader.imageCount(), 1) : MaxFrames;
    for (int index = 0; index < count && static_cast<int>(images.size()) < MaxFrames; ++index) {
        if (byNumber && index > 0 && !reader.jumpToImage(index)) {
            break;
        }
        if (!byNumber && index > 0 && !reader.canRead()) {
            break;
        }
        QImage image;
        if (!reader.read(&image) || image.isNull()) {
            break;
        }
        images.push_back(PixelConversion::FromQImage(image));
        if (firstOnly) {
            break;
        }
    }
    if (images.empty()) {
        const QString reason = reader.errorString();
        ImageErrors::Raise(reason.isEmpty() ? errorText : errorText + ": " + reason.toStdString());
    }
    return images;
}

} // namespace QtReader
