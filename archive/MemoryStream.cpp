#include "archive/MemoryStream.h"

#include "archive/FileError.h"

#include <algorithm>
#include <cstring>
#include <new>

void TMemoryStream::Clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::SetSize(std::size_t size) {
    try {
        bytes_.resize(size);
    } catch (const std::bad_alloc&) {
        FileErrors::Raise(FileErrors::OutOfMemoryExpanding);
    } catch (const std::length_error&) {
        FileErrors::Raise(FileErrors::OutOfMemoryExpanding);
    }
    position_ = std::min(position_, bytes_.size());
}

void TMemoryStream::Write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    const std::size_t end = position_ + bytes.size();
    if (end > bytes_.size()) {
        SetSize(end);
    }
    std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
    position_ = end;
}

std::size_t TMemoryStream::Read(std::span<std::uint8_t> out) {
    const std::size_t count = std::min(out.size(), bytes_.size() - position_);
    if (count > 0) {
        std::memcpy(out.data(), bytes_.data() + position_, count);
    }
    position_ += count;
    return count;
}
