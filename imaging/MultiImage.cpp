#include "imaging/MultiImage.h"

#include "imaging/DdsReader.h"
#include "imaging/ImageError.h"
#include "imaging/ImageMetadata.h"
#include "imaging/Lanczos.h"
#include "imaging/PixelConversion.h"
#include "imaging/QtReader.h"
#include "imaging/TgaReader.h"

#include <algorithm>

namespace {

struct TLoaded {
    std::vector<TImageData> Images;
    std::optional<TResolution> Resolution;
};

// Every image of the file (or only its first); throws on empty, unrecognised or unreadable data.
TLoaded LoadImages(std::span<const std::uint8_t> bytes, bool firstOnly) {
    if (bytes.empty()) {
        ImageErrors::Raise(ImageErrors::EmptyData);
    }
    const QString format = DetermineFormat(bytes);
    if (format.isEmpty()) {
        ImageErrors::Raise(ImageErrors::UnknownFormat);
    }
    TLoaded loaded;
    if (format == QLatin1String("DDS")) {
        loaded.Images = DdsReader::Read(bytes, firstOnly);
    } else if (format == QLatin1String("TGA")) {
        loaded.Images.push_back(TgaReader::Read(bytes));
    } else {
        loaded.Images = QtReader::Read(bytes, format, firstOnly);
        loaded.Resolution = ImageMetadata::RecordedResolution(bytes, format);
    }
    if (loaded.Images.empty()) {
        ImageErrors::Raise(ImageErrors::NoImages);
    }
    return loaded;
}

TImageData BlankImage() {
    TImageData blank;
    blank.Width = 16;
    blank.Height = 16;
    blank.Format = TImageFormat::A8R8G8B8;
    blank.Bits.assign(16 * 16 * 4, 0);
    return blank;
}

} // namespace

TMultiImage::TMultiImage() {
    images_.push_back(BlankImage());
}

void TMultiImage::SetActiveImage(std::int32_t index) {
    active_ = images_.empty() ? -1 : std::clamp(index, 0, ImageCount() - 1);
}

void TMultiImage::LoadMultiFromBytes(std::span<const std::uint8_t> bytes) {
    TLoaded loaded = LoadImages(bytes, false);
    images_ = std::move(loaded.Images);
    resolution_ = loaded.Resolution;
    active_ = 0;
}

void TMultiImage::LoadFirstIntoCurrent(std::span<const std::uint8_t> bytes) {
    TLoaded loaded = LoadImages(bytes, true);
    if (images_.empty()) {
        images_.push_back(std::move(loaded.Images.front()));
        active_ = 0;
    } else {
        images_[static_cast<std::size_t>(active_)] = std::move(loaded.Images.front());
    }
    resolution_ = loaded.Resolution;
}

bool TMultiImage::AllImagesValid() const {
    return !images_.empty() && std::all_of(images_.begin(), images_.end(),
                                           [](const TImageData& image) { return image.IsValid(); });
}

void TMultiImage::ResizeImages(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        ImageErrors::Raise("Invalid image size");
    }
    std::vector<TImageData> resized;
    resized.reserve(images_.size());
    for (const TImageData& image : images_) {
        resized.push_back(
            PixelConversion::FromArgb32(Lanczos::Resize(PixelConversion::ToArgb32(image), width, height)));
    }
    images_ = std::move(resized);
}

QImage TMultiImage::ConvertCurrentToQImage() const {
    if (active_ < 0) {
        ImageErrors::Raise(ImageErrors::NoImages);
    }
    return PixelConversion::ToArgb32(Current());
}
